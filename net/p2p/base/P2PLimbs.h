// net/p2p/base/P2PLimbs.h
//
// The limb-array kernels under P2PBigNumber and its Montgomery arithmetic,
// and the scratch arrays they work in (from the library's hooks, wiped
// when given back, for they hold key material).
#pragma once

#include <cstdint>

namespace p2p::limbs {

class Scratch {
public:
    explicit Scratch(int32_t count);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool ok() const { return m_limbs != nullptr; }
    uint64_t* data() { return m_limbs; }
    uint64_t& operator[](int32_t index) { return m_limbs[index]; }

private:
    uint64_t* m_limbs;
    int32_t m_count;
};

// a[0..count) -= b[0..count); answers the borrow out.
uint64_t subtract(uint64_t* a, const uint64_t* b, int32_t count);
// -1, 0 or 1 over count limbs from the top.
int compare(const uint64_t* a, const uint64_t* b, int32_t count);
// u[0..uCount) mod v[0..vCount) into r[0..vCount), for vCount >= 1 with a
// non-zero top limb; 0 when scratch storage could not be had.
int remainder(const uint64_t* u, int32_t uCount, const uint64_t* v, int32_t vCount, uint64_t* r);

} // namespace p2p::limbs
