// game/stations/tests/StationsFixture.h: the dough station over a day's
// objects made as the game module makes them, in the game's movie played
// through the host as the main program plays it.
#pragma once

#include "game/orders/tests/OrdersFixture.h"
#include "player/core/vm/PackageFunctions.h"
#include "runtime/builtins/classes/ArrayObject.h"

#include <set>
#include <string>
#include <vector>

namespace tvmplus::gametest {

class StationsTest : public OrdersTest {
protected:
    using OrdersTest::OrdersTest;
    // The save record owns every dough and every mixable of the month but
    // the locked ones (their values).
    void unlockAllBut(const std::set<std::string>& locked = {})
    {
        const Atom foodData = game::definition(m_t, "verodIred.data.FoodData");
        const Atom user = get(module(), "userData");
        const Atom indexes = game::construct(m_t, "Array");
        std::vector<double> ones;
        for (const Atom list : { call(foodData, "getDoughs"),
                 call(foodData, "getMixables", { call(user, "getMonth"), call(user, "isNewYear") }) })
            for (const std::string& value : textsOf(list))
                if (!locked.count(value)) {
                    call(indexes, "push", { text(value.c_str()) });
                    ones.push_back(1);
                }
        put(user, "toppingIndexes", indexes);
        put(user, "toppingsUnlocked", game::numbers(m_t, ones)->toAtom());
    }
    // The day's objects the dough station asks, and the station itself, laid
    // out for a visible width (the narrow layout by default).
    Atom openDay(const std::set<std::string>& locked = {}, double width = 480)
    {
        unlockAllBut(locked);
        const Atom m = module();
        put(m, "OFFSCREEN_LEFT", num(0));
        put(m, "OFFSCREEN_RIGHT", num(width));
        put(m, "hud", game::construct(m_t, "verodIred.screens.GameHUD", { m }));
        put(m, "controls", game::construct(m_t, "verodIred.events.GameControls", { m }));
        put(m, "ticketManager", game::construct(m_t, "verodIred.managers.TicketManager", { m }));
        put(m, "bakeScreen", game::construct(m_t, "verodIred.screens.BakeScreen", { m }));
        const Atom screen = game::construct(m_t, "verodIred.screens.DoughScreen", { m });
        put(m, "doughScreen", screen);
        return screen;
    }
    Atom food(const char* constant)
    {
        return get(game::definition(m_t, "verodIred.data.FoodData"), constant);
    }
    Atom element(Atom list, uint32_t i) { return get(list, std::to_string(i)); }
    Atom child(Atom screen, const char* name) { return get(get(screen, "clip"), name); }
    void frames(Atom object, const char* method, int count, std::initializer_list<Atom> args = {})
    {
        for (int i = 0; i < count; ++i)
            call(object, method, args);
    }
    // The bin of a dough on the station.
    Atom binOf(Atom screen, const char* constant)
    {
        const std::vector<std::string> types = textsOf(get(screen, "doughTypes"));
        const std::string wanted = textOf(food(constant));
        for (uint32_t i = 0; i < types.size(); ++i)
            if (types[i] == wanted)
                return element(get(screen, "doughBins"), i);
        return kNullAtom;
    }
    double now() { return PackageFunctions::getTimer(m_t); }
    static bool isNull(Atom value) { return atomIsNullOrUndefined(value); }
};

} // namespace tvmplus::gametest
