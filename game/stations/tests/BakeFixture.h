// game/stations/tests/BakeFixture.h: the bake station over a day's objects
// made as the game module makes them (the least build station takes its
// plates), with cookies put in its queue, oven and plates, drags stood in
// for by a press, a move of the clip and a release, and a recorder of the
// effects and badge tags the station raises.
#pragma once

#include "game/stations/tests/StationsFixture.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/tests/NativeFunction.h"

#include <functional>
#include <string>
#include <vector>

namespace tvmplus::gametest {

class BakeTest : public StationsTest {
protected:
    using StationsTest::StationsTest;
    void TearDown() override
    {
        tvmplus::array_test::NativeFunction::bodies().clear();
        StationsTest::TearDown();
    }
    Atom function(std::function<Atom(const std::vector<Atom>&)> body)
    {
        const Atom like = get(get(game::definition(m_t, "Array"), "prototype"), "join");
        return tvmplus::array_test::NativeFunction::create(static_cast<FunctionObject*>(game::objectOf(like)),
            [body](Atom, const std::vector<Atom>& args) { return body(args); })
            ->toAtom();
    }
    gamelib::GameModuleSlotsAccess<> slots()
    {
        return gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(module())));
    }
    // The day with its bake station on screen at rest, day 1 without the
    // tutorial, two plates ready for cookies.
    Atom openBake(bool multiTouch = false)
    {
        const Atom m = module();
        put(m, "isMultiTouch", multiTouch ? kTrueAtom : kFalseAtom);
        openDay();
        put(m, "training", kFalseAtom);
        put(get(m, "userData"), "currentDay", num(1));
        const Atom build = game::construct(m_t, "verodIred.screens.BuildScreen", { m });
        slots().setBuildScreen(game::objectOf(build));
        const Atom badges = game::construct(m_t, "Object");
        put(badges, "recordTagged", function([this](const std::vector<Atom>& args) {
            m_tags.push_back(textOf(args[0]));
            return kUndefinedAtom;
        }));
        slots().setChallengeManager(game::objectOf(badges));
        const Atom bake = get(m, "bakeScreen");
        put(bake, "isActive", kTrueAtom);
        put(get(m, "hud"), "currentStation", text("bake"));
        call(bake, "checkPlates");
        frames(bake, "updateScreen", 8);
        return bake;
    }
    // The effects heard from here on (the cookie's drops and falls); the
    // channels the station keeps need the real sound manager.
    void recordEffects()
    {
        const Atom sound = game::construct(m_t, "vexa.display.MovieClip");
        put(sound, "isMute", kFalseAtom);
        put(sound, "playSound", function([this](const std::vector<Atom>& args) {
            m_effects.push_back(textOf(args[0]));
            return kNullAtom;
        }));
        put(sound, "switchMusic", function([](const std::vector<Atom>&) { return kUndefinedAtom; }));
        slots().setSoundManager(static_cast<EventDispatcherObject*>(game::objectOf(sound)));
    }
    void own(const char* bonus)
    {
        call(get(get(module(), "userData"), "bonusUpgrades"), "push", { text(bonus) });
    }
    Atom cookie(double cookTime = 0, double percent = 100)
    {
        return game::construct(m_t, "verodIred.models.Cookie",
            { module(), food("DOUGH_REGULAR"), food("MIXABLE_CHOCOLATECHIPS"), num(percent), num(cookTime) });
    }
    Atom queued(Atom bake, double cookTime = 0)
    {
        const Atom c = cookie(cookTime);
        call(bake, "addToWaitingCookies", { c });
        call(bake, "updateWaitingQueue");
        return c;
    }
    // A cookie that has landed in its oven spot.
    Atom inOven(Atom bake, double spot, double cookTime = 0)
    {
        const Atom c = queued(bake, cookTime);
        call(c, "moveToOven", { num(spot) });
        settle(bake, c);
        return c;
    }
    // Frames until the cookie stops flying.
    void settle(Atom bake, Atom c)
    {
        for (int i = 0; i < 40 && get(c, "isReturning") == kTrueAtom; ++i)
            call(bake, "updateScreen");
    }
    Atom onPlate(Atom bake, double place, double cookTime = 1500)
    {
        const Atom c = inOven(bake, 0, cookTime);
        call(bake, "addCookieToPlate", { c, num(place), num(0) });
        return c;
    }
    Atom plate(Atom bake, uint32_t place) { return element(get(bake, "plates"), place); }
    // A press, the clip moved to (x, y) in the holder and the release.
    void drag(Atom c, double x, double y, bool forcedAway = false)
    {
        call(c, "clickOnBakeScreen", { pointer(1) });
        put(get(c, "clip"), "x", num(x));
        put(get(c, "clip"), "y", num(y));
        if (forcedAway)
            call(get(module(), "bakeScreen"), "cancelAllDragging");
        else
            call(c, "releaseOnBakeScreen", { pointer(1), kFalseAtom });
    }
    Atom pointer(double touch)
    {
        const Atom e = game::construct(m_t, "Object");
        put(e, "touchPointID", num(touch));
        return e;
    }
    bool flag(Atom object, const char* name) { return get(object, name) == kTrueAtom; }
    int heard(const std::string& name) const
    {
        return int(std::count(m_effects.begin(), m_effects.end(), name));
    }

    std::vector<std::string> m_tags;
    std::vector<std::string> m_effects;
};

} // namespace tvmplus::gametest
