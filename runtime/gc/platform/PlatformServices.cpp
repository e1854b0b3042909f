// runtime/gc/platform/PlatformServices.cpp
#include "runtime/gc/platform/PlatformServices.h"

#include <cerrno>
#include <cstdlib>
#include <sys/random.h>

namespace tvmplus {

void* platformAlloc(size_t size)
{
    return std::malloc(size);
}

void platformFree(void* pointer)
{
    std::free(pointer);
}

const char* platformGetenv(const char* name)
{
    return std::getenv(name);
}

bool readRandomBytes(void* buffer, size_t length)
{
    // The kernel may hand out fewer bytes than asked (large requests, a
    // signal); keep reading until the buffer is full or it fails.
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = getrandom(out + done, length - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(got);
    }
    return true;
}

[[gnu::noinline]] void runWithRegistersSpilled(SpilledRegistersFunction function, void* argument)
{
    // Makes this function save every callee-saved register in its frame;
    // the caller-saved ones are already on the stack or dead at a call.
    __builtin_unwind_init();
    volatile uintptr_t marker = 0;
    const uintptr_t position = uintptr_t(&marker) & ~uintptr_t(7);
    function(reinterpret_cast<void*>(position), argument);
    // Keeps the frame (and the register copies in it) alive across the call.
    asm volatile("" : : "r"(&marker) : "memory");
}

} // namespace tvmplus
