// game/orders/tests/OrdersFixture.h: the orders folder's classes as script
// reaches them, in the game's movie played through the host as the main
// program plays it; what the orders tests share.
#pragma once

#include "game/core/tests/GameMovieTest.h"

#include <string>
#include <vector>

namespace tvmplus::gametest {

class OrdersTest : public GameMovieTest {
protected:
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
    std::string textOf(Atom value)
    {
        const StringUtf8Copy copy(m_t->core()->atomToString(value));
        return copy.c_str();
    }
    // A script Array's elements as texts.
    std::vector<std::string> textsOf(Atom list)
    {
        std::vector<std::string> out;
        const uint32_t length = uint32_t(numberOf(list, "length"));
        for (uint32_t i = 0; i < length; ++i)
            out.push_back(textOf(get(list, std::to_string(i))));
        return out;
    }
    Atom module() { return game::get(m_t, m_main->toAtom(), "gameModule"); }
    int logged(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : tracedLines())
            count += line.find(text) != std::string::npos;
        return count;
    }
};

} // namespace tvmplus::gametest
