// game/stations/tests/BuildFixture.h: the build station over a day's
// objects made as the game module makes them, with plated orders of the
// regular dough laid by hand (the bake station's finish button stands in
// for by addToWaitingQueue).
#pragma once

#include "game/stations/tests/StationsFixture.h"

#include <set>
#include <string>
#include <vector>

namespace tvmplus::gametest {

class BuildTest : public StationsTest {
protected:
    using StationsTest::StationsTest;
    // Every ice cream of the month unlocked but the locked ones, or only the
    // first `owned` of them (the catalogue's order).
    void ownIceCreams(int owned = -1)
    {
        const Atom user = get(module(), "userData");
        const Atom flavours = call(game::definition(m_t, "verodIred.data.FoodData"), "getIceCream",
            { call(user, "getMonth", { num(-1) }), call(user, "isNewYear", { num(-1) }) });
        const Atom indexes = get(user, "toppingIndexes");
        const Atom unlocked = get(user, "toppingsUnlocked");
        const std::vector<std::string> all = textsOf(flavours);
        for (size_t i = 0; i < all.size() && (owned < 0 || int(i) < owned); ++i) {
            call(indexes, "push", { text(all[i].c_str()) });
            call(unlocked, "push", { num(1) });
        }
        m_flavours = all;
    }
    // The day's objects and the build station, laid out for a width.
    Atom openBuild(int owned = -1, double width = 480)
    {
        openDay({}, width);
        ownIceCreams(owned);
        const Atom m = module();
        const Atom screen = game::construct(m_t, "verodIred.screens.BuildScreen", { m });
        put(m, "buildScreen", screen);
        return screen;
    }
    // A plate of that many regular chocolate-chip cookies, each with the
    // clip the bake station gives it before it can reach a plate (the order
    // draws the plate's picture for the toppings from those clips, and a
    // clip shows its mix from the library).
    Atom plate(int cookies)
    {
        const Atom m = module();
        const Atom order = game::construct(m_t, "verodIred.models.FoodOrder", { m });
        for (int i = 0; i < cookies; ++i) {
            const Atom cookie = game::construct(m_t, "verodIred.models.Cookie",
                { m, food("DOUGH_REGULAR"), food("MIXABLE_CHOCOLATECHIPS"), num(100), num(1500) });
            call(cookie, "setupCookie");
            call(order, "addCookie", { cookie, num(i), num(0) });
        }
        return order;
    }
    // The station shown (its slide done) with a plate of that many cookies
    // on the counter.
    Atom served(Atom screen, int cookies)
    {
        call(screen, "addToWaitingQueue", { plate(cookies) });
        call(screen, "activateScreen", { num(1) });
        put(screen, "isActivating", kFalseAtom);
        put(get(screen, "clip"), "x", num(0));
        return get(screen, "currentOrder");
    }
    // The first bin's flavour chosen and brought down: the station in darid
    // mode with its scooper at the top of the circle.
    Atom readyToScoop(Atom screen)
    {
        call(screen, "selectNearestIceCream", { num(72), num(50) });
        for (int i = 0; i < 40 && textOf(get(screen, "mode")) != "darid"; ++i)
            call(screen, "updateScreen");
        const Atom scooper = get(screen, "scooper");
        frames(scooper, "updateScooper", 20);
        return scooper;
    }
    // The row-local x of the centre of the bin showing a flavour.
    double binCentreOf(Atom screen, const std::string& flavour)
    {
        const std::vector<std::string> types = textsOf(get(screen, "iceCreamTypes"));
        const Atom indexes = get(screen, "iceCreamBinIndexes");
        for (uint32_t i = 0; i < 6; ++i) {
            const double k = numberOf(element(indexes, i));
            if (k >= 0 && k < types.size() && types[size_t(k)] == flavour)
                return numberOf(element(get(screen, "iceCreamBins"), i), "x") + 72;
        }
        return -1000;
    }
    // A touch or mouse event as the station reads it: a stage point.
    Atom touchAt(double stageX, double stageY, double id = 0)
    {
        const Atom e = game::construct(m_t, "Object");
        put(e, "stageX", num(stageX));
        put(e, "stageY", num(stageY));
        put(e, "touchPointID", num(id));
        return e;
    }
    // The event of a touch at a point of a display object.
    Atom touchOn(Atom object, double x, double y, double id = 0)
    {
        const Atom point
            = call(object, "localToGlobal", { game::construct(m_t, "vexa.geom.Point", { num(x), num(y) }) });
        return touchAt(numberOf(point, "x"), numberOf(point, "y"), id);
    }
    std::vector<std::string> m_flavours;
};

} // namespace tvmplus::gametest
