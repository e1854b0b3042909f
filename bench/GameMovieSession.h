// bench/GameMovieSession.h: the game's movie played through the host as the
// main program plays it, for the benchmarks that time the game's own code;
// work runs in the movie's code context, as an event's listener runs.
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
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <cstdlib>
#include <string>

namespace tvmplus::bench {

class GameMovieSession {
public:
    GameMovieSession() { open(); }
    // Documents and saves under folder.
    explicit GameMovieSession(const std::string& folder)
        : m_session(folder)
    {
        open();
    }
    ~GameMovieSession() { installCompiledBlockTable(nullptr); }
    GameMovieSession(const GameMovieSession&) = delete;
    GameMovieSession& operator=(const GameMovieSession&) = delete;

    // The one session of a benchmark program, made on first use; a movie
    // that does not open ends the program (nothing could be timed).
    template <class Session> static Session& shared()
    {
        static Session session;
        if (!session.ready())
            std::abort();
        return session;
    }

    bool ready() const { return m_main != nullptr; }
    ScriptObject* root() const { return m_main; }

    template <class Work> void run(Work work)
    {
        enterPlayer(m_session.player(), [&] {
            Toplevel* t = m_main->toplevel();
            CodeContextFrameGuard context(t->core(), static_cast<PlayerToplevel*>(t)->codeContext());
            work(t);
        });
    }
    // One frame of the host, rendered as the main program renders it.
    void runFrame() { m_session.runFrame(); }
    // The game module, or one of its fields (its catalogues, its record).
    Atom module(Toplevel* t) const { return game::get(t, m_main->toAtom(), "gameModule"); }
    Atom module(Toplevel* t, const char* field) const { return game::get(t, module(t), field); }
    // The title screen the movie opens on is gone in the game long before
    // any screen a benchmark times: the player leaves it for the save slots,
    // and the days and their menus follow. Left standing under the timed
    // screen, its animated art would mark the stage beneath it every frame.
    void leaveTitleScreen()
    {
        run([&](Toplevel* t) { game::call(t, module(t), "removeSplashScreen"); });
    }

private:
    void open()
    {
        installCompiledBlockTable(programBlocks());
        if (!m_session.open(VH_GAME_MOVIE, nullptr))
            return;
        for (int i = 0; i < 2; ++i)
            m_session.runFrame();
        SObject* root = m_session.player()->mainDisplayList()->top()->firstChild();
        m_main = root ? root->scriptObject() : nullptr;
    }

    HostSession m_session;
    ScriptObject* m_main = nullptr;
};

} // namespace tvmplus::bench
