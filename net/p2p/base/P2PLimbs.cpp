// net/p2p/base/P2PLimbs.cpp
#include "net/p2p/base/P2PLimbs.h"

#include "runtime/gc/FixedMalloc.h"

#include <cstring>

namespace p2p::limbs {

using Wide = unsigned __int128;

// The limbs start at zero, which lets a caller set single limbs and leave the rest. A count of
// zero or less still gets one limb, so a null pointer means only that the allocation failed.
Scratch::Scratch(int32_t count)
    : m_limbs(
        static_cast<uint64_t*>(VHgc::libraryCallocHook(size_t(count > 0 ? count : 1), sizeof(uint64_t))))
    , m_count(count > 0 ? count : 1)
{
}

Scratch::~Scratch()
{
    if (!m_limbs)
        return;
    // An optimiser may drop a plain memset of memory that is about to be freed; explicit_bzero is
    // kept.
    explicit_bzero(m_limbs, size_t(m_count) * sizeof(uint64_t));
    VHgc::libraryFreeHook(m_limbs);
}

uint64_t subtract(uint64_t* a, const uint64_t* b, int32_t count)
{
    uint64_t borrow = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t x = a[i];
        const uint64_t difference = x - b[i];
        const uint64_t result = difference - borrow;
        // At most one of the two tests holds, since x < b[i] leaves a difference of at least 1.
        // With x = b[i] = 0 and a borrow of 1, the result is 2^64 - 1 and the borrow goes on.
        borrow = (x < b[i]) | (difference < borrow);
        a[i] = result;
    }
    return borrow;
}

int compare(const uint64_t* a, const uint64_t* b, int32_t count)
{
    for (int32_t i = count - 1; i >= 0; --i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

int remainder(const uint64_t* u, int32_t uCount, const uint64_t* v, int32_t vCount, uint64_t* r)
{
    // The general path reads the divisor's second limb, so a single limb is divided directly. For
    // u = {3, 1} and v = {7}, rest is 1 and then (2^64 + 3) mod 7 = 5.
    if (vCount == 1) {
        Wide rest = 0;
        for (int32_t i = uCount - 1; i >= 0; --i)
            rest = ((rest << 64) | u[i]) % v[0];
        r[0] = uint64_t(rest);
        return 1;
    }
    // With a non-zero top limb in v, a shorter u is already the remainder. r is cleared before u
    // is read, so the two must not overlap.
    if (uCount < vCount) {
        memset(r, 0, size_t(vCount) * sizeof(uint64_t));
        if (uCount)
            memcpy(r, u, size_t(uCount) * sizeof(uint64_t));
        return 1;
    }
    // Normalised long division: the divisor shifted until its top bit is
    // set, so that two limbs estimate each quotient limb to within two.
    const int shift = __builtin_clzll(v[vCount - 1]);
    Scratch vn(vCount);
    Scratch un(uCount + 1);
    if (!vn.ok() || !un.ok())
        return 0;
    // A shift of 0 is kept apart because shifting a 64-bit limb by 64 is undefined.
    for (int32_t i = vCount - 1; i > 0; --i)
        vn[i] = shift ? v[i] << shift | v[i - 1] >> (64 - shift) : v[i];
    vn[0] = v[0] << shift;
    un[uCount] = shift ? u[uCount - 1] >> (64 - shift) : 0;
    for (int32_t i = uCount - 1; i > 0; --i)
        un[i] = shift ? u[i] << shift | u[i - 1] >> (64 - shift) : u[i];
    un[0] = u[0] << shift;

    const Wide base = Wide(1) << 64;
    const uint64_t top = vn[vCount - 1];
    const uint64_t next = vn[vCount - 2];
    // Each step takes a multiple of the divisor off un at limb j; the quotient limb is then
    // dropped, as only what stays in un matters.
    for (int32_t j = uCount - vCount; j >= 0; --j) {
        const Wide numerator = Wide(un[j + vCount]) << 64 | un[j + vCount - 1];
        Wide estimate = numerator / top;
        Wide rest = numerator % top;
        while (estimate >= base || estimate * next > (rest << 64 | un[j + vCount - 2])) {
            --estimate;
            rest += top;
            // Past this point rest << 64 would no longer fit in 128 bits, and the estimate needs
            // no more correction.
            if (rest >= base)
                break;
        }
        const uint64_t quotient = uint64_t(estimate);
        uint64_t carry = 0;
        uint64_t borrow = 0;
        for (int32_t i = 0; i < vCount; ++i) {
            const Wide product = Wide(quotient) * vn[i] + carry;
            carry = uint64_t(product >> 64);
            const uint64_t low = uint64_t(product);
            const uint64_t x = un[i + j];
            const uint64_t difference = x - low;
            un[i + j] = difference - borrow;
            borrow = (x < low) | (difference < borrow);
        }
        const uint64_t x = un[j + vCount];
        un[j + vCount] = x - carry - borrow;
        if (Wide(x) < Wide(carry) + borrow) {
            // The estimate was one too large: add the divisor back.
            uint64_t back = 0;
            for (int32_t i = 0; i < vCount; ++i) {
                const Wide sum = Wide(un[i + j]) + vn[i] + back;
                un[i + j] = uint64_t(sum);
                back = uint64_t(sum >> 64);
            }
            // This carry cancels the borrow that made the top limb wrap.
            un[j + vCount] += back;
        }
    }
    for (int32_t i = 0; i < vCount; ++i)
        r[i] = shift ? un[i] >> shift | un[i + 1] << (64 - shift) : un[i];
    return 1;
}

} // namespace p2p::limbs
