// game/catalog/tests/ClothingFixture.h: the clothing catalogue as script
// reads it, in the game's movie played through the host; what the clothing
// tests share.
#pragma once

#include "game/core/tests/GameMovieTest.h"

#include <string>

namespace clothingtests {

using namespace tvmplus;

class ClothingMovieTest : public gametest::GameMovieTest {
protected:
    using gametest::GameMovieTest::GameMovieTest;
    // Runs work with the toplevel and the module's clothing catalogue; a
    // script error it raises comes back as its text ("" when none).
    template <class Work> std::string inGame(Work work)
    {
        return inMovie([&] {
            m_clothing = moduleField("clothingData");
            work();
        });
    }

    Atom text(const std::string& value) { return game::textAtom(m_t, value); }
    Atom num(double value) { return game::number(m_t, value); }
    Atom get(Atom object, const std::string& name) { return game::get(m_t, object, name); }
    double numberOf(Atom value) { return m_t->core()->atomToNumber(value); }
    double numberOf(Atom object, const std::string& name) { return numberOf(get(object, name)); }
    std::string textOf(Atom value)
    {
        if (atomIsNullOrUndefined(value))
            return "(null)";
        const StringUtf8Copy copy(m_t->core()->atomToString(value));
        return copy.c_str();
    }
    Atom ask(const char* method, std::initializer_list<Atom> args)
    {
        return game::call(m_t, m_clothing, method, args);
    }

    Atom m_clothing = kUndefinedAtom;
};

} // namespace clothingtests
