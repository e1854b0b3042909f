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
    using GameMovieTest::GameMovieTest;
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
    Atom newClip() { return game::construct(m_t, "vexa.display.MovieClip"); }
    // A named child clip, reachable by name as a placed child is.
    Atom addNamed(Atom parent, const char* name)
    {
        const Atom child = newClip();
        call(parent, "addChild", { child });
        put(parent, name, child);
        return child;
    }
    // The day's objects the ticket rail and its tickets reach: the display
    // (over a stand-in of its clip's parts: the side tray, the zoom holder,
    // the top panel with its tab row and arrow, the station buttons) and the
    // rail; returns the rail. No customer manager yet: each customer orders
    // as outside a day, without the day's specials.
    Atom openRail()
    {
        const Atom m = module();
        const Atom hud = game::construct(m_t, "verodIred.screens.GameHUD", { m });
        put(m, "hud", hud);
        const Atom clip = newClip();
        for (const char* name : { "sidetray", "zoomholder", "station_left_btn", "station_right_btn" })
            addNamed(clip, name);
        const Atom panel = addNamed(clip, "toppanel");
        put(panel, "y", num(-30));
        addNamed(addNamed(panel, "inside"), "hilitearrow");
        put(hud, "clip", clip);
        put(m, "customerManager", kNullAtom);
        const Atom rail = game::construct(m_t, "verodIred.managers.TicketManager", { m });
        put(m, "ticketManager", rail);
        return rail;
    }
    void addCustomerManager()
    {
        put(module(), "customerManager",
            game::construct(m_t, "verodIred.managers.CustomerManager", { module() }));
    }
    Atom hudChild(const char* name) { return get(get(get(module(), "hud"), "clip"), name); }
    Atom newArray(std::initializer_list<Atom> items)
    {
        const Atom array = game::construct(m_t, "Array");
        for (const Atom item : items)
            call(array, "push", { item });
        return array;
    }
    int logged(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : tracedLines())
            count += line.find(text) != std::string::npos;
        return count;
    }
};

} // namespace tvmplus::gametest
