// game/save/tests/SlotFuzzing.h: what the fuzz targets over a save slot
// share: a data folder of their own with slot 1 made once (so its file's
// place is known), each input written as that file, and a run of the game to
// its module in which the target reads it. A script error is the game's own
// report; anything else (a crash, a sanitizer report, a hang) is a fault.
#pragma once

#include "game/core/ScriptCalls.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tvmplus::slotfuzz {

inline std::string& dataFolder()
{
    static std::string folder;
    return folder;
}

inline std::string& slotPath()
{
    static std::string path;
    return path;
}

// Plays the game to its module and runs work(toplevel, module, save record).
template <class Work> void withGame(Work work)
{
    HostSession session(dataFolder());
    if (!session.open(VH_GAME_MOVIE, nullptr))
        std::abort();
    for (int i = 0; i < 2; ++i)
        session.runFrame();
    SObject* root = session.player()->mainDisplayList()->top()->firstChild();
    if (!root || !root->scriptObject())
        std::abort();
    ScriptObject* main = root->scriptObject();
    enterPlayer(session.player(), [&] {
        Toplevel* t = main->toplevel();
        CodeContextFrameGuard context(t->core(), static_cast<PlayerToplevel*>(t)->codeContext());
        try {
            const Atom module = game::get(t, main->toAtom(), "gameModule");
            work(t, module, game::get(t, module, "userData"));
        } catch (const ScriptException&) {
            // The game's own error report: a clear error, not a fault.
        }
    });
}

// The target's data folder under the temporary one (named for it), slot 1
// made in it; the folder goes at exit.
inline void initialize(const std::string& name)
{
    namespace fs = std::filesystem;
    installCompiledBlockTable(programBlocks());
    dataFolder()
        = (fs::temp_directory_path() / ("vh-" + name + "-fuzz-" + std::to_string(getpid()))).string();
    fs::remove_all(dataFolder());
    fs::create_directories(dataFolder());
    withGame([](Toplevel* t, Atom, Atom user) {
        game::call(t, user, "createNewSlot",
            { game::number(t, 1), game::textAtom(t, "Ada"), game::textAtom(t, "zorev") });
    });
    for (const auto& entry : fs::recursive_directory_iterator(dataFolder()))
        if (entry.path().filename() == "zumpasdollopiatogo1.sol")
            slotPath() = entry.path().string();
    if (slotPath().empty())
        std::abort();
    std::atexit([] { fs::remove_all(dataFolder()); });
}

// The input as slot 1's file, then a run of the game in which read(toplevel,
// module, save record) takes it.
template <class Read> void runOnSlot(const uint8_t* data, size_t size, Read read)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(fs::path(slotPath()).parent_path(), error);
    std::ofstream(slotPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    withGame(read);
    // A file set aside as unreadable is not kept from one input to the next.
    for (const auto& entry : fs::directory_iterator(fs::path(slotPath()).parent_path(), error))
        if (entry.path().string() != slotPath())
            fs::remove(entry.path(), error);
}

} // namespace tvmplus::slotfuzz
