// runtime/builtins/bytes/ByteArrayCompressor.h
//
// Compression of a byte store in place, by one of three algorithms named
// by strings: "zlib" (the zlib container), "deflate" (raw deflate data) and
// "lzma" (raw LZMA behind a 13-byte header: 5 property bytes, the
// uncompressed length as 64 bits little endian).
//
// Both directions detach the prior storage, code from it into new storage
// and either keep the new storage (the prior bytes are freed) or put the
// prior storage, length, position and owner back exactly, when anything
// fails: corrupt or truncated data (IOError 2058), storage that cannot be
// had (MemoryError 1000), or an error unwinding through. No C++ exception
// crosses the coders' frames: they run to completion and report a status,
// and only then may the store grow or an error be raised.
//
// Callers refuse shared and domain-memory stores first (ArgumentError 3735).
// A store of length 0 is left as it is.
#pragma once

#include <cstdint>

namespace tvmplus {

class ByteArray;
class String;
class Toplevel;

enum class CompressionAlgorithm : uint32_t { Zlib = 0, Deflate = 1, Lzma = 2 };

// The algorithm of a name (exact, case-sensitive); TypeError 2007 for null,
// IOError 2058 for any other name.
CompressionAlgorithm compressionAlgorithm(Toplevel* toplevel, String* name);

// Position and length end equal to the compressed size.
void compressByteArray(ByteArray& store, CompressionAlgorithm algorithm);
// Position 0, length the uncompressed size.
void uncompressByteArray(ByteArray& store, CompressionAlgorithm algorithm);

} // namespace tvmplus
