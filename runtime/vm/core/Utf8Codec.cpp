// runtime/vm/core/Utf8Codec.cpp
#include "runtime/vm/core/Utf8Codec.h"

#include <cstring>

#include "runtime/vm/core/Utf8Sequence.h"

namespace tvmplus {

namespace {

// One loop, instantiated three ways: counting only (no output), writing
// with a capacity check per unit, and writing when the capacity is known
// to suffice (every byte gives at most one unit, so capacity >= length).
template <bool kWrite, bool kCheckCapacity>
int32_t decodeUtf8(const uint8_t* bytes, int32_t length, char16_t* out, int32_t capacity, bool strict)
{
    int32_t written = 0;
    int32_t i = 0;
    while (i < length) {
        // ASCII, most text, bypasses the classifier.
        if (bytes[i] < 0x80) {
            if constexpr (kWrite) {
                if (kCheckCapacity && written >= capacity)
                    return -1;
                out[written] = bytes[i];
            }
            ++written;
            ++i;
            continue;
        }
        // Well-formed two- and three-byte sequences, inline; everything
        // else through the shared classifier.
        uint32_t unit = 0;
        int32_t n = 0;
        const uint8_t b0 = bytes[i];
        if (b0 >= 0xC2 && b0 < 0xE0 && length - i >= 2 && isUtf8Continuation(bytes[i + 1])) {
            unit = (uint32_t(b0 & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
            n = 2;
        } else if (b0 >= 0xE0 && b0 < 0xF0 && length - i >= 3 && isUtf8Continuation(bytes[i + 1])
            && isUtf8Continuation(bytes[i + 2])) {
            unit = (uint32_t(b0 & 0x0F) << 12) | (uint32_t(bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
            n = unit >= 0x800 ? 3 : 0;
        }
        if (n) {
            if constexpr (kWrite) {
                if (kCheckCapacity && written >= capacity)
                    return -1;
                out[written] = char16_t(unit);
            }
            ++written;
            i += n;
            continue;
        }
        const Utf8Step step = classifyUtf8(bytes + i, length - i, strict);
        if (step.kind == Utf8Step::Refused)
            return -1;
        if (step.kind == Utf8Step::Pair) {
            if constexpr (kWrite) {
                if (kCheckCapacity && capacity - written < 2)
                    return -1;
                const uint32_t v = step.value - 0x10000;
                out[written] = char16_t(0xD800 | ((v >> 10) & 0x3FF));
                out[written + 1] = char16_t(0xDC00 | (v & 0x3FF));
            }
            written += 2;
        } else { // a unit, or lenient: the invalid byte itself
            if constexpr (kWrite) {
                if (kCheckCapacity && written >= capacity)
                    return -1;
                out[written] = char16_t(step.value);
            }
            ++written;
        }
        i += step.length;
    }
    return written;
}

} // namespace

int32_t utf8ToUtf16(const uint8_t* bytes, int32_t length, char16_t* out, int32_t capacity, bool strict)
{
    if (!out)
        return decodeUtf8<false, false>(bytes, length, nullptr, 0, strict);
    if (capacity >= length)
        return decodeUtf8<true, false>(bytes, length, out, capacity, strict);
    return decodeUtf8<true, true>(bytes, length, out, capacity, strict);
}

int64_t utf16ToUtf8Length(const char16_t* units, int32_t count)
{
    int64_t bytes = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (isHighSurrogate(u) && i + 1 < count && isLowSurrogate(units[i + 1])) {
            ++i;
            bytes += 4;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

int32_t utf16ToUtf8(const char16_t* units, int32_t count, uint8_t* out, int32_t capacity)
{
    if (!out) {
        const int64_t bytes = utf16ToUtf8Length(units, count);
        return bytes > INT32_MAX ? -1 : int32_t(bytes);
    }
    // written never passes capacity, so it stays within int32_t.
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t u = units[i];
        if (u < 0x80) {
            if (written >= capacity)
                return -1;
            out[written++] = uint8_t(u);
            continue;
        }
        uint8_t seq[4];
        int32_t n;
        if (u < 0x800) {
            seq[0] = uint8_t(0xC0 | (u >> 6));
            seq[1] = uint8_t(0x80 | (u & 0x3F));
            n = 2;
        } else if (isHighSurrogate(u) && i + 1 < count && isLowSurrogate(units[i + 1])) {
            const uint32_t cp = (((u - 0xD800) << 10) | (uint32_t(units[i + 1]) - 0xDC00)) + 0x10000;
            ++i;
            seq[0] = uint8_t(0xF0 | ((cp >> 18) & 7));
            seq[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
            seq[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            seq[3] = uint8_t(0x80 | (cp & 0x3F));
            n = 4;
        } else {
            if (isSurrogate(u))
                u = 0xFFFD;
            seq[0] = uint8_t(0xE0 | (u >> 12));
            seq[1] = uint8_t(0x80 | ((u >> 6) & 0x3F));
            seq[2] = uint8_t(0x80 | (u & 0x3F));
            n = 3;
        }
        if (n > capacity - written)
            return -1;
        std::memcpy(out + written, seq, size_t(n));
        written += n;
    }
    return written;
}

int32_t decodeUtf8Sequence(const uint8_t* bytes, int32_t available, uint32_t& value, bool allowLongForms)
{
    // Per length 1..6: the lead's payload mask and the smallest value that
    // may not be written shorter.
    static constexpr uint8_t kLeadMask[7] = { 0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01 };
    static constexpr uint32_t kMinimum[7] = { 0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000 };
    if (available <= 0)
        return 0;
    const uint8_t lead = bytes[0];
    int32_t n;
    if (lead < 0x80)
        n = 1;
    else if (lead < 0xC0)
        return 0;
    else if (lead < 0xE0)
        n = 2;
    else if (lead < 0xF0)
        n = 3;
    else if (!allowLongForms)
        return 0;
    else if (lead < 0xF8)
        n = 4;
    else if (lead < 0xFC)
        n = 5;
    else
        n = 6;
    if (n > available)
        return 0;
    uint32_t v = lead & kLeadMask[n];
    for (int32_t k = 1; k < n; ++k) {
        if (!isUtf8Continuation(bytes[k]))
            return 0;
        v = (v << 6) | (bytes[k] & 0x3F);
    }
    if (v < kMinimum[n])
        return 0;
    value = v;
    return n;
}

int32_t encodeUtf8CodePoint(uint32_t cp, uint8_t* out)
{
    if (int32_t(cp) < 0)
        return 0;
    static constexpr uint32_t kLimit[5] = { 0x80, 0x800, 0x10000, 0x200000, 0x4000000 };
    static constexpr uint8_t kLead[6] = { 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC };
    int32_t n = 1;
    while (n < 6 && cp >= kLimit[n - 1])
        ++n;
    for (int32_t k = n - 1; k > 0; --k) {
        out[k] = uint8_t(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    out[0] = uint8_t(kLead[n - 1] | cp);
    return n;
}

void utf8ToLatin1(const uint8_t* bytes, int32_t length, uint8_t* out, int32_t count, bool allowLongForms)
{
    int32_t i = 0;
    int32_t written = 0;
    while (i < length && written < count) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            out[written++] = b;
            ++i;
            continue;
        }
        uint32_t value;
        const int32_t n = decodeUtf8Sequence(bytes + i, length - i, value, allowLongForms);
        if (n > 0) {
            out[written++] = uint8_t(value);
            i += n;
        } else {
            out[written++] = b;
            ++i;
        }
    }
    if (written < count)
        std::memset(out + written, 0, size_t(count - written));
}

} // namespace tvmplus
