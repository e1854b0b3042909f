// game/progress/tests/SlotRuns.h: the main program over copies of the slots
// a test's game wrote, so that runs side by side (one painted whole) start
// alike and do not see each other's saves.
#pragma once

#include "platform/linux/tests/ProgramRun.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tvmplus::progresstest {

// What the game wrote into root: every entry but the tests' "program" folder.
inline std::vector<std::filesystem::path> writtenSlots(const std::string& root)
{
    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.path().filename() != "program")
            written.push_back(entry.path());
    return written;
}

// parlour with arguments and "--data DATA", DATA holding a copy of written.
inline ProgramRun playOverCopy(
    const std::vector<std::filesystem::path>& written, const std::string& data, const std::string& arguments)
{
    std::filesystem::create_directories(data);
    for (const std::filesystem::path& each : written)
        std::filesystem::copy(
            each, data + "/" + each.filename().string(), std::filesystem::copy_options::recursive);
    return runProgramAt(VH_PARLOUR, arguments + " --data " + data);
}

// The integers of the array a slot's file keeps under name (AMF3), by
// index: its named entries whose names are numbers, then its dense
// entries; any other value reads as -1. Empty when the file holds no such
// array or one this reader cannot step through.
inline std::map<long, long> savedIntegers(const std::string& saved, const std::string& name)
{
    size_t at = 0;
    const auto u29 = [&](long& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= saved.size())
                return false;
            const uint8_t byte = uint8_t(saved[at++]);
            if (i == 3) {
                value = (value << 8) | byte;
                return true;
            }
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                return true;
        }
        return true;
    };
    // Undefined, null and booleans are one byte; any other kind but an
    // integer this reader cannot step over.
    const auto entry = [&](long& value) {
        value = -1;
        if (at >= saved.size())
            return false;
        const uint8_t type = uint8_t(saved[at++]);
        return type == 0x04 ? u29(value) : type <= 0x03;
    };
    const std::string key = std::string(1, char(name.size() * 2 + 1)) + name + "\x09";
    at = saved.find(key);
    long dense = 0;
    if (at == std::string::npos || (at += key.size(), !u29(dense)))
        return {};
    std::map<long, long> entries;
    for (;;) {
        long header = 0;
        if (!u29(header))
            return {};
        if (header == 1) // the empty name ends the named entries
            break;
        // A name given by reference to an earlier text is not followed.
        if (!(header & 1) || at + size_t(header >> 1) > saved.size())
            return {};
        const std::string index = saved.substr(at, size_t(header >> 1));
        at += index.size();
        long value = 0;
        if (!entry(value) || index.find_first_not_of("0123456789") != std::string::npos)
            return {};
        entries[std::stol(index)] = value;
    }
    for (long i = 0; i < dense >> 1; ++i)
        if (!entry(entries[i]))
            return {};
    return entries;
}

} // namespace tvmplus::progresstest
