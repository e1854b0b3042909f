// game/save/UserData.cpp: the save record itself: its lists, the training
// flag names and rank titles it holds for the progress rules, and the topping
// indexes it builds from the catalogue's unlock list. Every field with a
// constant initial value is declared with it (game/save/decl/UserData.decl).
#include "gen/game/UserData.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <iterator>
#include <string_view>

namespace tvmplus {

using namespace game;

namespace {

using Access = gamelib::UserDataSlotsAccess<>;

// Entry i of trainingFlags belongs to entry i here.
constexpr std::string_view kTrainingFlagNames[] = { "boost", "closer", "critic", "ribbon", "decorate",
    "inventory", "poster", "furni", "ticket", "toptrim", "lobbypoints", "minigame", "server", "santa",
    "season", "clothingbonus", "stickeropenmenu", "stickeropencustomers", "stickersort", "stickergivegift",
    "customeroutfit", "bringspecial", "openspecial", "cheatsheet", "listspecial", "setspecial",
    "bonusspecial", "givecoupon", "ticketbuttons", "tickettray", "tickettrayclose", "closerorder",
    "closerplate", "closerarrangeplate", "closerscoop", "closerscoopdrop", "bronzeorder", "bringspecialorder",
    "multidrop" };
static_assert(std::size(kTrainingFlagNames) == 39);

// By rank; no rank is 0, whose title is a placeholder.
constexpr std::string_view kRankTitles[] = { "!", "Newbie", "Mint Master", "Banana Fan", "Toffee Expert",
    "Burple Buddy", "Peanut Pro", "Saffron Server", "Kaju Katli Fan", "Kanji Hero", "Jackfruit Fan",
    "Macaron Master", "Cremebury Buddy", "Cheep Champ", "Lemonade Ace", "Spring Florist", "Kiwi Master",
    "Mallow Master", "Churro Champion", "Champurrado Champ", "Capirotada Blender", "Lemon Lover",
    "Passionfruit Pro", "Lemon Wedge Whiz", "Luau Punch Pro", "Derp Server", "Coolada Lover", "Powsicle Pal",
    "Rocketeer", "Watermelon Master", "Crackle Crumbler", "Hot Rod Hero", "Curveball Cruncher",
    "Baseball Pitcher", "Fluff Fanatic", "Sunflower Server", "Vadezi Master", "Caramel Apple Expert",
    "Banana Dipper", "Cotton Candy Fan", "Lollipop Pro", "Raisin Wrangler", "Cobweb Rippler", "Arachnologist",
    "Witch's Brew Buddy", "Optometrist", "Rocky Roadster", "Pumpkin Pro", "Buckeye Buddy",
    "Creme Brulee Champ", "Pecan Professional", "Pretzel Expert", "Wintergreen Whiz", "Candy Cane Hero",
    "Santa's Helper", "Frostcap Fan", "Mint Bar Buddy", "Tutti Frutti Fan", "Meringue Master", "Flavor X Fan",
    "Candy Counter", "Swizzle Server", "Cherry Cordial Pro", "Heart Hero", "Strawberry Dipper",
    "Cheesecake Champ", "Better Than Zumpa!" };
static_assert(std::size(kRankTitles) == 67);

// The lists a record starts with empty, in declaration order.
constexpr void (Access::*kEmptyLists[])(ArrayObject*) = { &Access::setCustomersUnlocked,
    &Access::setCustomerStars, &Access::setCustomerSeals, &Access::setCustomerVisits,
    &Access::setCustomerFirstVisit, &Access::setCustomerSecondOutfits, &Access::setCustomerWearing,
    &Access::setTrainingFlags, &Access::setToppingsUnlocked, &Access::setToppingsRevealed,
    &Access::setToppingIndexes, &Access::setToppingNames, &Access::setBonusUpgrades,
    &Access::setFurniInventory, &Access::setLobbyPlacement, &Access::setClothingInventory,
    &Access::setHasNewClothingTypes, &Access::setMedalsEarned, &Access::setMedalProgress,
    &Access::setMedalsViewed, &Access::setSpecialsOwned, &Access::setSpecialFromCustomer,
    &Access::setSpecialsServed, &Access::setSpecialStars, &Access::setSpecialsViewed };

// One count per minigame.
constexpr double kPerMinigame[] = { 0, 0, 0, 0, 0, 0, 0 };

bool isToppingEntry(Atom type)
{
    if (!atomIsString(type))
        return false;
    String* text = atomPointer<String>(type);
    return text->equalsLatin1("topping") || text->equalsLatin1("toppingfiller");
}

} // namespace

void UserData_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    Access slots(self);
    for (auto store : kEmptyLists)
        (slots.*store)(arrayClassOf(t)->newArray());
    slots.setMinigamesPlayed(numbers(t, kPerMinigame));
    slots.setMinigamePrizes(numbers(t, kPerMinigame));
    slots.setTrainingFlagNames(texts(t, kTrainingFlagNames));
    slots.setRankTitles(texts(t, kRankTitles));
    slots.setGameObj(p_gameObj);
    call(t, self->toAtom(), gamelib::members::UserData::setupToppingIndexes);
}

// The topping index of a tag is its position among the unlock list's
// "topping" and "toppingfiller" entries.
void UserData_setupToppingIndexes(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    ArrayObject* tags = arrayClassOf(t)->newArray();
    slots.setToppingIndexes(tags);
    ArrayObject* titles = arrayClassOf(t)->newArray();
    slots.setToppingNames(titles);
    const Atom game = slots.gameObj() ? slots.gameObj()->toAtom() : kNullAtom;
    const Atom catalogue
        = atomIsNull(game) ? kNullAtom : get(t, game, gamelib::members::GameModule::gameData);
    // A catalogue without its unlock list unlocks nothing: no topping has
    // an index yet.
    const Atom list = atomIsNullOrUndefined(catalogue)
        ? kNullAtom
        : get(t, catalogue, gamelib::members::GameData::unlockArray);
    auto* entries = dynamic_cast<ArrayObject*>(objectOf(list));
    if (!entries)
        return;
    for (uint32_t i = 0; i < entries->getLength(); ++i) {
        const Atom entry = entries->getUintProperty(i);
        if (!objectOf(entry) || !isToppingEntry(get(t, entry, "type")))
            continue;
        tags->push(get(t, entry, gamelib::members::any::tag));
        titles->push(get(t, entry, "title"));
    }
}

} // namespace tvmplus
