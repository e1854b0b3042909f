// game/save/tests/SaveFixture.h: the game's movie played through the host
// as the main program plays it, over a data folder of the test's own, with
// the game module's save record at hand. A test may end the run and start
// another over the same folder, as the player starts the game again.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/TraceSink.h"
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
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace savetest {

using namespace tvmplus;

inline std::vector<std::string>& traceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void keepLine(std::string_view line)
{
    traceLines().emplace_back(line);
}

using Bytes = std::vector<uint8_t>;

inline Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class SaveFixture : public ::testing::Test {
protected:
    SaveFixture()
    {
        installCompiledBlockTable(programBlocks());
        game::setTraceSink(keepLine);
        traceLines().clear();
        m_dir = std::filesystem::current_path().string() + "/vh-save-test-" + std::to_string(getpid());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~SaveFixture() override
    {
        m_session.reset();
        CTFileManager::clearFaults();
        CTFileManager::setHostRoot(nullptr);
        game::setTraceSink(nullptr);
        installCompiledBlockTable(nullptr);
        std::filesystem::remove_all(m_dir);
    }

    // A new run of the game over the test's data folder.
    void startGame()
    {
        m_main = nullptr;
        m_session.reset();
        m_session = std::make_unique<HostSession>(m_dir);
        ASSERT_TRUE(m_session->open(VH_GAME_MOVIE, nullptr)) << m_session->error();
        for (int i = 0; i < 2; ++i)
            m_session->runFrame();
        SObject* root = m_session->player()->mainDisplayList()->top()->firstChild();
        ASSERT_NE(root, nullptr);
        m_main = root->scriptObject();
        ASSERT_NE(m_main, nullptr);
    }
    void SetUp() override { startGame(); }

    // Runs work with the toplevel and the save record, as the player runs
    // an event's listeners; a script error it raises comes back as its text.
    template <class Work> std::string inGame(Work work)
    {
        std::string error;
        enterPlayer(m_session->player(), [&] {
            Toplevel* t = m_main->toplevel();
            CodeContextFrameGuard context(t->core(), static_cast<PlayerToplevel*>(t)->codeContext());
            try {
                const Atom module = game::get(t, m_main->toAtom(), "gameModule");
                work(t, game::get(t, module, "userData"));
            } catch (const ScriptException& e) {
                const StringUtf8Copy text(t->core()->atomToString(e.atom()));
                error = text.c_str();
            }
        });
        return error;
    }

    static double numberOf(Toplevel* t, Atom object, const char* name)
    {
        return t->core()->atomToNumber(game::get(t, object, name));
    }
    static std::string textOf(Toplevel* t, Atom value)
    {
        const StringUtf8Copy text(t->core()->atomToString(value));
        return text.c_str();
    }
    static Atom moduleOf(Toplevel* t, Atom userData) { return game::get(t, userData, "gameObj"); }
    // The names of an object's dynamic properties, in enumeration order.
    static std::vector<std::string> keysOf(Toplevel* t, Atom object)
    {
        std::vector<std::string> keys;
        ScriptObject* o = game::objectOf(object);
        for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
            keys.push_back(textOf(t, o->nextName(i)));
        return keys;
    }
    bool logged(const std::string& text) const
    {
        for (const std::string& line : traceLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Where slot n's file lies: the store's folder of eight characters, then
    // the movie's own path; empty before the slot was written.
    std::string slotFile(int slot) const
    {
        const std::string name = "zumpasdollopiatogo" + std::to_string(slot) + ".sol";
        const std::string store = m_dir + "/Documents/#SharedObjects";
        if (!std::filesystem::exists(store))
            return std::string();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(store))
            if (entry.path().filename() == name)
                return entry.path().string();
        return std::string();
    }

    std::string m_dir;
    std::unique_ptr<HostSession> m_session;
    ScriptObject* m_main = nullptr;
};

} // namespace savetest
