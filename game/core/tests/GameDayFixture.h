// game/core/tests/GameDayFixture.h: a working day's core in the game's movie,
// as the day's tests reach it: the game module, its fields and calls by name,
// and native stand-ins for the day's other objects, cleared after each test.
#pragma once

#include "game/core/tests/GameMovieTest.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/tests/NativeFunction.h"

namespace tvmplus::gametest {

class GameDayFixture : public GameMovieTest {
protected:
    using GameMovieTest::GameMovieTest;
    void TearDown() override
    {
        tvmplus::array_test::NativeFunction::bodies().clear();
        GameMovieTest::TearDown();
    }

    tvmplus::Atom module() { return tvmplus::game::get(m_t, m_main->toAtom(), "gameModule"); }
    tvmplus::MovieClipObject* moduleClip()
    {
        return static_cast<tvmplus::MovieClipObject*>(tvmplus::game::objectOf(module()));
    }
    tvmplus::Atom get(tvmplus::Atom object, const char* name)
    {
        return tvmplus::game::get(m_t, object, name);
    }
    void put(tvmplus::Atom object, const char* name, tvmplus::Atom value)
    {
        tvmplus::game::set(m_t, object, name, value);
    }
    tvmplus::Atom call(tvmplus::Atom object, const char* name, std::initializer_list<tvmplus::Atom> args = {})
    {
        return tvmplus::game::call(m_t, object, name, args);
    }
    tvmplus::Atom num(double value) { return tvmplus::game::number(m_t, value); }
    tvmplus::Atom text(const char* value) { return tvmplus::game::textAtom(m_t, value); }
    double numberOf(tvmplus::Atom object, const char* name)
    {
        return m_t->core()->atomToNumber(get(object, name));
    }
};

} // namespace tvmplus::gametest
