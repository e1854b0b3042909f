// bench/save/SaveDataBench.cpp
//
// A whole save of the game's record (UserData.saveData: every key of the
// slot written into its shared object's data, the lists copied, the file
// image built and flushed) beside nlohmann-json building the same document
// from a copy of the record, writing its text and making it as durable: a
// temporary file written, synced and closed, renamed over the old one and
// its folder synced. Read the ratio of the two times; the disk dominates
// both, the rest is the cost of the record's own way to its file.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/GameMovieSession.h"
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
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace {

using namespace tvmplus;

std::string scratchFolder()
{
    char pattern[] = "/tmp/vh-bench-save-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

// A record as a player leaves it after some days: a name, a rank, a lobby.
void fillRecord(Toplevel* t, Atom user)
{
    game::set(t, user, "whichSlot", game::number(t, 2));
    game::set(t, user, "myName", game::textAtom(t, "Ada"));
    game::set(t, user, "myRank", game::number(t, 9));
    game::set(t, user, "totalTips", game::number(t, 123456));
    auto* inventory = dynamic_cast<ArrayObject*>(game::objectOf(game::get(t, user, "furniInventory")));
    auto* unlocked = dynamic_cast<ArrayObject*>(game::objectOf(game::get(t, user, "customersUnlocked")));
    for (int i = 0; i < 40; ++i) {
        inventory->push(game::construct(t, "Array",
            { game::textAtom(t, "furni" + std::to_string(i)), intToAtom(1), intToAtom(0), intToAtom(1),
                intToAtom(i) }));
        unlocked->push(intToAtom(i % 2));
    }
}

// The data object as a JSON document: numbers, texts, flags, lists and
// plain objects, as the slot holds them.
nlohmann::json toJson(Toplevel* t, Atom value)
{
    TvmCore* core = t->core();
    if (atomIsNullOrUndefined(value))
        return nullptr;
    if (atomIsBoolean(value))
        return value == kTrueAtom;
    if (atomIsString(value)) {
        const StringUtf8Copy text(atomPointer<String>(value));
        return std::string(text.c_str());
    }
    if (!atomIsObject(value))
        return core->atomToNumber(value);
    ScriptObject* object = atomPointer<ScriptObject>(value);
    if (auto* list = dynamic_cast<ArrayObject*>(object)) {
        nlohmann::json out = nlohmann::json::array();
        for (uint32_t i = 0; i < list->getLength(); ++i)
            out.push_back(toJson(t, list->getUintProperty(i)));
        return out;
    }
    nlohmann::json out = nlohmann::json::object();
    for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
        const StringUtf8Copy name(core->atomToString(object->nextName(i)));
        out[name.c_str()] = toJson(t, object->nextValue(i));
    }
    return out;
}

class Game : public bench::GameMovieSession {
public:
    using GameMovieSession::GameMovieSession;
    template <class Work> void run(Work work)
    {
        GameMovieSession::run([&](Toplevel* t) { work(t, module(t, "userData")); });
    }
};

void BM_GameSaveData(benchmark::State& state)
{
    const std::string root = scratchFolder();
    {
        Game game(root);
        if (!game.ready()) {
            state.SkipWithError("the game did not start");
            return;
        }
        game.run([&](Toplevel* t, Atom user) {
            fillRecord(t, user);
            double score = 0;
            for (auto _ : state) {
                // A changed record, so that every flush writes.
                game::set(t, user, "totalScore", game::number(t, ++score));
                game::call(t, user, "saveData", { kFalseAtom });
            }
        });
    }
    CTFileManager::setHostRoot(nullptr);
    std::filesystem::remove_all(root);
}

bool writeDurably(const std::string& folder, const std::string& target, const std::string& text)
{
    const std::string temporary = target + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || std::rename(temporary.c_str(), target.c_str()) != 0)
        return false;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    const bool synced = dir >= 0 && fsync(dir) == 0;
    if (dir >= 0)
        close(dir);
    return synced;
}

void BM_JsonSave(benchmark::State& state)
{
    const std::string root = scratchFolder();
    nlohmann::json record;
    {
        // The same document: the slot's data after the game's own save.
        Game game(root + "/game");
        if (!game.ready()) {
            state.SkipWithError("the game did not start");
            return;
        }
        game.run([&](Toplevel* t, Atom user) {
            fillRecord(t, user);
            game::call(t, user, "saveData", { kFalseAtom });
            record = toJson(t, game::get(t, game::get(t, user, "so"), "data"));
        });
    }
    CTFileManager::setHostRoot(nullptr);
    const std::string target = root + "/zumpasdollopiatogo2.json";
    double score = 0;
    for (auto _ : state) {
        nlohmann::json document = record;
        document["score"] = ++score;
        if (!writeDurably(root, target, document.dump()))
            state.SkipWithError("the write failed");
    }
    std::filesystem::remove_all(root);
}

BENCHMARK(BM_GameSaveData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonSave)->Unit(benchmark::kMicrosecond);

} // namespace
