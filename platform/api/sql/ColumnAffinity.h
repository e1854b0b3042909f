// platform/api/sql/ColumnAffinity.h
//
// The extended column affinities: the engine's five (TEXT, NONE, NUMERIC,
// INTEGER, REAL) and DATE, BOOLEAN, OBJECT, BYTEARRAY, XML and XMLLIST,
// classified from a column's declared type; and the conversion of a value
// stored with such an affinity, which may fail with a message and a detail
// id (the statement then fails with the engine's mismatch code, 20).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sqlengine {

enum class Affinity : char {
    kText = 'a',
    kNone = 'b',
    kNumeric = 'c',
    kInteger = 'd',
    kReal = 'e',
    kDate = 'f',
    kBoolean = 'g',
    kObject = 'h',
    kByteArray = 'i',
    kXml = 'A',
    kXmlList = 'B',
};

// The affinity of a declared type (null or empty: NUMERIC).
Affinity affinityOfType(const char* type);

// A value as the conversions see it.
struct SqlValue {
    enum Kind { kNull, kInteger, kReal, kText, kBlob } kind = kNull;
    int64_t integer = 0;
    double real = 0;
    std::string bytes; // text (UTF-8) or blob
};

// What a failed conversion reports.
struct ConversionFailure {
    int32_t detailId = 0;
    const char* message = nullptr;
};

// value converted for a column of affinity; false with failure filled when
// it cannot be.
bool convertForAffinity(Affinity affinity, SqlValue& value, ConversionFailure& failure);

// The ZMF header that makes n bytes read back as a ByteArray: the marker
// 0x0C and (n << 1) | 1 as a variable-length integer; false when n is too
// long for it.
bool byteArrayHeader(uint64_t n, std::string& header);

} // namespace sqlengine
