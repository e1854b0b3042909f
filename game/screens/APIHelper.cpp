// game/screens/APIHelper.cpp: the platform facade the game module makes at
// start-up: the studio API object, the extension glue and the promotion
// loader, the game's event bus (broadcastEvent), the links it opens outside
// the game, and its fixed answers about ads and achievements: no ad is ever
// shown, so every request is answered at once with "interstitialFail".
#include "gen/game/APIHelper.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/screens/LinkCheck.h"
#include "gen/game/GameMembers.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

void APIHelper_construct(EventDispatcherObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    set(self->toplevel(), self->toAtom(), gamelib::members::APIHelper::gameObj,
        p_gameObj ? p_gameObj->toAtom() : kNullAtom);
}

void APIHelper_initAPI(EventDispatcherObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom api = construct(
        t, "quillane.api.QuillaneAPI", { get(t, self->toAtom(), gamelib::members::APIHelper::gameObj) });
    set(t, self->toAtom(), gamelib::members::APIHelper::api, api);
    call(t, api, gamelib::members::any::initAPI);
}

void APIHelper_initExtensions(EventDispatcherObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    logDebug(t, text(t, "Init Extensions: "));
    logDebug(t, text(t, "Init iOS Extensions: "));
    const Atom helper = construct(
        t, "verodIred.utils.ExtensionAppleHelper", { get(t, me, gamelib::members::APIHelper::gameObj) });
    set(t, me, gamelib::members::APIHelper::appleHelper, helper);
    call(t, helper, gamelib::members::any::initExtensions);
    // The loader fetches nothing until the title screen asks it to.
    set(t, me, gamelib::members::APIHelper::promoLoader,
        construct(t, "verodIred.utils.AppPromoLoader",
            { me, get(t, me, gamelib::members::APIHelper::gameSKU), textAtom(t, "ios") }));
}

void APIHelper_broadcastEvent(EventDispatcherObject* self, String* p_type, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom type = p_type ? p_type->toAtom() : kNullAtom;
    logInfo(t, join(t, { textAtom(t, "Broadcast an event: "), type }));
    call(t, self->toAtom(), "dispatchEvent",
        { construct(t, "vexa.events.Event", { type, kTrueAtom, kFalseAtom }) });
}

bool APIHelper_canShowAds(EventDispatcherObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom helper = get(t, self->toAtom(), gamelib::members::APIHelper::appleHelper);
    return !atomIsNullOrUndefined(helper) && call(t, helper, gamelib::members::any::canShowAds) == kTrueAtom;
}

void APIHelper_showAd(EventDispatcherObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom helper = get(t, self->toAtom(), gamelib::members::APIHelper::appleHelper);
    if (!atomIsNullOrUndefined(helper) && call(t, helper, gamelib::members::any::canShowAds) == kTrueAtom)
        call(t, helper, gamelib::members::any::showAd);
    else
        call(t, self->toAtom(), gamelib::members::APIHelper::broadcastEvent,
            { textAtom(t, "interstitialFail") });
}

bool APIHelper_hasAchievements(EventDispatcherObject*, MethodEnv*)
{
    return false;
}

// The device reports no statistics anywhere: a save asks, nothing is sent.
void APIHelper_submitStats(EventDispatcherObject*, MethodEnv*)
{
}

// Links come from downloaded promotion images and web pages as well as from
// the game's own settings, so only web addresses are opened; anything else
// (another scheme, the empty text) is logged and dropped.
void APIHelper_showAppStoreProduct(EventDispatcherObject* self, String* p_url, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom url = p_url ? p_url->toAtom() : kNullAtom;
    logDebug(t, join(t, { textAtom(t, "Click link: "), url }));
    if (!isWebAddress(p_url)) {
        logError(
            t, join(t, { textAtom(t, "Not opening a link that is not an http or https address: "), url }));
        return;
    }
    PackageFunctions::navigateToURL(
        t, objectOf(construct(t, "vexa.net.URLRequest", { url })), text(t, "_blank"));
}

} // namespace tvmplus
