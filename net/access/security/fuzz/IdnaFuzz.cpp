// net/access/security/fuzz/IdnaFuzz.cpp
//
// libFuzzer target of the host-name conversion: the input, read as
// little-endian UTF-16 units, goes through ToASCII with a buffer of the
// usual size and with the smallest one accepted. A crash, a sanitizer report
// or a hang is a fault; a success must be ASCII only, within its length.
//
// Fuzz build (scripts/fuzz.sh): target IdnaFuzz.
// Seeds: net/access/security/fuzz/Idna/seeds.
#include "net/access/security/HostToAscii.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    for (size_t capacity : { size_t(1024), size_t(256) }) {
        std::vector<char> out(capacity);
        size_t length = capacity;
        int32_t status = 0;
        if (hostToAscii(units.data(), units.size(), out.data(), &length, &status) != 0)
            continue;
        if (length >= capacity)
            std::abort();
        for (size_t i = 0; i < length; ++i)
            if (static_cast<unsigned char>(out[i]) >= 0x80)
                std::abort();
    }
    return 0;
}
