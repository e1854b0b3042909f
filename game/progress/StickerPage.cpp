// game/progress/StickerPage.cpp: one page of the sticker album: its ten
// stickers, earned or not, the outline of one of them, and its slide in and
// out when the album turns.
#include "gen/game/StickerPage.h"
#include "game/core/GameLog.h"
#include "game/progress/AlbumParts.h"
#include "game/progress/BadgeParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>

namespace tvmplus {

namespace progress_page {

using album::Obj;

// Builds a clip of stickers, outlines one of them by sku, and eases the clip in from one side and
// out at the other. Page adds no fields to Obj: all state sits in the script object's members, so
// each function wraps the object afresh. The constructor stores the module, the screen and the
// direction before it calls setupPage, which reads them; updatePage then moves the clip one step
// per call. leavePage only switches the page to leaving, and updatePage reports the end of that
// slide to the screen, which destroys the page.
struct Page : Obj {
    explicit Page(ScriptObject* self)
        : Obj(self)
    {
    }
    Atom module() const { return (*this)[gamelib::members::any::gameObj]; }
    Obj badges() const
    {
        return Obj(t, game::get(t, module(), gamelib::members::GameModule::challengeManager));
    }
    Obj clip() const { return at(gamelib::members::any::clip); }
    Obj screen() const { return at(gamelib::members::any::screen); }
    Atom handler() const { return game::method(t, me, gamelib::members::any::clickSticker); }
};

Obj cell(const Obj& list, uint32_t i)
{
    return Obj(list.t, game::objectOf(list.me)->getUintProperty(i));
}

} // namespace progress_page

using album::Obj;
using progress_page::Page;

void StickerPage_construct(ScriptObject* self, MovieClipObject* p_gameObj, ScriptObject* p_screen,
    MovieClipObject* p_holder, double p_pageNumber, String* p_highlightSku, double p_moveDir, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    const Page p(self);
    p.put(gamelib::members::any::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    p.put(gamelib::members::any::screen, p_screen ? p_screen->toAtom() : kNullAtom);
    p.put(gamelib::members::StickerPage::pageNumber, p_pageNumber);
    p.put(gamelib::members::StickerPage::moveDir, p_moveDir);
    const Obj clip = p.screen().at(gamelib::members::any::clip);
    // The slide distance is the gap between the screen's two page buttons, so the screen must have
    // its clip laid out before it makes a page. Buttons at 0 and 480 give 480. setupPage needs the
    // value for the starting x.
    p.put(gamelib::members::StickerPage::offscreenPadding,
        clip.at("right_btn").num("x") - clip.at("left_btn").num("x"));
    p.call(gamelib::members::StickerPage::setupPage, { p_holder ? p_holder->toAtom() : kNullAtom });
    // This has to follow setupPage, because highlightSticker walks the stickers vector that
    // setupPage fills.
    if (p_highlightSku)
        p.call(gamelib::members::StickerPage::highlightSticker, { p_highlightSku->toAtom() });
}

void StickerPage_setupPage(ScriptObject* self, MovieClipObject* p_holder, MethodEnv*)
{
    const Page p(self);
    Toplevel* t = p.t;
    const Obj clip(t, album::newClip(t));
    p.put(gamelib::members::any::clip, clip.me);
    const Obj stickers(t, badgeparts::vectorOf(t, "vexa.display.MovieClip"));
    p.put(gamelib::members::any::stickers, stickers.me);
    const Obj badges = p.badges();
    const Obj user(t, game::get(t, p.module(), "userData"));
    ArrayObject* skus = dynamic_cast<ArrayObject*>(
        game::objectOf(badges.call(gamelib::members::ChallengeManager::getStickersForPage,
            { album::number(t, p.num(gamelib::members::StickerPage::pageNumber)) })));
    const Atom clips = game::definition(t, "quillane.api.utils.ClipUtility");
    // If the lookup gives no array, the loop is skipped and the page is still added and placed,
    // only empty.
    for (uint32_t i = 0; skus && i < skus->getLength(); ++i) {
        const Atom sku = skus->getUintProperty(i);
        const Obj sticker(t,
            game::call(t, clips, gamelib::members::ClipUtility::getNewMovieClip,
                { game::join(t, { game::textAtom(t, "stix_"), sku })->toAtom(), kTrueAtom, kFalseAtom }));
        // Each outline starts invisible; highlightSticker shows one by raising its alpha to 1.
        sticker.at("lines").put("alpha", 0.0);
        sticker.put("x", badges.call(gamelib::members::ChallengeManager::getStickerX, { sku }));
        sticker.put("y", badges.call(gamelib::members::ChallengeManager::getStickerY, { sku }));
        // The clip carries its own sku, which is how highlightSticker and clickSticker tell the
        // stickers apart later.
        sticker.put(gamelib::members::StickerData::sku, sku);
        const Atom badge
            = badges.call(gamelib::members::ChallengeManager::getChallengeIndexForSticker, { sku });
        // Frame 1 shows a sticker whose badge the user has, frame 2 one still to be earned.
        sticker.frame(album::truth(t, user.call(gamelib::members::UserData::hasBadge, { badge })) ? 1 : 2);
        clip.call("addChild", { sticker.me });
        sticker.listen("mouseDown", p.handler());
        stickers.call("push", { sticker.me });
    }
    if (p_holder)
        game::call(t, p_holder->toAtom(), "addChild", { clip.me });
    const double dir = p.num(gamelib::members::StickerPage::moveDir);
    const double padding = p.num(gamelib::members::StickerPage::offscreenPadding);
    // Direction 1 starts the page at +padding and -1 at -padding, from where updatePage brings it
    // to 0. Direction 0 puts it in place at once, without a slide.
    clip.put("x", dir == 0 ? 0 : dir == 1 ? padding : dir == -1 ? -padding : clip.num("x"));
}

// Sets every outline on each call, so the previous one goes out without being remembered. A null
// sku, or one that is not on this page, leaves them all hidden.
void StickerPage_highlightSticker(ScriptObject* self, String* p_sku, MethodEnv*)
{
    const Page p(self);
    const Obj stickers = p.at(gamelib::members::any::stickers);
    const uint32_t n = uint32_t(stickers.num("length"));
    for (uint32_t i = 0; i < n; ++i) {
        const Obj sticker = progress_page::cell(stickers, i);
        const Atom sku = sticker[gamelib::members::StickerData::sku];
        const bool match = p_sku && atomIsString(sku) && atomPointer<String>(sku)->equals(p_sku);
        sticker.at("lines").put("alpha", match ? 1.0 : 0.0);
    }
}

void StickerPage_clickSticker(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    const Page p(self);
    Toplevel* t = p.t;
    // currentTarget is the clip the listener was added to, so a press on a child of the sticker
    // still finds the sku.
    const Atom sku = game::get(t, game::get(t, p_e->toAtom(), "currentTarget"), "sku");
    const Atom badge
        = p.badges().call(gamelib::members::ChallengeManager::getChallengeIndexForSticker, { sku });
    game::logDebug(t, game::text(t, "MOUSEUP STICKER"));
    album::playSound(t, p.module(), "buttonclick.wav");
    const Obj screen = p.screen();
    // The screen keeps the last clicked badge for both stickers and panels, so a second click on
    // the same badge gets the sound and nothing more.
    if (t->core()->equals(screen[gamelib::members::any::lastClickedValue], badge) == kTrueAtom)
        return;
    p.call(gamelib::members::StickerPage::highlightSticker, { sku });
    // The flags ask the screen to scroll the list but not to show a page, since this sticker's
    // page is already in view.
    screen.call(gamelib::members::StickerScreen::hiliteSticker, { badge, kFalseAtom, kTrueAtom });
    screen.put(gamelib::members::any::lastClickedValue, badge);
}

void StickerPage_leavePage(ScriptObject* self, double p_dir, MethodEnv*)
{
    const Page p(self);
    p.putBool(gamelib::members::any::isLeaving, true);
    // The direction of the new turn replaces the one the page came in with, so it leaves the same
    // way as its successor arrives.
    p.put(gamelib::members::StickerPage::moveDir, p_dir);
    p.clip().putBool("mouseEnabled", false);
    p.clip().putBool("mouseChildren", false);
}

void StickerPage_updatePage(ScriptObject* self, MethodEnv*)
{
    const Page p(self);
    const Obj clip = p.clip();
    if (clip.null())
        return;
    const double x = clip.num("x");
    if (p.truth(gamelib::members::any::isLeaving)) {
        // The target is on the far side: with padding 480 and direction 1 the page heads for -480,
        // while the new one comes from +480.
        const double target = -(p.num(gamelib::members::StickerPage::offscreenPadding)
            * p.num(gamelib::members::StickerPage::moveDir));
        const double moved = x + (target - x) * 0.25;
        clip.put("x", moved);
        // Each step covers a quarter of what is left and would never quite arrive, so 2 pixels
        // away counts as gone. From -477.5 the step reaches -478.125, which is 1.875 short, and
        // the page ends there.
        if (std::fabs(target - moved) <= 2) {
            game::logDebug(p.t, game::text(p.t, "REMOVE LEAVING PAGE"));
            // The screen destroys this very page during the call, so nothing after it may use the
            // page's members.
            p.screen().call(gamelib::members::StickerScreen::removeLastStickerPage);
        }
        return;
    }
    if (x == 0)
        return;
    const double moved = x + (0 - x) * 0.25;
    clip.put("x", std::fabs(moved) <= 1 ? 0 : moved);
}

void StickerPage_destroy(ScriptObject* self, MethodEnv*)
{
    const Page p(self);
    const Obj stickers = p.at(gamelib::members::any::stickers);
    if (!stickers.null()) {
        // The index is a double so that it can fall to -1 and end the loop; an empty vector starts
        // there. Going backwards keeps each index in line with the pop.
        for (double i = stickers.num("length") - 1; i >= 0; --i) {
            const Obj sticker = progress_page::cell(stickers, uint32_t(i));
            sticker.detach();
            sticker.unlisten("mouseDown", p.handler());
            stickers.call("pop");
        }
    }
    p.put(gamelib::members::any::stickers, kNullAtom);
    p.clip().detach();
    p.put(gamelib::members::any::screen, kNullAtom);
    p.put(gamelib::members::any::clip, kNullAtom);
    p.put(gamelib::members::any::gameObj, kNullAtom);
}

} // namespace tvmplus
