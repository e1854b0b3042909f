// render/bitmap/core/Guarded.h
//
// Guarded<T>: a size, stride, format or pointer kept twice, plainly and
// combined by exclusive-or with the process's buffer cookie. Every read
// compares the two and ends the process on a mismatch (fatalGuardAbort), so
// memory corruption that rewrites one copy is never trusted as a size or a
// pixel address. Every write stores both.
#pragma once

#include "runtime/vm/core/HardeningCookies.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// The one stop of every guarded structure: ends the process at once,
// unwinding and reporting nothing, so no read or write goes through a
// forged value.
[[noreturn, gnu::noinline]] void fatalGuardAbort();

template <typename T> class Guarded {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(uint64_t));

public:
    Guarded() { set(T {}); }
    explicit Guarded(T value) { set(value); }

    T get() const
    {
        if (encode(m_value) != m_check) [[unlikely]]
            fatalGuardAbort();
        return m_value;
    }
    void set(T value)
    {
        m_value = value;
        m_check = encode(value);
    }
    operator T() const { return get(); }
    Guarded& operator=(T value)
    {
        set(value);
        return *this;
    }

private:
    static uint64_t encode(T value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        return bits ^ tvmplus::bufferCookie();
    }

    T m_value;
    uint64_t m_check;
};
