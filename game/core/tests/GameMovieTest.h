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
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // main program, or each writes its slot anew from a new slot, or what
    // they change is put back below) shares one: the first test starts it,
    // the suite's end closes it. A start takes some two thirds of a second
    // under the sanitizers. Each later test finds the module's fields, the
    // save data's fields and the module's children as the start left them:
    // a stand-in an earlier test put there (whose calls that test's end
    // forgot) is gone.
    enum class GameStart { kEachTest, kOncePerSuite };
    explicit GameMovieTest(GameStart start = GameStart::kEachTest)
        : m_shared(start == GameStart::kOncePerSuite)
        , m_session(session(m_shared, m_own))
    {
    }
    static void TearDownTestSuite()
    {
        startState().reset();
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
            ASSERT_EQ(inMovie([&] { startState()->restore(m_t); }), "");
            return;
        }
        ASSERT_TRUE(m_session.open(VH_GAME_MOVIE, nullptr)) << m_session.error();
        for (int i = 0; i < 2; ++i)
            m_session.runFrame();
        SObject* root = m_session.player()->mainDisplayList()->top()->firstChild();
        ASSERT_NE(root, nullptr);
        m_main = root->scriptObject();
        ASSERT_NE(m_main, nullptr);
        if (m_shared) {
            sharedMain() = m_main;
            ASSERT_EQ(inMovie([&] { startState() = std::make_unique<StartState>(m_t, m_main); }), "");
        }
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
    // The shared game's state as its start left it. The values are held
    // where the collector looks (a test's stand-in may be all that refers
    // to the module's own object meanwhile).
    class StartState {
    public:
        StartState(Toplevel* t, ScriptObject* main)
        {
            m_module = game::objectOf(game::get(t, main->toAtom(), "gameModule"));
            const Atom user = game::get(t, m_module->toAtom(), "userData");
            m_user = atomIsNullOrUndefined(user) ? nullptr : game::objectOf(user);
            m_held.push_back(m_module->toAtom());
            m_held.push_back(user);
            m_moduleSlots = keepSlots(m_module);
            if (m_user)
                m_userSlots = keepSlots(m_user);
            const Atom module = m_module->toAtom();
            const int children = int(t->core()->atomToNumber(game::get(t, module, "numChildren")));
            m_childrenAt = m_held.size();
            for (int i = 0; i < children; ++i)
                m_held.push_back(game::call(t, module, "getChildAt", { game::number(t, i) }));
            m_root = std::make_unique<VHgc::GCStackMemoryRoot>(
                t->core()->gc(), m_held.data(), m_held.size() * sizeof(Atom));
        }
        void restore(Toplevel* t)
        {
            putSlots(m_module, m_moduleSlots);
            if (m_user)
                putSlots(m_user, m_userSlots);
            const Atom module = m_module->toAtom();
            const auto first = m_held.begin() + std::ptrdiff_t(m_childrenAt);
            for (int i = int(t->core()->atomToNumber(game::get(t, module, "numChildren"))) - 1; i >= 0; --i) {
                const Atom child = game::call(t, module, "getChildAt", { game::number(t, i) });
                if (std::find(first, m_held.end(), child) == m_held.end())
                    game::call(t, module, "removeChild", { child });
            }
        }

    private:
        // The object's slots, kept from index [first, first + count) of m_held.
        struct Slots {
            size_t first = 0, count = 0;
        };
        Slots keepSlots(ScriptObject* object)
        {
            const Slots kept { m_held.size(), object->mutableTraits()->getTraitsBindings()->slotCount() };
            for (uint32_t i = 0; i < kept.count; ++i)
                m_held.push_back(object->getSlotAtom(i));
            return kept;
        }
        void putSlots(ScriptObject* object, Slots kept)
        {
            for (uint32_t i = 0; i < kept.count; ++i)
                if (object->getSlotAtom(i) != m_held[kept.first + i])
                    object->coerceAndSetSlot(i, m_held[kept.first + i]);
        }

        ScriptObject* m_module = nullptr;
        ScriptObject* m_user = nullptr;
        std::vector<Atom> m_held;
        Slots m_moduleSlots, m_userSlots;
        size_t m_childrenAt = 0;
        std::unique_ptr<VHgc::GCStackMemoryRoot> m_root;
    };
    static std::unique_ptr<StartState>& startState()
    {
        static std::unique_ptr<StartState> state;
        return state;
    }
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
