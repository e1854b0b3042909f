// game/progress/PrizePopup.cpp: the banner of a mastered special's prize:
// made, it grants the prize (furniture looked up first, else clothing, an
// owned garment swapped for a recolour the player lacks), then drops in,
// rests and flies back up. A press sends it back without its rest.
#include "gen/game/PrizePopup.h"
#include "game/core/GameLog.h"
#include "game/progress/AlbumParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>

namespace tvmplus {

namespace progress_prize {

using album::Obj;

// A view over the script object that keeps no state of its own. Each method here makes a fresh
// one, and module() and clip() read the members at every call, so after destroy they give a null
// object rather than an old one.
struct Popup : Obj {
    explicit Popup(ScriptObject* self)
        : Obj(self)
    {
    }
    Obj module() const { return at(gamelib::members::any::gameObj); }
    Obj clip() const { return at(gamelib::members::any::clip); }
};

} // namespace progress_prize

using album::Obj;
using progress_prize::Popup;

void PrizePopup_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    String* p_prizeSKU, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    const Popup p(self);
    p.put(gamelib::members::any::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    p.put(gamelib::members::any::prizeSKU, p_prizeSKU ? p_prizeSKU->toAtom() : kNullAtom);
    // Must come after the two members are set, because setupScreen reads gameObj and prizeSKU. The
    // container is handed over as an argument and is not kept.
    p.call(gamelib::members::any::setupScreen, { p_container ? p_container->toAtom() : kNullAtom });
}

// Builds the banner at its start height, grants the prize, then attaches the listeners that drive
// the rest. The grant happens here, not when the banner lands, so pressing it early does not lose
// the prize.
void PrizePopup_setupScreen(ScriptObject* self, MovieClipObject* p_container, MethodEnv*)
{
    const Popup p(self);
    Toplevel* t = p.t;
    const Obj module = p.module();
    const Obj clip(t, game::construct(t, "prize_popup"));
    p.put(gamelib::members::any::clip, clip.me);
    clip.put("scaleX", p[gamelib::members::PrizePopup::targetScale]);
    clip.put("scaleY", p[gamelib::members::PrizePopup::targetScale]);
    clip.put("x", p[gamelib::members::any::targetX]);
    clip.put("y", p[gamelib::members::any::startY]);
    // With no container the prize is still granted and the listeners still attached; the banner is
    // just not added anywhere.
    if (p_container)
        game::call(t, p_container->toAtom(), "addChild", { clip.me });
    const Atom sku = p[gamelib::members::any::prizeSKU];
    const Obj user = module.at("userData");
    const Obj furniture(t,
        module.at(gamelib::members::GameModule::gameData)
            .call(gamelib::members::GameData::getFurniFromTag, { sku }));
    const Atom format = game::construct(t, "vexa.text.TextFormat");
    game::set(t, format, "kerning", kTrueAtom);
    const Obj title = clip.at("title_txt");
    // Stores the thumb even when it is null, so that destroy can find what was added. A null thumb
    // is not put on the banner.
    const auto showThumb = [&](Atom thumb) {
        p.put(gamelib::members::PrizePopup::prizeThumb, thumb);
        if (!atomIsNullOrUndefined(thumb))
            clip.at("thumb").call("addChild", { thumb });
    };
    const Atom at50 = album::number(t, 50), at100 = album::number(t, 100);
    // Furniture wins: a SKU known to both catalogues is granted as furniture, and the clothing
    // lookup is not made.
    if (!furniture.null()) {
        showThumb(
            module.at(gamelib::members::GameModule::gameData)
                .call(gamelib::members::GameData::generateFurniThumb, { sku, at50, at50, at100, at100 }));
        title.put("text", furniture["title"]);
        user.call(
            gamelib::members::UserData::earnMinigameFurniture, { sku, album::number(t, -1), kTrueAtom });
    } else if (!Obj(t,
                   module.at(gamelib::members::GameModule::clothingData)
                       .call(gamelib::members::ClothingData::getItemFromSKU, { sku }))
                    .null()) {
        // The SKU that comes back may differ from the one asked for. From here on the thumb, the
        // title and the grant all use granted, so what the banner shows is what the player
        // receives, and prizeSKU is updated to agree.
        const Atom granted = user.call(gamelib::members::UserData::adjustClothingIfAlreadyOwned, { sku });
        p.put(gamelib::members::any::prizeSKU, granted);
        const Obj clothing = module.at(gamelib::members::GameModule::clothingData);
        showThumb(clothing.call(gamelib::members::ClothingData::generateClothingThumb,
            { granted,
                module.at(gamelib::members::GameModule::workerData)[gamelib::members::WorkerData::gender],
                at50, at50, at100, at100 }));
        title.put("text",
            Obj(t, clothing.call(gamelib::members::ClothingData::getItemFromSKU, { granted }))["title"]);
        user.call(
            gamelib::members::UserData::earnMinigameClothing, { granted, album::number(t, -1), kTrueAtom });
    } else {
        // A prize the catalogues do not have: nothing to grant, and the
        // banner comes down untitled rather than failing the order.
        game::logError(
            t, game::join(t, { game::textAtom(t, "Error: no furniture or clothing for prize "), sku }));
    }
    // Has to follow the title assignments, because setTextFormat styles the text already in the
    // field and not text set later.
    title.call("setTextFormat", { format });
    clip.listen("enterFrame", game::method(t, p.me, gamelib::members::any::updateScreen));
    clip.listen("mouseDown", game::method(t, p.me, gamelib::members::any::clickScreen));
    album::playSound(t, module.me, "getstar.wav");
}

// Runs once a frame through three phases: drop until isDown, rest until isReturning, then rise.
// Each of the first two returns at its end, so the next phase starts on the following frame.
void PrizePopup_updateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    const Popup p(self);
    const Obj clip = p.clip();
    if (clip.null())
        return;
    if (!p.truth(gamelib::members::PrizePopup::isDown)) {
        const double y = clip.num("y");
        const double d = p.num(gamelib::members::any::targetY) - y;
        // Covers a quarter of the remaining distance each frame. From -100 towards 0 the banner
        // goes to -75, then -56.25, slowing as it nears.
        clip.put("y", y + d * 0.25);
        // The distance tested is the one before this frame's step. Easing by quarters would keep
        // creeping closer without a clear end, so the last unit is closed by setting the target
        // exactly.
        if (std::fabs(d) <= 1) {
            clip.put("y", p[gamelib::members::any::targetY]);
            p.putBool(gamelib::members::PrizePopup::isDown, true);
        }
        return;
    }
    if (!p.truth(gamelib::members::any::isReturning)) {
        // Counted before the test: starting from 0 with a maximum of 3, the third resting frame
        // sets isReturning and the fourth is the first to move.
        p.put(gamelib::members::any::waitTimer, p.num(gamelib::members::any::waitTimer) + 1);
        if (p.num(gamelib::members::any::waitTimer) >= p.num(gamelib::members::PrizePopup::waitTimerMax))
            p.putBool(gamelib::members::any::isReturning, true);
        return;
    }
    // The speed grows before it is applied. From 0 with an acceleration of 2 the banner rises 2,
    // then 4, then 6, which is 12 in three frames.
    p.put(gamelib::members::any::returnSpeed,
        p.num(gamelib::members::any::returnSpeed) + p.num(gamelib::members::PrizePopup::returnSpeedAccel));
    clip.put("y", clip.num("y") - p.num(gamelib::members::any::returnSpeed));
    // Back at or above the start height, the module is asked to remove the popup. Nothing is
    // touched after this call, as it may lead to destroy.
    if (clip.num("y") <= p.num(gamelib::members::any::startY))
        p.module().call(gamelib::members::GameModule::removePrizePopup);
}

// A press during the drop does not cut it short: updateScreen tests isDown first, so the banner
// lands and then goes straight to its return. A press while already returning is ignored.
void PrizePopup_clickScreen(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    const Popup p(self);
    if (p.truth(gamelib::members::any::isReturning))
        return;
    p.putBool(gamelib::members::any::isReturning, true);
    p.put(gamelib::members::any::waitTimer, p[gamelib::members::PrizePopup::waitTimerMax]);
    // The rising banner stops taking mouse input, so further presses are not caught by it.
    p.clip().putBool("mouseEnabled", false);
    p.clip().putBool("mouseChildren", false);
}

void PrizePopup_destroy(ScriptObject* self, MethodEnv*)
{
    const Popup p(self);
    const Obj clip = p.clip();
    if (!clip.null()) {
        // The listeners are named by the same object and members as in setupScreen; removal has to
        // match what was attached. A change to one list needs the same change in the other.
        clip.unlisten("enterFrame", game::method(p.t, p.me, gamelib::members::any::updateScreen));
        clip.unlisten("mouseDown", game::method(p.t, p.me, gamelib::members::any::clickScreen));
    }
    p.at(gamelib::members::PrizePopup::prizeThumb).detach();
    p.put(gamelib::members::PrizePopup::prizeThumb, kNullAtom);
    clip.detach();
    // With clip null, an updateScreen call that still arrives returns at its first check.
    p.put(gamelib::members::any::clip, kNullAtom);
    p.put(gamelib::members::any::gameObj, kNullAtom);
}

} // namespace tvmplus
