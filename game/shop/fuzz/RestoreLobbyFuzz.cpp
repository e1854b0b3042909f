// game/shop/fuzz/RestoreLobbyFuzz.cpp: any bytes as slot 1's file, loaded as
// the player choosing slot 1 would, then the lobby editor opened, run for
// its first frames (which restore the saved lobby) and left, as the
// between-days panel does. A broken file reads as an empty slot; a script
// error is the game's own report; anything else (a crash, a sanitizer
// report, a hang) is a fault.
#include "game/core/ScriptCalls.h"
#include "platform/ios/CTFileManager.h"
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

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace tvmplus;

namespace {

namespace fs = std::filesystem;

std::string& dataFolder()
{
    static std::string folder;
    return folder;
}

std::string& slotPath()
{
    static std::string path;
    return path;
}

// Plays the game to its module and runs work with it and its save record.
template <class Work> void withRecord(Work work)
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

// Slot 1 made once, so that its file's place is known.
void makeSlot()
{
    withRecord([](Toplevel* t, Atom, Atom user) {
        game::call(t, user, "createNewSlot",
            { game::number(t, 1), game::textAtom(t, "Ada"), game::textAtom(t, "zorev") });
    });
    for (const auto& entry : fs::recursive_directory_iterator(dataFolder()))
        if (entry.path().filename() == "zumpasdollopiatogo1.sol")
            slotPath() = entry.path().string();
    if (slotPath().empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    installCompiledBlockTable(programBlocks());
    dataFolder()
        = (fs::temp_directory_path() / ("vh-restorelobby-fuzz-" + std::to_string(getpid()))).string();
    fs::remove_all(dataFolder());
    fs::create_directories(dataFolder());
    makeSlot();
    std::atexit([] { fs::remove_all(dataFolder()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::error_code error;
    fs::create_directories(fs::path(slotPath()).parent_path(), error);
    std::ofstream(slotPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    withRecord([](Toplevel* t, Atom module, Atom user) {
        game::call(t, user, "loadLabelsForSlot", { game::number(t, 1) });
        game::call(t, user, "loadData", { game::number(t, 1) });
        const Atom container = game::construct(t, "vexa.display.MovieClip");
        game::call(t, module, "addChild", { container });
        const Atom editor
            = game::construct(t, "verodIred.screens.LobbyEditorScreen", { module, container, kNullAtom });
        game::call(t, editor, "addToContainer", { game::number(t, 0) });
        for (int i = 0; i < 3; ++i)
            game::call(t, editor, "updateScreen");
        game::call(t, editor, "removeFromContainer");
        game::call(t, editor, "destroy");
    });
    // A file set aside as unreadable is not kept from one input to the next.
    for (const auto& entry : fs::directory_iterator(fs::path(slotPath()).parent_path(), error))
        if (entry.path().string() != slotPath())
            fs::remove(entry.path(), error);
    return 0;
}
