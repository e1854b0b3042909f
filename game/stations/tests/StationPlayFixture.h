// game/stations/tests/StationPlayFixture.h: what the stations' played runs
// share: the game's compiled bodies and its trace kept for each test, script
// calls by name in the movie a run's own session plays, and the stage pixel
// of a point of a display object.
#pragma once

#include "game/core/tests/GameMovieTest.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

namespace tvmplus::gametest {

class StationPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        installCompiledBlockTable(programBlocks());
        game::setTraceSink([](std::string_view line) { tracedLines().emplace_back(line); });
        tracedLines().clear();
    }
    void TearDown() override
    {
        game::setTraceSink(nullptr);
        installCompiledBlockTable(nullptr);
    }
    Atom text(const char* value) { return game::textAtom(m_t, value); }
    Atom num(double value) { return game::number(m_t, value); }
    Atom get(Atom object, const std::string& name) { return game::get(m_t, object, name); }
    void put(Atom object, const std::string& name, Atom value) { game::set(m_t, object, name, value); }
    Atom call(Atom object, const char* name, std::initializer_list<Atom> args = {})
    {
        return game::call(m_t, object, name, args);
    }
    double numberOf(Atom value) { return m_t->core()->atomToNumber(value); }
    double numberOf(Atom object, const std::string& name) { return numberOf(get(object, name)); }
    std::string textOf(Atom value) { return StringUtf8Copy(m_t->core()->atomToString(value)).c_str(); }
    Atom module() { return get(m_main->toAtom(), "gameModule"); }
    Atom food(const char* constant)
    {
        return get(game::definition(m_t, "verodIred.data.FoodData"), constant);
    }
    // How many traced lines hold the text.
    static int logged(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : tracedLines())
            count += line.find(text) != std::string::npos;
        return count;
    }

    // The game movie opened in a run's own session, painting what changed or
    // the whole stage, two frames in: its root object, or null with the
    // session's error.
    static ScriptObject* openGame(HostSession& session, bool whole, std::string& error)
    {
        session.setWholeRepaint(whole);
        if (!session.open(VH_GAME_MOVIE, nullptr)) {
            error = session.error();
            return nullptr;
        }
        for (int i = 0; i < 2; ++i)
            session.runFrame();
        return session.player()->mainDisplayList()->top()->firstChild()->scriptObject();
    }

    // The stage pixel of a point of a display object.
    std::pair<int, int> onStage(Atom object, double x, double y)
    {
        const Atom point
            = call(object, "localToGlobal", { game::construct(m_t, "vexa.geom.Point", { num(x), num(y) }) });
        return { int(std::lround(numberOf(point, "x"))), int(std::lround(numberOf(point, "y"))) };
    }

    // Work in the given session's movie, as a run's own session plays it.
    template <class Work> std::string inGame(HostSession& session, ScriptObject* root, Work work)
    {
        std::string error;
        enterPlayer(session.player(), [&] {
            m_main = root;
            m_t = root->toplevel();
            CodeContextFrameGuard context(m_t->core(), static_cast<PlayerToplevel*>(m_t)->codeContext());
            try {
                work();
            } catch (const ScriptException& e) {
                error = StringUtf8Copy(m_t->core()->atomToString(e.atom())).c_str();
            }
        });
        return error;
    }

    ScriptObject* m_main = nullptr;
    Toplevel* m_t = nullptr;
};

} // namespace tvmplus::gametest
