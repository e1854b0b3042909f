// game/progress/ParadeScreen.cpp: the parade. Built once, it sorts the
// served customers into its ordered groups (named walking groups, floats
// with fixed riders, the award groups cut into sets of five) and drops
// what nobody would fill; started, it sends the groups down the street one
// after another, each once the newest has come far enough, takes apart
// what has left and reports the end. The between-days panel starts it with
// a button and may run it again; the closing scene starts it at once and
// is called back at its end.
#include "gen/game/ParadeScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/progress/AlbumParts.h"
#include "game/progress/BadgeParts.h"
#include "game/screens/SectionHosting.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace tvmplus {

namespace progress_parade {

using album::Obj;

// The running order, walked by index through whichOrder. Each key also picks a code path in
// releaseNextGroup and forms part of a field or clip name, so a key must be spelled the same here,
// in kGroups and in kCountedFloats. Setup removes keys that have nobody to show, but never verovev
// or dollopia, which appear neither in kGroups nor in kAwards.
constexpr std::string_view kOrder[] = { "verovev", "dollopia", "closer", "crumbola", "gold", "pattovan",
    "silver", "brindlecot", "bronze", "glacimo", "palooza", "flapstead", "vediru", "drumlet", "snapford",
    "frostwick", "wexmarsh", "ringhallow", "meltmoor", "ovenby", "corrowin", "zumpabartolo" };

// One fixed group: its key in the running order and its members by customer name. The names are
// turned into customer indices during setup, and their order here decides who leads or who takes
// which rider slot.
struct Group {
    std::string_view key;
    std::initializer_list<std::string_view> names;
};

// The walking groups and the floats with their riders, in rider-slot order.
const Group kGroups[] = {
    { "closer", { "Verudu", "DaVava", "Zoduvor", "Vuro", "Zuvev", "Zorizod", "Vadezi" } },
    { "palooza", { "Kingsley", "Hope", "Yui", "Steven", "Elle", "Amy" } },
    { "crumbola", { "Rir" } },
    { "pattovan", { "Zorev", "Zaro" } },
    { "brindlecot", { "Dazuz", "Zirozo" } },
    { "glacimo", { "Penny", "Alberto" } },
    { "flapstead", { "Cooper", "Prudence" } },
    { "vediru", { "Zivuz Vediru", "Duza Vediru", "Little Devoziz" } },
    { "drumlet", { "Chuck", "Mandi" } },
    { "snapford", { "Peggy", "Taylor" } },
    { "frostwick", { "James", "Revodi" } },
    { "wexmarsh", { "Doan", "Utah" } },
    { "ringhallow", { "Velko", "Scooter" } },
    { "meltmoor", { "Rudy", "Scarlett" } },
    { "ovenby", { "Timm", "Cecilia" } },
    { "corrowin", { "Dorrin", "Clover" } },
    { "zumpabartolo", { "ZumpaBartolo" } },
};

// The floats the between-days panel counts (not its own, not the title's).
constexpr std::string_view kCountedFloats[]
    = { "crumbola", "pattovan", "brindlecot", "glacimo", "flapstead", "drumlet", "snapford", "frostwick",
          "vediru", "wexmarsh", "ringhallow", "meltmoor", "ovenby", "corrowin" };

// Besides being keys of the running order, these are prefixes of script fields: gold gives
// goldCustomerIDs, a list of sets, and goldSetsShown, the count of sets already sent.
constexpr std::string_view kAwards[] = { "gold", "silver", "bronze" };

// Tells keys that travel as a car from keys that walk. Dollopia and zumpabartolo are tested by
// themselves because they are floats left out of the panel's count.
bool isFloat(std::string_view key)
{
    if (key == "dollopia" || key == "zumpabartolo")
        return true;
    for (std::string_view f : kCountedFloats)
        if (f == key)
            return true;
    return false;
}

// Names the field that holds a fixed group's customer indices: closer gives closerCustomerIDs,
// crumbola gives floatCustomerIDs_crumbola. The award lists are not looked up here, since they
// hold sets of indices and not plain indices.
std::string listField(std::string_view key)
{
    if (key == "closer" || key == "palooza")
        return std::string(key) + "CustomerIDs";
    return "floatCustomerIDs_" + std::string(key);
}

// A view over the script object that the functions below share. It caches nothing: each accessor
// reads the field again, so a field set to null during teardown is seen at once, and gameObj must
// be set before anything goes through module().
struct Parade : Obj {
    explicit Parade(ScriptObject* self)
        : Obj(self)
    {
    }
    Obj module() const { return at(gamelib::members::any::gameObj); }
    Obj user() const { return module().at("userData"); }
    Obj customers() const { return module().at(gamelib::members::GameModule::customerData); }
    Obj clip() const { return at(gamelib::members::any::clip); }
    Obj holder() const { return clip().at(gamelib::members::any::holder); }
    // Listeners are added and removed through the same lookup by method name, so the name given to
    // unlisten must match the one given to listen.
    Atom handler(std::string_view name) const { return game::method(t, me, name); }
    double left() const { return module().num(gamelib::members::GameModule::OFFSCREEN_LEFT); }
    double right() const { return module().num(gamelib::members::GameModule::OFFSCREEN_RIGHT); }
};

std::string textOf(Toplevel* t, Atom value)
{
    // The temporary UTF-8 copy lives until the end of this statement, long enough for the returned
    // string to take its own characters.
    return StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

// Draws from the script's own Math.random, so the result is at least 0 and below 1. The thresholds
// and offsets below rely on that range.
double random(Toplevel* t)
{
    return album::toNumber(t, game::call(t, game::definition(t, "Math"), "random"));
}

Atom newArray(Toplevel* t)
{
    return arrayClassOf(t)->newArray()->toAtom();
}

// The parade's walker, its own figure.
Obj newWalker(Toplevel* t)
{
    return Obj(t, game::construct(t, "customerParadeMC"));
}

// A pose by its label; a figure without that label walks or stands.
void pose(const Obj& clip, std::string_view label)
{
    // The fallback goes by the start of the wanted label: walkwave2_3 falls back to walk,
    // standwave1 to stand. Any label that doesn't begin with walk ends up as stand.
    Toplevel* t = clip.t;
    const Atom name = game::textAtom(t, label);
    clip.call("gotoAndPlay",
        { album::hasLabel(t, clip.me, name)
                ? name
                : game::textAtom(t, label.starts_with("walk") ? "walk" : "stand") });
}

// The two lists run in parallel: entry i of movingPartsType describes entry i of movingParts. Both
// are appended together here and spliced together in removeAt. A type ending in main marks the
// piece whose progress releases the next group.
void push(const Parade& s, const Obj& part, std::string_view type)
{
    game::call(s.t, s[gamelib::members::ParadeScreen::movingParts], "push", { part.me });
    game::call(
        s.t, s[gamelib::members::ParadeScreen::movingPartsType], "push", { game::textAtom(s.t, type) });
}

// Cuts the same index from both lists. Later entries move down by one, so loops that call this run
// from the last index to the first.
void removeAt(const Parade& s, double i)
{
    for (const char* list :
        { gamelib::members::ParadeScreen::movingParts, gamelib::members::ParadeScreen::movingPartsType })
        game::call(s.t, s[list], "splice", { album::number(s.t, i), album::number(s.t, 1) });
}

void clearFloat(const Parade& s, const Obj& part)
{
    // The car's slots are named customer0 to customer3. Each slot has its own guard, so an error
    // while clearing one does not keep the others from being cleared.
    for (int slot = 0; slot < 4; ++slot)
        game::guarded([&] {
            s.call(gamelib::members::ParadeScreen::clearCustomer,
                { part[gamelib::members::Challenge::customer + std::to_string(slot)] });
        });
}

// Destroys the figures built for the own float and empties the list from its end, so that a splice
// never moves an entry still to be visited. The list itself stays in its field, ready for another
// run to push into.
void dropWorkers(const Parade& s)
{
    const Atom workers = s[gamelib::members::ParadeScreen::workers];
    if (atomIsNullOrUndefined(workers))
        return;
    for (double i = album::lengthOf(s.t, workers) - 1; i >= 0; --i) {
        Obj(s.t, album::elementAt(s.t, workers, i)).call(gamelib::members::any::destroy);
        game::call(s.t, workers, "splice", { album::number(s.t, i), album::number(s.t, 1) });
    }
}

// The street art flattened once at 1.6 times the design size and shown
// back at its inverse, in place of the vector art.
Obj flatten(const Parade& s, const Obj& art, double scale, double width)
{
    Toplevel* t = s.t;
    const Atom matrix = game::construct(t, "vexa.geom.Matrix",
        { album::number(t, scale * 1.6), album::number(t, 0), album::number(t, 0),
            album::number(t, scale * 1.6), album::number(t, s.left() * -1.6), album::number(t, 0) });
    // The bitmap is transparent and starts empty, which lets the foreground show what lies behind
    // it. Its height of 512 pixels is 320 units at 1.6 pixels each.
    const Obj pixels(t,
        game::construct(t, "vexa.display.BitmapData",
            { album::number(t, width), album::number(t, 512), kTrueAtom, album::number(t, 0) }));
    pixels.call("drawWithQuality",
        { art.me, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom, game::textAtom(t, "high") });
    const Obj shown(
        t, game::construct(t, "vexa.display.Bitmap", { pixels.me, game::textAtom(t, "auto"), kTrueAtom }));
    // 0.625 is 1 / 1.6, so the bitmap returns to design size. Placing it at the left offscreen
    // edge undoes the shift in the matrix.
    shown.put("scaleX", 0.625);
    shown.put("scaleY", 0.625);
    shown.put("x", s.left());
    return shown;
}

// Takes the bitmap off the display and lets go of its pixels before they are disposed, so nothing
// on screen still refers to them. Both fields end as null, which makes a second call do nothing.
void releaseBitmap(const Parade& s, const char* bitmap, const char* pixels)
{
    const Obj shown = s.at(bitmap);
    if (!shown.null()) {
        shown.put("bitmapData", kNullAtom);
        shown.detach();
        s.put(bitmap, kNullAtom);
    }
    const Obj data = s.at(pixels);
    if (!data.null()) {
        data.call("dispose");
        s.put(pixels, kNullAtom);
    }
}

// Builds one walker per member, poses and places it, and registers it as a moving part. The first
// member leads at the start position and the others trail to its left. The list must not be empty:
// with no last member there would be no customermain piece, and nothing would release the
// following group.
void releaseWalkingGroup(const Parade& s, std::string_view key, Atom members)
{
    Toplevel* t = s.t;
    const double n = album::lengthOf(t, members);
    const Obj holder = s.holder();
    // In these groups the leader carries the banner, and the group's key doubles as the frame
    // label inside the flag. The closer group walks without one.
    const bool banner = key == "gold" || key == "silver" || key == "bronze" || key == "palooza";
    for (double i = 0; i < n; ++i) {
        const Obj walker = newWalker(t);
        s.call(gamelib::members::ParadeScreen::buildCustomer, { album::elementAt(t, members, i), walker.me });
        const double scale = s.num(gamelib::members::ParadeScreen::customerScale);
        // The negative horizontal scale mirrors the figure; its size is the same on both axes.
        walker.put("scaleX", -scale);
        walker.put("scaleY", scale);
        double x = s.num(gamelib::members::ParadeScreen::startX);
        double y = s.num(gamelib::members::ParadeScreen::customerStartY);
        // Both numbers are drawn for every walker, the banner carrier included. The first picks
        // the kind of walk: above 0.7 gives the walkwave2 family, above 0.4 the walkwave family,
        // and the remaining 40 percent a plain walk. The second picks one of three variants within
        // that kind.
        const double r1 = random(t);
        const double r2 = random(t);
        if (i == 0 && banner) {
            pose(walker, "walkbanner");
            const Obj flag = walker.at(gamelib::members::customerParadeMC::flag);
            if (!flag.null())
                flag.at("inside").call("gotoAndStop", { game::textAtom(t, key) });
        } else if (r1 > 0.7) {
            pose(walker, r2 > 0.8 ? "walkwave2" : r2 > 0.4 ? "walkwave2_2" : "walkwave2_3");
        } else if (r1 > 0.4) {
            pose(walker, r2 > 0.8 ? "walkwave" : r2 > 0.5 ? "walkwave_2" : "walkwave_3");
        } else {
            pose(walker, r2 > 0.7 ? "walk" : r2 > 0.4 ? "walk_2" : "walk_3");
        }
        if (i == 0) {
            holder.call("addChild", { walker.me });
        } else {
            // Two rows trailing the leader, the odd ones behind.
            if (std::fmod(i, 2) == 0) {
                // Even walkers stand 20 lower and are added on top; odd ones stand 20 higher and
                // go in at index 0, beneath everything in the holder. That way the nearer row
                // covers the farther one.
                y += 20;
                holder.call("addChild", { walker.me });
            } else {
                y -= 20;
                holder.call("addChildAt", { walker.me, album::number(t, 0) });
            }
            // The row height varies by -6 to 6. The gap behind the start grows by 20 per member
            // plus 20 to 29: member 1 starts 40 to 49 to the left, member 4 starts 100 to 109.
            y += std::round(random(t) * 12) - 6;
            x -= 20 * i + std::floor(random(t) * 10) + 20;
        }
        walker.put("x", x);
        walker.put("y", y);
        // Only the last member is the main piece, so the next group waits for the tail of this
        // one. A group of a single walker has its leader as the main piece.
        push(s, walker, i == n - 1 ? "customermain" : "customer");
    }
}

// Fetches the car clip named after the key, for example parade_car_crumbola, and scales it. The
// caller fills the rider slots and then passes the car to startFloat; until then it is neither
// shown nor moved.
Obj newFloat(const Parade& s, std::string_view key)
{
    Toplevel* t = s.t;
    const Obj car(t,
        album::callStatic(t, "quillane.api.utils.ClipUtility", gamelib::members::ClipUtility::getNewMovieClip,
            { game::textAtom(t, "parade_car_" + std::string(key)), kFalseAtom, kFalseAtom }));
    car.put("scaleX", s[gamelib::members::ParadeScreen::carScale]);
    car.put("scaleY", s[gamelib::members::ParadeScreen::carScale]);
    return car;
}

// Puts a filled car on the street as the main piece of its group. From here updateScreen moves it
// and, once it is far enough along, releases the group after it.
void startFloat(const Parade& s, const Obj& car)
{
    car.put("x", s[gamelib::members::ParadeScreen::startX]);
    car.put("y", s[gamelib::members::ParadeScreen::carStartY]);
    s.holder().call("addChild", { car.me });
    push(s, car, "carmain");
}

// This float carries worker figures instead of customers. They are built into the slots by the
// Worker class and remembered in the workers list, because clearing the slots does not destroy
// them; dropWorkers does.
void releaseOwnFloat(const Parade& s)
{
    Toplevel* t = s.t;
    const Obj car = newFloat(s, "dollopia");
    const auto figure = [&](const char* slot, const char* record, const char* animation) {
        const Obj holder = car.at(slot);
        const Obj worker(t,
            game::construct(t, "verodIred.models.Worker",
                { s.module().me, holder.me, s.module()[record], album::number(t, 0), album::number(t, 0),
                    album::number(t, 1), kFalseAtom, kFalseAtom, kFalseAtom, kFalseAtom }));
        worker.call(
            gamelib::members::verodIred_models_Worker::playAnimation, { game::textAtom(t, animation) });
        game::call(t, s[gamelib::members::ParadeScreen::workers], "push", { worker.me });
    };
    figure("customer0", gamelib::members::any::workerData, "score_happy");
    // The second figure exists only for a user who has created a waiter; otherwise customer1 stays
    // without one.
    if (s.user().truth(gamelib::members::UserData::didCreateWaiter))
        figure("customer1", gamelib::members::GameModule::waiterData, "stand");
    car.at("customer0").call("stop");
    car.at("customer1").call("stop");
    startFloat(s, car);
}

// Seats the riders left after setup's filtering. Since that filtering closes gaps, slots follow
// the remaining riders and not the original names: if the second of three vediru riders was
// dropped, the third sits in customer1.
void releaseRiders(const Parade& s, std::string_view key)
{
    Toplevel* t = s.t;
    const Obj car = newFloat(s, key);
    const Atom riders = s[listField(key)];
    bool waving = false;
    for (double i = 0; i < album::lengthOf(t, riders); ++i) {
        const Obj slot = car.at(gamelib::members::Challenge::customer + std::to_string(static_cast<int>(i)));
        // A rider for whom the car has no slot is passed over; the rest are still seated.
        if (slot.null())
            continue;
        s.call(gamelib::members::ParadeScreen::buildCustomer, { album::elementAt(t, riders, i), slot.me });
        if (key == "zumpabartolo") {
            pose(slot, "standwave0");
        } else if (key == "crumbola") {
            // A rider after the first may stand still only if somebody before them waves. So with
            // two riders, if the first stands the second must wave, and if the first waves the
            // second has an even chance of either. The first rider's own choice is always an even
            // one.
            pose(slot, "stand");
        } else if (random(t) > 0.5 && (i == 0 || waving)) {
            pose(slot, "stand");
        } else {
            pose(slot, i == 0 ? "standwave0" : "standwave1");
            waving = true;
        }
    }
    startFloat(s, car);
}

// Removes every entry of the list, from its last, for which keep is false.
template <class Keep> void filterInPlace(Toplevel* t, Atom list, Keep keep)
{
    // Going backwards keeps the indices still to be tested valid after a splice. The array is
    // changed itself, not replaced, so the field that holds it needs no new value.
    for (double i = album::lengthOf(t, list) - 1; i >= 0; --i)
        if (!keep(album::elementAt(t, list, i)))
            game::call(t, list, "splice", { album::number(t, i), album::number(t, 1) });
}

// Takes a group out of the running order. A key that is not there gives -1 and changes nothing.
// The entries behind a removed key move down, so this belongs to setup, before whichOrder starts
// counting.
void dropKey(const Parade& s, std::string_view key)
{
    Toplevel* t = s.t;
    const Atom order = s[gamelib::members::ParadeScreen::paradeOrder];
    const double at = album::toNumber(t, game::call(t, order, "indexOf", { game::textAtom(t, key) }));
    if (at >= 0)
        game::call(t, order, "splice", { album::number(t, at), album::number(t, 1) });
}

} // namespace progress_parade

using album::Obj;
using progress_parade::Parade;

void ParadeScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    Atom p_params, FunctionObject* p_outroCompleteFunction, MethodEnv* env)
{
    // The base constructor runs first. The fields set after it must all be in place before
    // setupScreen, which reads the game object and fromButton, trims paradeOrder, and without
    // fromButton already starts the parade and fills the two moving lists.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    const Parade s(self);
    Toplevel* t = s.t;
    s.put(gamelib::members::ParadeScreen::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    s.put(gamelib::members::ParadeScreen::container, p_container ? p_container->toAtom() : kNullAtom);
    s.put(gamelib::members::ParadeScreen::outroCompleteFunction,
        p_outroCompleteFunction ? p_outroCompleteFunction->toAtom() : kNullAtom);
    s.put(gamelib::members::ParadeScreen::paradeOrder,
        game::texts(t, std::span<const std::string_view>(progress_parade::kOrder))->toAtom());
    s.put(gamelib::members::ParadeScreen::movingParts, progress_parade::newArray(t));
    s.put(gamelib::members::ParadeScreen::movingPartsType, progress_parade::newArray(t));
    // The field is written only when the parameters contain it; otherwise it keeps the value it
    // already had.
    if (badgeparts::present(t, p_params, gamelib::members::ParadeScreen::fromButton))
        s.putBool(gamelib::members::ParadeScreen::fromButton,
            album::truth(t, game::get(t, p_params, gamelib::members::ParadeScreen::fromButton)));
    s.call(gamelib::members::ParadeScreen::setupScreen);
}

// Turns names into indices, forms the award sets, and strikes groups without anyone to show from
// the running order. The sequence matters: the award search asks alreadyInGroup, which reads the
// lists stored by the first loop.
void ParadeScreen_setupCustomerGroups(ScriptObject* self, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    s.put(gamelib::members::ParadeScreen::verovevCustomerID,
        s.call(gamelib::members::ParadeScreen::getCustomerIndex, { game::textAtom(t, "Verovev") }));
    for (const progress_parade::Group& group : progress_parade::kGroups) {
        std::vector<std::string_view> names(group.names);
        s.put(progress_parade::listField(group.key),
            s.call(gamelib::members::ParadeScreen::getMultipleCustomerIndex,
                { game::texts(t, std::span<const std::string_view>(names))->toAtom() }));
    }
    // Named groups first, so that nobody named walks in an award set.
    s.put(gamelib::members::ParadeScreen::bronzeCustomerIDs,
        s.call(gamelib::members::ParadeScreen::getCustomerIndexWithAward, { album::number(t, 1) }));
    s.put(gamelib::members::ParadeScreen::silverCustomerIDs,
        s.call(gamelib::members::ParadeScreen::getCustomerIndexWithAward, { album::number(t, 2) }));
    s.put(gamelib::members::ParadeScreen::goldCustomerIDs,
        s.call(gamelib::members::ParadeScreen::getCustomerIndexWithAward, { album::number(t, 3) }));
    // An award list counts sets, not customers. Length 0 therefore means nobody holds that award
    // outside the named groups, and its key leaves the order.
    for (std::string_view award : progress_parade::kAwards)
        if (album::lengthOf(t, s[std::string(award) + "CustomerIDs"]) == 0)
            progress_parade::dropKey(s, award);
    // Unserved members are removed only now, after the award sets are formed. Had they been
    // removed earlier, alreadyInGroup would no longer find them and they could turn up in an award
    // set.
    for (const progress_parade::Group& group : progress_parade::kGroups) {
        const Atom list = s[progress_parade::listField(group.key)];
        // For this one group being unlocked is enough; members of the others must have placed an
        // order.
        const Atom unlocked = group.key == "zumpabartolo" ? kTrueAtom : kFalseAtom;
        progress_parade::filterInPlace(t, list, [&](Atom who) {
            return album::truth(
                t, s.call(gamelib::members::ParadeScreen::hasServedCustomer, { who, unlocked }));
        });
        if (album::lengthOf(t, list) == 0)
            progress_parade::dropKey(s, group.key);
    }
    const Atom order = s[gamelib::members::ParadeScreen::paradeOrder];
    // Counts what is left in the order, so dropped floats are not included. The number saved for
    // the user lies between 0 and 14, the length of kCountedFloats.
    double floats = 0;
    for (double i = 0; i < album::lengthOf(t, order); ++i) {
        const std::string key = progress_parade::textOf(t, album::elementAt(t, order, i));
        for (std::string_view f : progress_parade::kCountedFloats)
            if (f == key)
                floats += 1;
    }
    s.user().put(gamelib::members::UserData::seenFloatsInParade, floats);
}

// Collects the customers whose seal equals the given award and who are in no named group, in index
// order, as an array of arrays of at most five. Twelve matches give sets of 5, 5 and 2.
ArrayObject* ParadeScreen_getCustomerIndexWithAward(ScriptObject* self, double p_award, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    ArrayObject* sets = arrayClassOf(t)->newArray();
    sets->push(progress_parade::newArray(t));
    const double total
        = album::toNumber(t, s.customers().call(gamelib::members::CustomerData::getCustomerTotal));
    const Obj user = s.user();
    // Customer indices start at 1 here, and the total itself is included.
    for (double i = 1; i <= total; ++i) {
        const Atom who = album::number(t, i);
        if (album::toNumber(t, user.call(gamelib::members::UserData::getCustomerSeal, { who })) != p_award
            || album::truth(t, s.call(gamelib::members::ParadeScreen::alreadyInGroup, { who })))
            continue;
        // The newest set is always the last one. A new set is opened only when a customer needs
        // it, so an exact multiple of five leaves no empty set at the end.
        const Atom last = sets->getUintProperty(sets->getLength() - 1);
        if (album::lengthOf(t, last) < 5) {
            game::call(t, last, "push", { who });
        } else {
            const Atom next = progress_parade::newArray(t);
            game::call(t, next, "push", { who });
            sets->push(next);
        }
    }
    // The search begins with one empty set. If it is still empty, an empty outer array is
    // returned, so that the caller sees length 0 and drops the award.
    if (sets->getLength() == 1 && album::lengthOf(t, sets->getUintProperty(0)) == 0)
        sets = arrayClassOf(t)->newArray();
    game::logDebug(t,
        game::join(t,
            { game::textAtom(t, "Award Level "), album::number(t, p_award), game::textAtom(t, ": "),
                album::number(t, sets->getLength()), game::textAtom(t, " sets.") }));
    return sets;
}

// True for the parade's leader and for every member of a fixed group, whether or not that member
// has been served, as long as the lists are not yet filtered.
bool ParadeScreen_alreadyInGroup(ScriptObject* self, double p_customerIndex, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    if (s.num(gamelib::members::ParadeScreen::verovevCustomerID) == p_customerIndex)
        return true;
    const Atom who = album::number(t, p_customerIndex);
    for (const progress_parade::Group& group : progress_parade::kGroups) {
        const Atom list = s[progress_parade::listField(group.key)];
        // A list that has not been stored yet counts as not containing the customer.
        if (!atomIsNullOrUndefined(list) && album::toNumber(t, game::call(t, list, "indexOf", { who })) >= 0)
            return true;
    }
    return false;
}

bool ParadeScreen_hasServedCustomer(
    ScriptObject* self, double p_customerIndex, bool p_includeUnlocked, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    const Obj user = s.user();
    // The index is used to read an array, so NaN and negative values skip this check and are
    // judged by their orders alone. An entry of 1 means unlocked; anything else also falls through
    // to the order count.
    if (p_includeUnlocked && !std::isnan(p_customerIndex) && p_customerIndex >= 0) {
        const Atom unlocked = user[gamelib::members::UserData::customersUnlocked];
        if (!atomIsNullOrUndefined(unlocked)
            && album::toNumber(t, album::elementAt(t, unlocked, p_customerIndex)) == 1)
            return true;
    }
    return album::toNumber(t,
               user.call(
                   gamelib::members::UserData::getCustomerTotalOrders, { album::number(t, p_customerIndex) }))
        != 0;
}

// Passes the lookup on to the customer data; a null name is handed over as null.
double ParadeScreen_getCustomerIndex(ScriptObject* self, String* p_name, MethodEnv*)
{
    const Parade s(self);
    return album::toNumber(s.t,
        s.customers().call(
            gamelib::members::any::getCustomerIndex, { p_name ? p_name->toAtom() : kNullAtom }));
}

// Indices as Numbers, so that a customer is found in them by number.
ArrayObject* ParadeScreen_getMultipleCustomerIndex(ScriptObject* self, ArrayObject* p_names, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    ArrayObject* out = arrayClassOf(t)->newArray();
    if (!p_names)
        return out;
    // The results keep the order of the names, so a position in this list is still the member's
    // place in the group. Null names give an empty list.
    for (uint32_t i = 0; i < p_names->getLength(); ++i)
        out->push(album::number(t,
            album::toNumber(t,
                s.call(gamelib::members::ParadeScreen::getCustomerIndex, { p_names->getUintProperty(i) }))));
    return out;
}

String* ParadeScreen_getCustomerClipName(ScriptObject* self, double p_customerIndex, MethodEnv*)
{
    const Parade s(self);
    const Atom name = s.customers().call(
        gamelib::members::any::getCustomerClipName, { album::number(s.t, p_customerIndex) });
    // A missing name stays null. Converting it would produce the text of the null or undefined
    // value, which would look like a real clip name.
    return atomIsNullOrUndefined(name) ? nullptr : s.t->core()->atomToString(name);
}

// Dresses the given clip as a customer: the index is first turned into a clip name, which is what
// the customer data builds from. Walkers and the riders' slots on the floats both go through here.
void ParadeScreen_buildCustomer(
    ScriptObject* self, double p_customerIndex, MovieClipObject* p_clip, MethodEnv*)
{
    const Parade s(self);
    s.customers().call(gamelib::members::CustomerScreen::buildCustomer,
        { s.call(
              gamelib::members::ParadeScreen::getCustomerClipName, { album::number(s.t, p_customerIndex) }),
            p_clip ? p_clip->toAtom() : kNullAtom, kFalseAtom, kFalseAtom, kNullAtom });
}

// Moves the parade on by one step and puts that group on the street. It is called once to start a
// run, then each time a main piece passes its mark.
void ParadeScreen_releaseNextGroup(ScriptObject* self, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    const Atom order = s[gamelib::members::ParadeScreen::paradeOrder];
    const double length = album::lengthOf(t, order);
    // A finished run resets this to -1, so the first step of the next one moves to index 0. The
    // range check keeps -1 from being read as a position.
    double which = s.num(gamelib::members::ParadeScreen::whichOrder);
    bool moreSets = false;
    if (which >= 0 && which < length) {
        const std::string current = progress_parade::textOf(t, album::elementAt(t, order, which));
        for (std::string_view award : progress_parade::kAwards)
            if (current == award)
                moreSets = s.num(std::string(award) + "SetsShown")
                    < album::lengthOf(t, s[std::string(award) + "CustomerIDs"]);
    }
    if (!moreSets)
        which += 1;
    // Stored before the end check on purpose: an index equal to the length of the order is how
    // updateScreen knows that nothing more will be released.
    s.put(gamelib::members::ParadeScreen::whichOrder, which);
    if (which >= length)
        return;
    const std::string name = progress_parade::textOf(t, album::elementAt(t, order, which));
    // The leader walks alone, so the single figure is also the main piece. It is built here
    // because it has its own pose and its customer comes from a single field, not a list.
    if (name == "verovev") {
        const Obj walker = progress_parade::newWalker(t);
        s.call(gamelib::members::ParadeScreen::buildCustomer,
            { s[gamelib::members::ParadeScreen::verovevCustomerID], walker.me });
        const double scale = s.num(gamelib::members::ParadeScreen::customerScale);
        walker.put("scaleX", -scale);
        walker.put("scaleY", scale);
        walker.put("x", s[gamelib::members::ParadeScreen::startX]);
        walker.put("y", s[gamelib::members::ParadeScreen::customerStartY]);
        progress_parade::pose(walker, "walkbaton");
        s.holder().call("addChild", { walker.me });
        progress_parade::push(s, walker, "customermain");
    } else if (name == "dollopia") {
        progress_parade::releaseOwnFloat(s);
    } else if (progress_parade::isFloat(name)) {
        progress_parade::releaseRiders(s, name);
    } else if (name == "gold" || name == "silver" || name == "bronze") {
        const std::string counter = name + "SetsShown";
        // The counter is both the number of sets shown and the index of the next one, so it is
        // raised after the set has been read and released.
        const Atom set = album::elementAt(t, s[name + "CustomerIDs"], s.num(counter));
        progress_parade::releaseWalkingGroup(s, name, set);
        s.put(counter, s.num(counter) + 1);
    } else {
        // Of the keys in the order, closer and palooza are the ones that reach this branch.
        progress_parade::releaseWalkingGroup(s, name, s[progress_parade::listField(name)]);
    }
}

// One step of the screen: the slide runs whenever the clip exists, the parade only after it has
// started. Each part is moved, taken away once it is out of sight, or used to trigger the next
// release.
void ParadeScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    if (s.clip().null())
        return;
    game::stepSectionSlide(self);
    if (!s.truth(gamelib::members::ParadeScreen::didStart))
        return;
    const Atom parts = s[gamelib::members::ParadeScreen::movingParts];
    const Atom types = s[gamelib::members::ParadeScreen::movingPartsType];
    const double edge = s.right() + 20;
    // Running from the last index allows parts to be removed on the way, and parts added by a
    // release wait until the next step. didStart is tested every time because finishedParade
    // clears it and may empty and replace both lists in the middle of this loop.
    for (double i = album::lengthOf(t, parts) - 1;
         i >= 0 && s.truth(gamelib::members::ParadeScreen::didStart); --i) {
        const Obj part(t, album::elementAt(t, parts, i));
        const std::string type = progress_parade::textOf(t, album::elementAt(t, types, i));
        const bool car = type == "car" || type == "carmain";
        const double x = part.num("x")
            + (car ? s.num(gamelib::members::ParadeScreen::carSpeed)
                   : s.num(gamelib::members::ParadeScreen::walkSpeed));
        part.put("x", x);
        const bool done = album::lengthOf(t, s[gamelib::members::ParadeScreen::paradeOrder])
            == s.num(gamelib::members::ParadeScreen::whichOrder);
        // A float must be its full width past the edge, a walker only half of its own. With the
        // right side at 520 the edge is 540: a car 200 wide goes after x 740, a walker 40 wide
        // after x 560.
        if (car && x - part.num("width") > edge) {
            progress_parade::clearFloat(s, part);
            part.detach();
            // The part leaves the lists before the parade is finished, so that the cleanup there
            // does not clear it a second time. Once the order is used up, a departing float ends
            // the parade without waiting for an empty street.
            progress_parade::removeAt(s, i);
            if (done)
                s.call(gamelib::members::ParadeScreen::finishedParade);
            continue;
        }
        if (!car && x - part.num("width") / 2 > edge) {
            s.call(gamelib::members::ParadeScreen::clearCustomer, { part.me });
            part.detach();
            progress_parade::removeAt(s, i);
            // A walking group may come last: the street emptying ends it.
            if (done && album::lengthOf(t, parts) == 0)
                s.call(gamelib::members::ParadeScreen::finishedParade);
            continue;
        }
        // The next group follows when the main walker passes 500. While the leader at index 0 is
        // the current group, 320 is enough, so the float behind it comes sooner.
        if (type == "customermain"
            && (x > 500 || (s.num(gamelib::members::ParadeScreen::whichOrder) == 0 && x > 320))) {
            // Dropping main from the type comes first and makes the release happen once per group;
            // otherwise every later step would release another. The index is made an integer
            // because a double would be written like 3.000000, which is no array index.
            game::set(t, types, std::to_string(static_cast<long long>(i)), game::textAtom(t, "customer"));
            // After the last group this only moves whichOrder to the length of the order, and
            // nothing new appears.
            s.call(gamelib::members::ParadeScreen::releaseNextGroup);
        } else if (type == "carmain" && x - part.num("width") / 2 > 500) {
            game::set(t, types, std::to_string(static_cast<long long>(i)), game::textAtom(t, "car"));
            s.call(gamelib::members::ParadeScreen::releaseNextGroup);
        }
    }
}

void ParadeScreen_finishedParade(ScriptObject* self, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    game::logDebug(t, game::text(t, "Parade: Finished with parade lineup."));
    // Cleared first, which stops the loop in updateScreen that called this and any further steps.
    s.putBool(gamelib::members::ParadeScreen::didStart, false);
    if (s.truth(gamelib::members::ParadeScreen::fromButton)) {
        // Ready for another run: the award sets from their first, the
        // street and the figures of this run gone.
        s.put(gamelib::members::ParadeScreen::whichOrder, -1.0);
        for (std::string_view award : progress_parade::kAwards)
            s.put(std::string(award) + "SetsShown", 0.0);
        progress_parade::dropWorkers(s);
        s.call(gamelib::members::ParadeScreen::cleanupMovingParts);
        // The cleanup leaves both lists null, and the next release pushes into them, so new ones
        // are needed. The running order is kept as setup left it.
        s.put(gamelib::members::ParadeScreen::movingParts, progress_parade::newArray(t));
        s.put(gamelib::members::ParadeScreen::movingPartsType, progress_parade::newArray(t));
        s.clip().at("start_btn").putBool("visible", true);
        // The earlier track comes back only if this screen changed it. Clearing the flag keeps
        // destroy from switching a second time.
        if (s.truth(gamelib::members::ParadeScreen::didSwitchMusic)) {
            s.module()
                .at(gamelib::members::GameModule::soundManager)
                .call(gamelib::members::SoundManager::switchMusic,
                    { s[gamelib::members::ParadeScreen::previousMusicTrack] });
            s.putBool(gamelib::members::ParadeScreen::didSwitchMusic, false);
        }
        return;
    }
    // The closing scene comes here. The street, the figures and the music are left as they are
    // until destroy; only the callback runs, if one is still set.
    const Atom done = s[gamelib::members::ParadeScreen::outroCompleteFunction];
    if (atomIsNullOrUndefined(done))
        return;
    game::logDebug(t, game::text(t, "Parade: Run outro complete function."));
    game::call(t, done, "call", { kNullAtom });
}

// Empties a built figure by removing the first child of each holder, and leaves the clip itself to
// the caller. A null clip is ignored.
void ParadeScreen_clearCustomer(ScriptObject*, MovieClipObject* p_clip, MethodEnv*)
{
    if (!p_clip)
        return;
    const Obj clip(p_clip);
    clip.call("stop");
    const std::initializer_list<std::string_view> groups[] = { { "head", "eyes", "mouth" },
        { "body", "neck", "front_shoe", "back_shoe", "fronthand", "backhand", "front_upperarm",
            "back_upperarm", "front_forearm", "back_forearm" },
        { "hair" }, { "back_hair" } };
    // Removing a child from an empty or absent holder raises an error, which ends only the group
    // it occurs in. Hair and back hair are groups of their own, so a figure without one still
    // loses the other.
    for (const auto& group : groups)
        game::guarded([&] {
            for (std::string_view holder : group)
                clip.at(holder).call("removeChildAt", { album::number(clip.t, 0) });
        });
}

// Clears and detaches everything still on the street, then sets both lists to null. A caller that
// wants to run the parade again must store new lists afterwards.
void ParadeScreen_cleanupMovingParts(ScriptObject* self, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    const Atom parts = s[gamelib::members::ParadeScreen::movingParts];
    const Atom types = s[gamelib::members::ParadeScreen::movingPartsType];
    if (!atomIsNullOrUndefined(parts)) {
        for (double i = album::lengthOf(t, parts) - 1; i >= 0; --i) {
            const Obj part(t, album::elementAt(t, parts, i));
            const Atom type = atomIsNullOrUndefined(types) ? kUndefinedAtom : album::elementAt(t, types, i);
            // The type decides how a part is emptied, by its rider slots or as one figure. An
            // entry without a type is only taken off the lists.
            if (!atomIsNullOrUndefined(type)) {
                const std::string kind = progress_parade::textOf(t, type);
                if (kind == "car" || kind == "carmain")
                    progress_parade::clearFloat(s, part);
                else
                    s.call(gamelib::members::ParadeScreen::clearCustomer, { part.me });
                part.detach();
            }
            progress_parade::removeAt(s, i);
        }
    }
    s.put(gamelib::members::ParadeScreen::movingParts, kNullAtom);
    s.put(gamelib::members::ParadeScreen::movingPartsType, kNullAtom);
}

void ParadeScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    const Obj clip(t, game::construct(t, "paradeScreenMC"));
    s.put(gamelib::members::ParadeScreen::clip, clip.me);
    const double scale = clip.at(gamelib::members::HotshotEnemy::bg).num("scaleX");
    // The visible span in enlarged pixels, rounded up so that no strip is missing at the right.
    // From -100 to 580 this is 680 * 1.6 = 1088.
    const double width = std::ceil((s.right() - s.left()) * 1.6);
    const double month = album::toNumber(t, s.user().call(gamelib::members::UserData::getHolidayMonth));
    for (const char* art : { "bg", "fg" }) {
        // The frame has to be chosen before the art is flattened, since the bitmap keeps whatever
        // was showing. Month 0 uses frame 13; other values are frame numbers themselves.
        clip.at(art).frame(month == 0 ? 13 : month);
        clip.at(art).putBool("mouseEnabled", false);
        clip.at(art).putBool("mouseChildren", false);
    }
    const Obj backdrop
        = progress_parade::flatten(s, clip.at(gamelib::members::HotshotEnemy::bg), scale, width);
    s.put(gamelib::members::ParadeScreen::backdropBitmap, backdrop.me);
    s.put(gamelib::members::ParadeScreen::backdropBMP, backdrop["bitmapData"]);
    const Obj pixels = backdrop.at("bitmapData");
    game::logDebug(t,
        game::join(t,
            { game::textAtom(t, "Draw Parade BG: "), pixels["width"], game::textAtom(t, " x "),
                pixels["height"], game::textAtom(t, ", on screen as "), backdrop["width"],
                game::textAtom(t, " x "), backdrop["height"] }));
    // The bitmap goes to the very back, then the vector art it was drawn from is hidden and
    // removed.
    clip.call("addChildAt", { backdrop.me, album::number(t, 0) });
    clip.at(gamelib::members::HotshotEnemy::bg).putBool("visible", false);
    clip.call("removeChild", { clip[gamelib::members::HotshotEnemy::bg] });
    const Obj front = progress_parade::flatten(s, clip.at("fg"), scale, width);
    s.put(gamelib::members::ParadeScreen::foregroundBitmap, front.me);
    s.put(gamelib::members::ParadeScreen::foregroundBMP, front["bitmapData"]);
    // The bitmap takes the index of the art it replaces, so whatever lay in front of or behind
    // that art keeps its place.
    const double at = album::toNumber(t, clip.call("getChildIndex", { clip["fg"] }));
    if (at >= 0)
        clip.call("addChildAt", { front.me, album::number(t, at) });
    clip.at("fg").putBool("visible", false);
    clip.call("removeChild", { clip["fg"] });
    // Must exist before the parade can start, because the own float pushes its figures into this
    // list.
    s.put(gamelib::members::ParadeScreen::workers, badgeparts::vectorOf(t, "verodIred.models.Worker"));
    s.call(gamelib::members::ParadeScreen::setupCustomerGroups);
    // Only the parade that starts by itself counts as shown; a run from the panel leaves the
    // user's flag alone.
    if (!s.truth(gamelib::members::ParadeScreen::fromButton))
        s.user().putBool(gamelib::members::UserData::didShowParade, true);
    // Parts start 20 beyond the left offscreen edge, matching the 20 added beyond the right one
    // before they are removed.
    s.put(gamelib::members::ParadeScreen::startX, s.left() - 20);
    s.module()
        .at(gamelib::members::GameModule::apiHelper)
        .listen("screenResized", s.handler(gamelib::members::ParadeScreen::updateLayout));
    clip.at("start_btn").listen("mouseDown", s.handler(gamelib::members::ParadeScreen::clickStart));
    // Starting comes last, as the first release needs the clip, the groups, the trimmed order and
    // the start position. The null event stands for a start without a click and so without the
    // button sound.
    if (!s.truth(gamelib::members::ParadeScreen::fromButton))
        s.call(gamelib::members::ParadeScreen::clickStart, { kNullAtom });
}

void ParadeScreen_clickStart(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    const Obj sound = s.module().at(gamelib::members::GameModule::soundManager);
    if (p_e)
        album::playSound(t, s.module().me, "buttonclick.wav");
    // The current track is read before the switch; read afterwards, it would be the parade's own
    // title track and there would be nothing to go back to.
    s.put(gamelib::members::ParadeScreen::previousMusicTrack,
        sound[gamelib::members::SoundManager::playingWhichTrack]);
    sound.call(gamelib::members::SoundManager::switchMusic, { game::textAtom(t, "title") });
    s.putBool(gamelib::members::ParadeScreen::didSwitchMusic, true);
    s.call(gamelib::members::ParadeScreen::releaseNextGroup);
    s.putBool(gamelib::members::ParadeScreen::didStart, true);
    // The hidden button prevents a second start while a run is on. finishedParade shows it again
    // for the panel.
    s.clip().at("start_btn").putBool("visible", false);
}

void ParadeScreen_updateLayout(ScriptObject*, EventObject*, MethodEnv*)
{
}

// Adds the screen to its container, one screen width to the right for direction 1 and to the left
// for -1. With any other direction the position is unchanged. An error on the way is logged and
// does not reach the caller.
void ParadeScreen_addToContainer(ScriptObject* self, double p_direction, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    game::guarded(
        [&] {
            const Obj container = s.at(gamelib::members::ParadeScreen::container);
            const Obj clip = s.clip();
            // A clip that is already inside is not added again, since that would move it to the
            // front.
            if (!container.null() && !clip.null()
                && !album::truth(t, container.call("contains", { clip.me })))
                container.call("addChild", { clip.me });
            const double width = s.module().num(gamelib::members::GameModule::maxScreenWidth);
            if (p_direction == 1)
                clip.put("x", width);
            else if (p_direction == -1)
                clip.put("x", -width);
            // The cover is a black strip 200 wide and 320 high, made once and only for a screen
            // that slides. For direction 1 its right side touches the left offscreen edge; for -1
            // it begins at the right one.
            if (s.at(gamelib::members::ParadeScreen::coverPiece).null() && p_direction != 0) {
                const Obj cover(t, album::newClip(t));
                const Obj graphics = cover.at("graphics");
                graphics.call("beginFill", { album::number(t, 0), album::number(t, 1) });
                graphics.call("drawRect",
                    { album::number(t, 0), album::number(t, 0), album::number(t, 200),
                        album::number(t, 320) });
                graphics.call("endFill");
                if (p_direction == 1)
                    cover.put("x", s.left() - 200);
                else if (p_direction == -1)
                    cover.put("x", s.right());
                s.put(gamelib::members::ParadeScreen::coverPiece, cover.me);
                container.call("addChild", { cover.me });
            }
        },
        [&](const ScriptException& e) {
            game::logDebug(t,
                game::join(t,
                    { game::textAtom(t, "Error adding subscreen to container: "),
                        game::errorMessage(t, e) }));
        });
}

void ParadeScreen_removeFromContainer(ScriptObject* self, MethodEnv*)
{
    game::removeSectionFromContainer(self);
}

void ParadeScreen_isClosingContainerScreen(ScriptObject* self, MethodEnv*)
{
    // With the flag cleared, a following destroy leaves the music alone, so the track playing at
    // that time goes on.
    Parade(self).putBool(gamelib::members::ParadeScreen::didSwitchMusic, false);
}

// Takes the screen apart. The fields that the helpers read, such as the clip and the game object,
// are set to null at the very end, because the steps before still go through them.
void ParadeScreen_destroy(ScriptObject* self, MethodEnv*)
{
    const Parade s(self);
    Toplevel* t = s.t;
    if (s.truth(gamelib::members::ParadeScreen::didSwitchMusic) && !s.module().null())
        s.module()
            .at(gamelib::members::GameModule::soundManager)
            .call(gamelib::members::SoundManager::switchMusic,
                { s[gamelib::members::ParadeScreen::previousMusicTrack] });
    // These two are cleared even when there is no clip: the music is not switched back twice and
    // the end callback can no longer run.
    s.putBool(gamelib::members::ParadeScreen::didSwitchMusic, false);
    s.put(gamelib::members::ParadeScreen::outroCompleteFunction, kNullAtom);
    // The clip is null after a completed teardown, so a repeated call stops here.
    if (s.clip().null())
        return;
    s.clip().at("start_btn").unlisten("mouseDown", s.handler(gamelib::members::ParadeScreen::clickStart));
    s.module()
        .at(gamelib::members::GameModule::apiHelper)
        .unlisten("screenResized", s.handler(gamelib::members::ParadeScreen::updateLayout));
    progress_parade::releaseBitmap(
        s, gamelib::members::any::backdropBitmap, gamelib::members::any::backdropBMP);
    progress_parade::releaseBitmap(
        s, gamelib::members::any::foregroundBitmap, gamelib::members::any::foregroundBMP);
    // Done as at the end of a panel run: first the worker figures are destroyed, then the cars
    // that carry them are cleared and detached.
    progress_parade::dropWorkers(s);
    s.call(gamelib::members::ParadeScreen::cleanupMovingParts);
    game::dropCoverPiece(self);
    s.clip().detach();
    s.putBool(gamelib::members::ParadeScreen::didStart, false);
    for (const char* name : { gamelib::members::ParadeScreen::container, gamelib::members::ParadeScreen::clip,
             gamelib::members::any::gameObj })
        s.put(name, kNullAtom);
    (void)t;
}

} // namespace tvmplus
