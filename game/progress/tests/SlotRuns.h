// game/progress/tests/SlotRuns.h: the main program over copies of the slots
// a test's game wrote, so that runs side by side (one painted whole) start
// alike and do not see each other's saves.
#pragma once

#include "platform/linux/tests/ProgramRun.h"

#include <filesystem>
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

} // namespace tvmplus::progresstest
