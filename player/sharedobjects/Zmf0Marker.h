// player/sharedobjects/Zmf0Marker.h
//
// The one-byte markers of object encoding 0, shared by the legacy codec
// (Zmf0Writer) and the codec of script values. Every multi-byte field after
// a marker is big endian.
#pragma once

#include <cstdint>

namespace tvmplus::zmf0 {

enum Marker : uint8_t {
    kNumber = 0, // 8-byte double
    kBoolean = 1, // one byte, non-zero is true
    kString = 2, // u16 length, UTF-8 bytes
    kObject = 3, // members, then the end mark
    kMovieClip = 4, // u16-length text; read as a string, never written
    kNull = 5,
    kUndefined = 6,
    kReference = 7, // u16 index into the object table
    kEcmaArray = 8, // u32 length, members, end mark
    kObjectEnd = 9, // after an empty name: the end mark 00 00 09
    kStrictArray = 10, // u32 count, that many values without names
    kDate = 11, // 8-byte double ms since 1970 UTC, s16 zone word
    kLongString = 12, // u32 length, UTF-8 bytes
    kUnsupported = 13, // read as undefined
    kRecordSet = 14,
    kXMLDocument = 15, // u32 length, XML text
    kTypedObject = 16, // u16-length class alias, members, end mark
    kSwitchToZmf3 = 17, // one encoding-3 value follows
};

// The largest length a u16 field holds, and the last reference index.
inline constexpr uint32_t kMaxShort = 0xFFFF;

// A strict array (marker 10) writes undefined (marker 6) for each index
// below its length that holds nothing. Past this many such gaps an array
// is written in the ECMA form (marker 8), which keeps the length and the
// holes in a few bytes: a huge length over few elements would otherwise
// write (and its reader make) as many values as its length, so that a
// value of a few bytes read and written back grew without bound. Both
// forms read back as the same array.
inline constexpr uint64_t kMaxStrictArrayGaps = 4096;

} // namespace tvmplus::zmf0
