// game/customers/flow/Bonuses.cpp: the lobby furniture that customers in the
// order and wait lines can reach from their place, and the activity each
// standing customer then plays when the counter is shown (playing at an
// arcade machine, reading, drinking, chewing gum, dancing), or an idle pose.
#include "game/customers/flow/FlowParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;

namespace flow_bonuses {

using flow::Manager;

// The lobby columns a customer can reach by its place in the line; places
// past the table use its last row.
constexpr int kColumns0[] = { 1, 2, 3, 4, 5 };
constexpr int kColumns1[] = { 5, 6, 7, 8 };
constexpr int kColumns2[] = { 8, 9, 10 };
constexpr int kColumns3[] = { 11, 12, 13 };
constexpr int kColumns4[] = { 13, 14, 15 };
constexpr int kColumns5[] = { 16, 17, 18 };
constexpr int kColumnsFar[] = { 19, 20, 21, 22, 23 };
constexpr std::span<const int> kColumnsByPlace[]
    = { kColumns0, kColumns1, kColumns2, kColumns3, kColumns4, kColumns5, kColumnsFar };
constexpr int kWaitRows[] = { 0, 1 };
constexpr int kOrderRows[] = { 1 };

// Places from 6 on get no activity.
constexpr double kActivePlaces = 6;
constexpr double kArcadeX = 84;
constexpr double kArcadeY = -190;
constexpr double kLobbyScale = 0.66666666667;

// Idle poses: the plain ones twice as likely as each gadget; a huge
// customer or one holding something only the plain ones.
constexpr const char* kIdlePoses[] = { "stand1", "stand2", "stand3", "stand1", "stand2", "stand3",
    "standphone1", "standphone2", "standds1" };
constexpr size_t kPlainPoses = 3;

bool specialIs(Atom special, std::initializer_list<std::string_view> names)
{
    for (const std::string_view name : names)
        if (flow::isText(special, name))
            return true;
    return false;
}

// A variant 1 to k: floor(random × k) + 1, so that a draw of 0 is variant 1.
int variant(Toplevel* t, int k)
{
    return int(flow::randomIndex(t, size_t(k))) + 1;
}

Atom label(Toplevel* t, std::string_view text)
{
    return textAtom(t, text);
}

void play(Toplevel* t, Atom customer, const std::string& name)
{
    call(t, customer, gamelib::members::Customer::playAnimation, { label(t, name) });
}

// Traced at log level; the customer keeps what was started.
void tryTraced(BodyScope& s, std::initializer_list<Atom> message, auto&& work)
{
    if (s.tryCatch(work) != kUndefinedAtom)
        flow::trace(s.toplevel(), message);
}

void playActivity(BodyScope& s, Atom customer, Atom item, int n, int& dancers)
{
    Toplevel* t = s.toplevel();
    const Atom special = get(t, get(t, item, "data"), gamelib::members::FurniData::special);
    const Atom clip = get(t, customer, gamelib::members::Customer::clip);
    const std::string v = std::to_string(n);
    if (flow::isText(special, "arcade")) {
        play(t, customer, "playgame" + v);
        // A piece not drawn yet has no clip: the customer plays where it
        // stands, and the machine is taken all the same.
        const Atom machine = get(t, item, gamelib::members::any::clip);
        set(t, item, gamelib::members::FurnitureItem::isOccupied, kTrueAtom);
        if (atomIsNullOrUndefined(machine))
            return;
        call(t, machine, "addChild", { clip });
        set(t, clip, "scaleX", number(t, flow::fieldNumber(t, clip, "scaleX") / kLobbyScale));
        set(t, clip, "scaleY", number(t, flow::fieldNumber(t, clip, "scaleY") / kLobbyScale));
        set(t, clip, "x", number(t, kArcadeX));
        set(t, clip, "y", number(t, kArcadeY));
    } else if (flow::isText(special, "music")) {
        int d = variant(t, 3);
        if (flow::fieldTruth(t, customer, gamelib::members::Customer::extraIsBasket))
            d = 1;
        else if (flow::fieldTruth(t, customer, gamelib::members::Customer::hasHandExtra))
            d = 3;
        play(t, customer, "dance" + std::to_string(d) + "_" + v);
        dancers += 1;
    } else if (specialIs(special, { "newspaper", "book", "comics" })) {
        play(t, customer, "readpaper" + v);
        tryTraced(s,
            { label(t,
                  "Error setting correct book for Customer.. (Trying to go to readpaper" + v
                      + ", trying to set book to "),
                special, label(t, ")") },
            [&] { call(t, get(t, clip, "book"), "gotoAndStop", { special }); });
    } else if (specialIs(special, { "coffee", "punch", "soda" })) {
        play(t, customer, "drinkcoffee" + v);
        tryTraced(s,
            { label(t,
                  "Error setting correct drink for Customer.. (Trying to go to drinkcoffee" + v
                      + ", trying to set drink to "),
                special, label(t, ")") },
            [&] { call(t, get(t, clip, "mug"), "gotoAndStop", { special }); });
    } else if (flow::isText(special, "scorebubblegum")) {
        play(t, customer, "chewgum" + v);
    }
}

void playIdle(BodyScope& s, Atom customer)
{
    Toplevel* t = s.toplevel();
    const bool plainOnly = flow::fieldTruth(t, customer, gamelib::members::Customer::isHuge)
        || flow::fieldTruth(t, customer, gamelib::members::Customer::hasHandExtra);
    const std::string pose
        = kIdlePoses[flow::randomIndex(t, plainOnly ? kPlainPoses : std::size(kIdlePoses))];
    const int v = variant(t, 4);
    play(t, customer, pose + "_" + std::to_string(v));
    const Atom clip = get(t, customer, gamelib::members::Customer::clip);
    const double type = flow::fieldNumber(t, customer, gamelib::members::Customer::customerType);
    tryTraced(s, { label(t, "Error skinning phone/handheld.") }, [&] {
        if (pose == "standphone1" || pose == "standphone2") {
            const Atom registry = get(t, get(t, customer, gamelib::members::Customer::gameObj),
                gamelib::members::GameModule::customerData);
            call(t, get(t, clip, "phone"), "gotoAndStop",
                { call(t, registry, gamelib::members::CustomerData::getCustomerPhoneFrame,
                    { number(t, type) }) });
        } else if (pose == "standds1") {
            call(t, get(t, clip, "handheld"), "gotoAndStop", { number(t, std::fmod(type, 5) + 1) });
        }
    });
    // Not all in step: a few frames on, playing.
    tryTraced(s, { label(t, "Error advancing frames") }, [&] {
        const double frame = flow::fieldNumber(t, clip, "currentFrame") + double(flow::randomIndex(t, 12));
        call(t, clip, "gotoAndPlay", { number(t, frame) });
    });
}

} // namespace flow_bonuses

using flow_bonuses::Manager;

ArrayObject* CustomerManager_getBonusesWithinRange(
    ScriptObject* self, String* p_line, double p_position, bool p_noDrinks, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    ArrayObject* found = flow::newList(t);
    const Atom line = p_line ? p_line->toAtom() : kNullAtom;
    const bool waiting = flow::isText(line, "waitline");
    const std::span<const int> rows = waiting ? std::span<const int>(flow_bonuses::kWaitRows)
        : flow::isText(line, "orderline")     ? std::span<const int>(flow_bonuses::kOrderRows)
                                              : std::span<const int>();
    const bool placeKnown = p_position >= 0 && p_position <= 5 && std::floor(p_position) == p_position;
    const std::span<const int> columns = flow_bonuses::kColumnsByPlace[placeKnown ? size_t(p_position) : 6];
    const bool atCounter = flow::isText(line, "orderline") && p_position == 0;
    const Atom items = get(t, get(t, flow::moduleOf(m), gamelib::members::GameModule::orderScreen),
        gamelib::members::any::furniItems);
    const double count = atomIsNullOrUndefined(items) ? 0 : flow::fieldNumber(t, items, "length");
    for (double i = 0; i < count; ++i) {
        const Atom item = get(t, items, std::to_string(uint32_t(i)));
        if (atomIsNullOrUndefined(item))
            continue;
        const Atom data = get(t, item, "data");
        const Atom special = get(t, data, gamelib::members::FurniData::special);
        if (flow_bonuses::specialIs(special, { "none", "score" })
            || flow::fieldTruth(t, item, gamelib::members::FurnitureItem::isOccupied))
            continue;
        if (p_noDrinks && flow_bonuses::specialIs(special, { "coffee", "punch", "soda" }))
            continue;
        if (atCounter && flow_bonuses::specialIs(special, { "arcade", "book", "comics", "newspaper" }))
            continue;
        const double row = flow::fieldNumber(t, item, gamelib::members::FurnitureItem::ytile);
        if (std::find(rows.begin(), rows.end(), row) == rows.end())
            continue;
        const double left = flow::fieldNumber(t, item, gamelib::members::FurnitureItem::xtile);
        const double width = flow::fieldNumber(t, data, "width");
        bool reached = false;
        for (const int column : columns)
            reached = reached || (column >= left && column < left + width);
        if (reached)
            found->push(item);
    }
    return found;
}

void CustomerManager_updateCustomersForBonuses(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Manager m(self);
    const Atom me = self->toAtom();
    const Atom station = get(t, flow::moduleOf(m), gamelib::members::GameModule::orderScreen);
    // Every furniture item in the lobby.
    const Atom items = get(t, station, gamelib::members::any::furniItems);
    const double count = atomIsNullOrUndefined(items) ? 0 : flow::fieldNumber(t, items, "length");
    for (double i = 0; i < count; ++i) {
        const Atom item = get(t, items, std::to_string(uint32_t(i)));
        if (!atomIsNullOrUndefined(item))
            set(t, item, gamelib::members::FurnitureItem::isOccupied, kFalseAtom);
    }
    call(t, me, gamelib::members::CustomerManager::resetAllCustomerContainers);
    // The customers go back to their containers; then each dancer is counted.
    int dancers = 0;
    static constexpr struct {
        const char* name;
        const char* scale;
        bool mirrored;
    } kLines[] = {
        { "waitline", gamelib::members::OrderScreen::waitLineScale, false },
        { "orderline", gamelib::members::OrderScreen::orderLineScale, false },
        { "leaveline", gamelib::members::OrderScreen::leaveLineScale, true },
    };
    for (const auto& line : kLines) {
        ArrayObject* list = flow::lineOf(m, line.name);
        const double scale = flow::fieldNumber(t, station, line.scale);
        for (uint32_t i = 0; i < flow::lengthOf(list); ++i) {
            const Atom customer = list->element(i);
            if (atomIsNullOrUndefined(customer))
                continue;
            const Atom clip = get(t, customer, gamelib::members::Customer::clip);
            if (!atomIsNullOrUndefined(clip)) {
                set(t, clip, "scaleX", number(t, line.mirrored ? -scale : scale));
                set(t, clip, "scaleY", number(t, scale));
            }
            if (line.mirrored) {
                flow_bonuses::play(t, customer, "walk");
                continue;
            }
            const bool walking = flow::fieldTruth(t, customer, gamelib::members::Customer::isWalking);
            const bool takesPlace = !flow::fieldTruth(t, customer, gamelib::members::Customer::isWaiter)
                && !flow::fieldTruth(t, customer, gamelib::members::Customer::isPhoneOrder);
            bool busy = false;
            if (i < flow_bonuses::kActivePlaces && !walking && takesPlace) {
                const int n = flow_bonuses::variant(t, 4);
                const Atom reach = call(t, me, gamelib::members::CustomerManager::getBonusesWithinRange,
                    { textAtom(t, line.name), number(t, i),
                        get(t, customer, gamelib::members::Customer::isHuge) });
                const uint32_t reachable = uint32_t(flow::fieldNumber(t, reach, "length"));
                if (reachable > 0) {
                    const Atom item = get(t, reach, std::to_string(flow::randomIndex(t, reachable)));
                    flow_bonuses::playActivity(s, customer, item, n, dancers);
                    // Gum and pieces without an activity keep the pose it has.
                    busy = true;
                }
            }
            if (busy || !takesPlace)
                continue;
            if (walking)
                flow_bonuses::play(t, customer, "walk");
            else
                flow_bonuses::playIdle(s, customer);
        }
    }
    // Three dancers or more make a dance party.
    if (dancers >= 3)
        call(t, get(t, flow::moduleOf(m), gamelib::members::GameModule::challengeManager),
            gamelib::members::ChallengeManager::recordTagged, { textAtom(t, "danceparty"), number(t, 1) });
}

} // namespace tvmplus
