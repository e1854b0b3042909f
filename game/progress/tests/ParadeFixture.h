// game/progress/tests/ParadeFixture.h: the parade's screen over a new slot
// in the game's movie, and the slot the parade's award sets are read from:
// twelve gold-sealed customers outside the named groups and a gold closer.
#pragma once

#include "game/core/tests/DayEndFixture.h"

#include <string>
#include <vector>

namespace tvmplus::progresstest {

class ParadeFixture : public tvmplus::gametest::DayEndFixture {
protected:
    using tvmplus::gametest::DayEndFixture::DayEndFixture;
    Atom user() { return get(module(), "userData"); }
    Atom customers() { return get(module(), "customerData"); }
    void start()
    {
        newSlot();
        standSound();
    }
    double indexOf(const char* name)
    {
        return m_t->core()->atomToNumber(call(customers(), "getCustomerIndex", { text(name) }));
    }
    void serve(double who, double seal)
    {
        put(get(user(), "customerVisits"), std::to_string(int(who)).c_str(), num(1));
        put(get(user(), "customerSeals"), std::to_string(int(who)).c_str(), num(seal));
    }
    // Twelve gold customers outside the named groups, and a gold closer:
    // the named groups are read off a parade of everybody served.
    std::vector<double> twelveGoldAndACloser()
    {
        std::vector<double> gold;
        const double total = m_t->core()->atomToNumber(call(customers(), "getCustomerTotal"));
        for (double i = 1; i <= total; ++i)
            serve(i, 0);
        const Atom screen = open(true);
        for (double i = 1; i <= total; ++i)
            put(get(user(), "customerVisits"), std::to_string(int(i)).c_str(), num(0));
        for (double i = 1; i <= total && gold.size() < 12; ++i)
            if (call(screen, "alreadyInGroup", { num(i) }) == kFalseAtom) {
                serve(i, 3);
                gold.push_back(i);
            }
        call(screen, "destroy");
        serve(indexOf("Verudu"), 3);
        return gold;
    }
    Atom open(bool fromButton, Atom done = kNullAtom)
    {
        m_container = game::construct(m_t, "vexa.display.MovieClip");
        Atom params = kNullAtom;
        if (fromButton) {
            params = game::construct(m_t, "Object");
            put(params, "fromButton", kTrueAtom);
        }
        return game::construct(
            m_t, "verodIred.screens.ParadeScreen", { module(), m_container, params, done });
    }
    Atom cell(Atom list, int i) { return get(list, std::to_string(i).c_str()); }
    Atom m_container = kNullAtom;
};

} // namespace tvmplus::progresstest
