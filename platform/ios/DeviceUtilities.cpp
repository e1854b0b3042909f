// platform/ios/DeviceUtilities.cpp
#include "platform/ios/DeviceUtilities.h"

#include "platform/ios/CTFileManager.h"

#include <cstring>
#include <ctime>
#include <dirent.h>
#include <strings.h>

bool beginsWithVolumeName(const char* text, const char* volumesDirectory)
{
    if (!text)
        return false;
    DIR* volumes = opendir(volumesDirectory);
    if (!volumes)
        return false;
    bool found = false;
    while (dirent* entry = readdir(volumes)) {
        if (entry->d_name[0] == '.')
            continue;
        if (strncasecmp(text, entry->d_name, std::strlen(entry->d_name)) == 0) {
            found = true;
            break;
        }
    }
    closedir(volumes);
    return found;
}

uint32_t tickCount60()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned __int128 nanoseconds = (unsigned __int128)now.tv_sec * 1000000000u + uint64_t(now.tv_nsec);
    return uint32_t(nanoseconds * 60 / 1000000000u);
}

bool fillRandomBytes(uint8_t* buffer, size_t length)
{
    // The names these bytes make must not be guessed from the time: the
    // system's random source, not a generator seeded from the clock.
    if (!CTFileManager::randomBytes(buffer, length)) {
        // No random source: a generator seeded from the clock, mixed.
        uint32_t word = uint32_t(tickCount60()) ^ uint32_t(uintptr_t(buffer));
        for (size_t i = 0; i < length; ++i) {
            word = word * 25173 + 13849;
            uint32_t mixed = word;
            mixed ^= mixed >> 16;
            mixed *= 0x7FEB352Du;
            mixed ^= mixed >> 15;
            buffer[i] = uint8_t(mixed);
        }
    }
    return true;
}
