// game/core/tests/GameMovieTest.h: the game's movie played through the host as
// the main program plays it, its root's script object at hand, and the trace
// lines the game writes kept; what the game folders' tests build on.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/TraceSink.h"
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
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tvmplus::gametest {

// The lines the game traced since the test began.
inline std::vector<std::string>& tracedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// A run of the game over a data folder of its own (a slot's files), to its
// module: work(toplevel, module) runs in the movie's code context as an
// event's listener runs. The error a script raised, the session's error, or
// "" when none.
template <class Work> std::string inGameOver(const std::string& data, Work work)
{
    HostSession session(data);
    installCompiledBlockTable(programBlocks());
    std::string error;
    if (!session.open(VH_GAME_MOVIE, nullptr)) {
        error = session.error();
    } else {
        for (int i = 0; i < 2; ++i)
            session.runFrame();
        SObject* root = session.player()->mainDisplayList()->top()->firstChild();
        ScriptObject* main = root ? root->scriptObject() : nullptr;
        if (!main)
            error = "no root";
        else
            enterPlayer(session.player(), [&] {
                Toplevel* t = main->toplevel();
                CodeContextFrameGuard context(t->core(), static_cast<PlayerToplevel*>(t)->codeContext());
                try {
                    work(t, game::get(t, main->toAtom(), "gameModule"));
                } catch (const ScriptException& e) {
                    const StringUtf8Copy text(t->core()->atomToString(e.atom()));
                    error = text.c_str();
                }
            });
    }
    installCompiledBlockTable(nullptr);
    return error;
}

class GameMovieTest : public ::testing::Test {
protected:
    // A suite whose tests need no fresh game (they read one run of the
    // main program, or each writes its slot anew from a new slot) shares
    // one: the first test starts it, the suite's end closes it. A start
    // takes some two thirds of a second under the sanitizers.
    enum class GameStart { kEachTest, kOncePerSuite };
    explicit GameMovieTest(GameStart start = GameStart::kEachTest)
        : m_shared(start == GameStart::kOncePerSuite)
        , m_session(session(m_shared, m_own))
    {
    }
    static void TearDownTestSuite()
    {
        sharedSession().reset();
        sharedMain() = nullptr;
    }
    void SetUp() override
    {
        installCompiledBlockTable(programBlocks());
        game::setTraceSink([](std::string_view line) { tracedLines().emplace_back(line); });
        tracedLines().clear();
        if (m_shared && sharedMain()) {
            m_main = sharedMain();
            return;
        }
        ASSERT_TRUE(m_session.open(VH_GAME_MOVIE, nullptr)) << m_session.error();
        for (int i = 0; i < 2; ++i)
            m_session.runFrame();
        SObject* root = m_session.player()->mainDisplayList()->top()->firstChild();
        ASSERT_NE(root, nullptr);
        m_main = root->scriptObject();
        ASSERT_NE(m_main, nullptr);
        if (m_shared)
            sharedMain() = m_main;
    }
    void TearDown() override
    {
        game::setTraceSink(nullptr);
        installCompiledBlockTable(nullptr);
    }

    // Runs work in the movie's code context, as an event's listener runs,
    // with m_t set; a script error it raises comes back as its text ("" when
    // none).
    template <class Work> std::string inMovie(Work work)
    {
        std::string error;
        enterPlayer(m_session.player(), [&] {
            m_t = m_main->toplevel();
            CodeContextFrameGuard context(m_t->core(), static_cast<PlayerToplevel*>(m_t)->codeContext());
            try {
                work();
            } catch (const ScriptException& e) {
                const StringUtf8Copy text(m_t->core()->atomToString(e.atom()));
                error = text.c_str();
            }
        });
        return error;
    }

    // The game module's field (its catalogues).
    Atom moduleField(const char* name)
    {
        return game::get(m_t, game::get(m_t, m_main->toAtom(), "gameModule"), name);
    }

private:
    static std::unique_ptr<HostSession>& sharedSession()
    {
        static std::unique_ptr<HostSession> session;
        return session;
    }
    static ScriptObject*& sharedMain()
    {
        static ScriptObject* main = nullptr;
        return main;
    }
    // A session resets what the process keeps for the one before it: a
    // test's own game never starts beside a suite's shared one.
    static HostSession& session(bool shared, std::unique_ptr<HostSession>& own)
    {
        if (shared) {
            if (!sharedSession())
                sharedSession() = std::make_unique<HostSession>();
            return *sharedSession();
        }
        TearDownTestSuite();
        own = std::make_unique<HostSession>();
        return *own;
    }

    const bool m_shared;
    std::unique_ptr<HostSession> m_own;

protected:
    HostSession& m_session;
    ScriptObject* m_main = nullptr;
    Toplevel* m_t = nullptr;
};

} // namespace tvmplus::gametest
