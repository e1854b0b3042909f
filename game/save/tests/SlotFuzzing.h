// game/save/tests/SlotFuzzing.h: what the fuzz targets over a save slot
// share: a data folder of their own with slot 1 made once (so its file's
// place is known), each input written as that file, and the game, played to
// its module once a process, in which the target reads it. A script error is
// the game's own report; anything else (a crash, a sanitizer report, a hang)
// is a fault.
//
// Booting the game takes some 2 s under the sanitizers and reading a slot a
// few milliseconds, so the game boots once. Before each input, whatever an
// input can change is put back as a boot leaves it:
// - the record and its two avatars, made anew as the module makes them;
// - the badge manager's tallies, which are all a load or the lobby editor
//   changes in it unless a banner was queued or shown (then it is made
//   anew too: making one is most of an input's time);
// - slot 1's shared object, let go of, so the next open reads the file
//   again (the player answers an open object by its name, not its file);
// - whatever an input left on the module's layers, taken off;
// - the heap: a full collection after each input, so every input starts
//   on the same heap and allocation budget, and the natives that only its
//   dead script objects held (the leak checker reads nothing of the
//   collector's heap), with the timelines of its dead clips, are freed
//   before the fuzzer's leak check, as a session's end freed them.
// A player stopped for want of memory is booted again for the next input.
#pragma once

#include "game/core/ScriptCalls.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/fuzz/KeptAllocations.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/sharedobjects/natives/BoundSharedObject.h"
#include "player/sharedobjects/natives/SharedObjectClass.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace tvmplus::slotfuzz {

// What the boot allocates and keeps is the game's, not an input's: most
// of it is held only from the collector's heap, which the leak checker
// does not read, so it would read as leaked at an input's leak check.
struct BootAllocations : fuzz::KeptAllocations { };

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

// The session the inputs share; null until booted.
inline std::unique_ptr<HostSession>& bootedSession()
{
    static std::unique_ptr<HostSession> session;
    return session;
}

// The module's layers and how many children each had at boot.
constexpr std::array<const char*, 3> kLayers = { "gameStage", "gameOverlay", "badgeOverlay" };
inline std::array<double, kLayers.size() + 1>& bootChildren()
{
    static std::array<double, kLayers.size() + 1> counts {};
    return counts;
}

// A session played to the game's module.
inline std::unique_ptr<HostSession> playToModule()
{
    auto session = std::make_unique<HostSession>(dataFolder());
    if (!session->open(VH_GAME_MOVIE, nullptr))
        std::abort();
    for (int i = 0; i < 2; ++i)
        session->runFrame();
    return session;
}

// Runs work(toplevel, module) in session's game; false when the player
// could not be entered or stopped (it ran out of memory).
template <class Work> bool inGame(HostSession& session, Work work)
{
    SObject* root = session.player()->mainDisplayList()->top()->firstChild();
    if (!root || !root->scriptObject())
        std::abort();
    ScriptObject* main = root->scriptObject();
    return enterPlayer(session.player(), [&] {
        Toplevel* t = main->toplevel();
        CodeContextFrameGuard context(t->core(), static_cast<PlayerToplevel*>(t)->codeContext());
        try {
            work(t, game::get(t, main->toAtom(), "gameModule"));
        } catch (const ScriptException&) {
            // The game's own error report: a clear error, not a fault.
        }
    });
}

inline double childCount(Toplevel* t, Atom clip)
{
    return t->core()->atomToNumber(game::get(t, clip, "numChildren"));
}

// A full collection in session's player, then the timelines of the clips
// it took freed, as a frame's end frees them (no frame runs between
// inputs); false when the player stopped.
inline bool collect(HostSession& session)
{
    return enterPlayer(session.player(), [&] {
        session.player()->gc()->collect(false, true);
        session.player()->reapRetiredTimelines();
    });
}

// The shared session, booted when there is none; what its layers hold at
// boot is noted, and the boot's garbage collected.
inline HostSession& session()
{
    std::unique_ptr<HostSession>& booted = bootedSession();
    if (!booted) {
        [[maybe_unused]] BootAllocations boot;
        booted = playToModule();
        inGame(*booted, [](Toplevel* t, Atom module) {
            for (size_t i = 0; i < kLayers.size(); ++i)
                bootChildren()[i] = childCount(t, game::get(t, module, kLayers[i]));
            bootChildren()[kLayers.size()] = childCount(t, module);
        });
        collect(*booted);
    }
    return *booted;
}

// Whether the badge manager holds more than its tallies from an input: a
// banner queued or shown, or an achievement marked earned.
inline bool bannerTouched(Toplevel* t, Atom manager)
{
    TvmCore* core = t->core();
    if (core->atomToNumber(game::get(t, game::get(t, manager, "badgeQueue"), "length")) != 0
        || core->atomToNumber(game::get(t, manager, "dropdownOnScreenTimer")) != 0
        || core->atomToBoolean(game::get(t, manager, "dropdownDisabled")))
        return true;
    for (const char* held : { "badgeDropdown", "badgeDropdownBitmap", "badgeDropdownSticker" })
        if (!atomIsNullOrUndefined(game::get(t, manager, held)))
            return true;
    const Atom badges = game::get(t, manager, "badges");
    if (!atomIsObject(badges) || atomIsNull(badges))
        return true;
    ScriptObject* list = atomPointer<ScriptObject>(badges);
    for (uint32_t i = 0, n = list->getLengthProperty(); i < n; ++i)
        if (core->atomToBoolean(game::get(t, list->getUintProperty(i), "hasEarnedMochiAchievement")))
            return true;
    return false;
}

// What an input can change, as a boot leaves it; the new record.
inline Atom resetGame(Toplevel* t, Atom module)
{
    const Atom user = game::construct(t, "verodIred.data.UserData", { module });
    game::set(t, module, "userData", user);
    game::set(t, module, "workerData", game::construct(t, "verodIred.data.WorkerData"));
    game::set(t, module, "waiterData", game::construct(t, "verodIred.data.WorkerData"));
    const Atom manager = game::get(t, module, "challengeManager");
    if (bannerTouched(t, manager))
        game::set(t, module, "challengeManager",
            game::construct(t, "verodIred.managers.ChallengeManager", { module }));
    else
        game::call(t, manager, "resetAllTallies");
    return user;
}

// Slot 1's shared object, when one is open, lets go of its record (it
// leaves the player's list unwritten, and the next open reads the file)
// and the record lets go of it.
inline void forgetSlot(Toplevel* t, Atom user)
{
    const Atom so = game::get(t, user, "so");
    auto* open = atomIsObject(so) && !atomIsNull(so)
        ? dynamic_cast<SharedObjectObject*>(atomPointer<ScriptObject>(so))
        : nullptr;
    if (open)
        open->attachRecord(nullptr);
    // Dead now, the object (and the native it holds) goes in this input's
    // collection, not the next one's.
    game::set(t, user, "so", kNullAtom);
}

// Takes off the layers (and the module) what an input added past what
// they held at boot.
inline void trimLayers(Toplevel* t, Atom module)
{
    auto trim = [&](Atom clip, double keep) {
        for (double n = childCount(t, clip); n > keep; --n)
            game::call(t, clip, "removeChildAt", { game::number(t, n - 1) });
    };
    for (size_t i = 0; i < kLayers.size(); ++i)
        trim(game::get(t, module, kLayers[i]), bootChildren()[i]);
    trim(module, bootChildren()[kLayers.size()]);
}

// The target's data folder under the temporary one (named for it), slot 1
// made in it by a session of its own; the folder goes at exit, after the
// shared session.
inline void initialize(const std::string& name)
{
    namespace fs = std::filesystem;
    installCompiledBlockTable(programBlocks());
    dataFolder()
        = (fs::temp_directory_path() / ("vh-" + name + "-fuzz-" + std::to_string(getpid()))).string();
    fs::remove_all(dataFolder());
    fs::create_directories(dataFolder());
    {
        std::unique_ptr<HostSession> maker = playToModule();
        inGame(*maker, [](Toplevel* t, Atom module) {
            game::call(t, game::get(t, module, "userData"), "createNewSlot",
                { game::number(t, 1), game::textAtom(t, "Ada"), game::textAtom(t, "zorev") });
        });
    }
    for (const auto& entry : fs::recursive_directory_iterator(dataFolder()))
        if (entry.path().filename() == "zumpasdollopiatogo1.sol")
            slotPath() = entry.path().string();
    if (slotPath().empty())
        std::abort();
    session();
    std::atexit([] {
        bootedSession().reset();
        fs::remove_all(dataFolder());
    });
}

// The input as slot 1's file, then, in the shared game put back as a boot
// leaves it, read(toplevel, module, save record) takes it.
template <class Read> void runOnSlot(const uint8_t* data, size_t size, Read read)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(fs::path(slotPath()).parent_path(), error);
    std::ofstream(slotPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    HostSession& game = session();
    bool ran = inGame(game, [&](Toplevel* t, Atom module) {
        const Atom user = resetGame(t, module);
        try {
            read(t, module, user);
        } catch (const ScriptException&) {
            // The game's own error report; what the input left is still undone.
        }
        forgetSlot(t, user);
        trimLayers(t, module);
    });
    if (ran)
        ran = collect(game);
    if (!ran)
        bootedSession().reset();
    // A file set aside as unreadable is not kept from one input to the next.
    for (const auto& entry : fs::directory_iterator(fs::path(slotPath()).parent_path(), error))
        if (entry.path().string() != slotPath())
            fs::remove(entry.path(), error);
}

} // namespace tvmplus::slotfuzz
