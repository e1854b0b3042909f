// runtime/vm/core/fuzz/Utf8CodecFuzz.cpp
//
// Fuzz target of the UTF-8 and UTF-16 conversions. The input is read as
// UTF-8 bytes, strict and lenient, and its bytes in pairs as UTF-16 units;
// what sizes a result (the census of StringWidthScan, the counting calls)
// must agree with what writing it produces, writing never passes its
// capacity, and one unit or byte less capacity is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/vm/core/StringWidthScan.h"
#include "runtime/vm/core/Utf8Codec.h"

namespace {

using namespace tvmplus;

void check(bool agreed)
{
    if (!agreed)
        std::abort();
}

void decode(const uint8_t* bytes, int32_t length, bool strict)
{
    const int32_t needed = utf8ToUtf16(bytes, length, nullptr, 0, strict);
    const Utf8Census census = scanUtf8(bytes, length, strict);
    check(census.refused == (needed < 0));
    if (needed < 0)
        return;
    check(census.wideUnits() == needed);
    // Exact-size buffers: a write past the capacity is a sanitizer report.
    std::vector<char16_t> units(static_cast<size_t>(needed));
    check(utf8ToUtf16(bytes, length, units.data(), needed, strict) == needed);
    if (needed > 0)
        check(utf8ToUtf16(bytes, length, units.data(), needed - 1, strict) == -1);
    if (!census.needsWide()) {
        std::vector<uint8_t> latin1(static_cast<size_t>(needed));
        utf8ToLatin1(bytes, length, latin1.data(), needed, false);
        for (int32_t i = 0; i < needed; ++i)
            check(latin1[size_t(i)] == units[size_t(i)]);
    }
}

void encode(const char16_t* units, int32_t count)
{
    const int64_t length = utf16ToUtf8Length(units, count);
    check(length >= 0 && length <= 3 * int64_t(count));
    check(utf16ToUtf8(units, count, nullptr, 0) == length);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    check(utf16ToUtf8(units, count, bytes.data(), int32_t(length)) == length);
    if (length > 0)
        check(utf16ToUtf8(units, count, bytes.data(), int32_t(length) - 1) == -1);
    // What the encoder writes is valid UTF-8 with no lone surrogate left.
    const Utf8Census census = scanUtf8(bytes.data(), int32_t(length), true);
    check(!census.refused);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (size_t(1) << 20))
        return 0;
    const auto length = int32_t(size);
    decode(data, length, false);
    decode(data, length, true);
    std::vector<char16_t> units(size / 2);
    if (!units.empty()) // an empty input may come as a null pointer
        std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    encode(units.data(), int32_t(units.size()));
    return 0;
}
