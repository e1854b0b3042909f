// game/stations/tests/ToppingFixture.h: the build station in topping mode,
// its fields and clips set as its core sets them, an order on its counter
// (cookies, darids and the clips they sit in) and the topping catalogue's
// records, for the topping members' tests.
#pragma once

#include "game/orders/OrderParts.h"
#include "game/stations/StationParts.h"
#include "game/stations/tests/StationsFixture.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/tests/NativeFunction.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/VTable.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tvmplus::gametest {

class ToppingTest : public StationsTest {
protected:
    using StationsTest::StationsTest;
    void TearDown() override
    {
        tvmplus::array_test::NativeFunction::bodies().clear();
        StationsTest::TearDown();
    }
    // An instance of a game class whose constructor another folder writes:
    // its declared fields at their initial values, set further by the test.
    Atom bare(const char* cls)
    {
        ScriptObject* object = ClassClosure::fromAtom(game::definition(m_t, cls))->newPlainInstance();
        const_cast<Traits*>(object->vtable()->traits())->storeSlotInitialValues(object, m_t);
        return object->toAtom();
    }
    Atom function(std::function<Atom(const std::vector<Atom>&)> body)
    {
        const Atom like = get(get(game::definition(m_t, "Array"), "prototype"), "join");
        return array_test::NativeFunction::create(static_cast<FunctionObject*>(game::objectOf(like)),
            [body](Atom, const std::vector<Atom>& args) { return body(args); })
            ->toAtom();
    }
    bool traced(const std::string& line)
    {
        for (const std::string& each : tracedLines())
            if (each.find(line) != std::string::npos)
                return true;
        return false;
    }

    // A topping record as the catalogue makes one.
    Atom record(const char* type, double capacity = 5, double dropRate = 1, bool sauce = false,
        std::vector<double> colours = {}, bool multicolour = false, const char* piece = "topping_sauce_chunk")
    {
        const Atom list = colours.empty() ? kNullAtom : game::numbers(m_t, colours)->toAtom();
        return game::construct(m_t, "verodIred.data.ToppingItem",
            { text(type), text(piece), num(0), num(capacity), num(10), num(7), num(5), num(dropRate), num(12),
                game::stations::boolAtom(sauce), list, num(colours.empty() ? 0 : 0x331100), num(0), num(360),
                kFalseAtom, num(5), num(5), kTrueAtom, kFalseAtom, game::stations::boolAtom(multicolour) });
    }
    // The catalogue answers with the records the test gave.
    void catalogue(std::map<std::string, Atom> records)
    {
        const Atom data = game::construct(m_t, "Object");
        put(data, "getToppingItemData", function([this, records](const std::vector<Atom>& args) {
            const auto found = records.find(textOf(args.at(0)));
            return found == records.end() ? kNullAtom : found->second;
        }));
        gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(module())))
            .setToppingData(game::objectOf(data));
    }

    // The station as its core leaves it in topping mode: its clip with the
    // bin holder and the scooper's holder, the order's dragger and bounds.
    // The day's display is there too, as it always is while an order is
    // made: the order asks it which hint is showing as pieces land.
    Atom openStation(bool training = false)
    {
        const Atom m = module();
        put(m, "OFFSCREEN_LEFT", num(0));
        put(m, "OFFSCREEN_RIGHT", num(640));
        put(m, "training", game::stations::boolAtom(training));
        put(m, "hud", game::construct(m_t, "verodIred.screens.GameHUD", { m }));
        const Atom screen = bare("verodIred.screens.BuildScreen");
        put(screen, "gameObj", m);
        const Atom clip = newClip();
        addNamed(clip, "binholder");
        addNamed(clip, "holder");
        put(screen, "clip", clip);
        put(screen, "mode", text("topping"));
        put(screen, "orderDragger", game::construct(m_t, "vexa.display.Sprite"));
        put(screen, "dragRect",
            game::construct(m_t, "vexa.geom.Rectangle", { num(0), num(202), num(232), num(0) }));
        put(m, "buildScreen", screen);
        return screen;
    }

    // An order on the counter at its topping place: cookie clips at the xs
    // given (each of that dough frame), darids at the xs given (each at that
    // percent), in the order's topping holder.
    Atom openOrder(Atom screen, std::vector<double> cookieXs, double doughFrame = 11,
        std::vector<double> daridXs = {}, double percent = 100)
    {
        const Atom order = bare("verodIred.models.FoodOrder");
        put(order, "gameObj", module());
        const Atom clip = newClip();
        put(clip, "x", num(121));
        put(clip, "y", num(202));
        put(clip, "scaleX", num(0.78));
        put(clip, "scaleY", num(0.78));
        put(order, "clip", clip);
        const Atom holder = addNamed(clip, "toppingholder");
        put(order, "toppingHolder", holder);
        put(order, "placeableHolder", addNamed(clip, "placeableholder"));
        const Atom cookies = game::newVectorOf(m_t, "verodIred.models.Cookie");
        for (const double x : cookieXs) {
            const Atom cookie = game::construct(m_t, "verodIred.models.Cookie",
                { module(), text("cookie_regular"), text("none"), num(100), num(1500) });
            const Atom cookieClip = newClip();
            put(cookieClip, "x", num(x));
            put(cookieClip, "y", num(40));
            call(holder, "addChild", { cookieClip });
            put(cookie, "clip", cookieClip);
            put(cookie, "doughFrame", num(doughFrame));
            call(cookies, "push", { cookie });
        }
        put(order, "cookies", cookies);
        const Atom scoops = game::newVectorOf(m_t, "verodIred.models.IceCream");
        for (const double x : daridXs) {
            const Atom darid = bare("verodIred.models.IceCream");
            const Atom daridClip = newClip();
            put(daridClip, "x", num(x));
            put(daridClip, "y", num(0));
            put(darid, "clip", daridClip);
            put(darid, "percentScore", num(percent));
            call(scoops, "push", { darid });
        }
        put(order, "scoops", scoops);
        put(order, "placeables", game::newVectorOf(m_t, "verodIred.models.PlaceableTopping"));
        put(screen, "currentOrder", order);
        return order;
    }
    // The order's topping system, made as the order makes it for toppings.
    Atom toppings(Atom order)
    {
        const Atom topping = game::construct(
            m_t, "verodIred.models.SundaeTopping", { module(), order, get(order, "toppingHolder") });
        put(order, "topping", topping);
        return topping;
    }
    double cellOf(Atom list, uint32_t i) { return numberOf(game::elementAt(m_t, list, i)); }
    Atom at(Atom list, uint32_t i) { return game::elementAt(m_t, list, i); }
    double length(Atom list) { return numberOf(list, "length"); }
};

} // namespace tvmplus::gametest
