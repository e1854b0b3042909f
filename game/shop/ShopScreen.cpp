// game/shop/ShopScreen.cpp: the shop between working days: its HUD stays,
// its panel slides in from the right and, when the player leaves, out to
// the left, after which the between-days panel comes back and the game
// module removes the shop. Here: building and taking down, the HUD's
// buttons, the tips, the layout by screen width and the frame.
#include "game/core/GameLog.h"
#include "game/orders/OrderParts.h"
#include "game/shop/ShopScreenParts.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

using namespace game;

namespace shopscreen {

// The controls and fields placed by screen width: at 480, 568 and 694.
struct Place {
    // The prefix decides where updateLayout writes x: a child of the HUD, a child of the clip, or,
    // without a prefix, a numeric field of the screen itself.
    const char* target; // "hud.", "clip." or a field of the screen
    double narrow, middle, wide;
};
// The left and right buttons add up to 480 at each width, so they stay mirrored about x 240. The
// labels stand 51, 64 and 71 apart. The main palette starts 50, 61 or 77 right of the holiday
// column, which is 35 wide, so their press areas do not overlap.
constexpr Place kPlaces[] = {
    { "hud.left_btn", -39, -84, -107 },
    { "hud.right_btn", 519, 564, 587 },
    { "hud.back_btn", -39, -84, -107 },
    { "hud.label_upgrades", 97, 64, 48 },
    { "hud.label_furniture", 148, 128, 119 },
    { "hud.label_posters", 199, 192, 190 },
    { "hud.label_wallpaper", 250, 256, 261 },
    { "hud.label_flooring", 301, 320, 332 },
    { "hud.label_clothing", 352, 384, 403 },
    { "clip.theme_btn", 10, -35, -52 },
    { "clip.gender", 407, 451, 470 },
    { "clip.arrow_left", 20, -20, -20 },
    { "clip.arrow_right", 461, 501, 501 },
    { gamelib::members::ShopScreen::themeSelectStartX, 10, -11, -11 },
    { gamelib::members::ShopScreen::paletteStartX, 60, 32, 32 },
    { gamelib::members::ShopScreen::holidayPaletteStartX, 10, -29, -45 },
    { gamelib::members::ShopScreen::holidayLabelX, 46, 13, 4 },
};

// The HUD's buttons and their handlers; every section label answers with
// clickSectionButton.
struct Press {
    // The button is a child of the HUD clip and the handler a method of the screen; setupHUD looks
    // both up by these names.
    const char* button;
    const char* handler;
};
constexpr Press kHudPresses[] = { { "back_btn", gamelib::members::ShopScreen::clickBackButton },
    { "left_btn", gamelib::members::ShopScreen::clickLeftButton },
    { "right_btn", gamelib::members::ShopScreen::clickRightButton } };

std::string labelOf(std::string_view section)
{
    // clickSectionButton undoes this by cutting the section out after "label_", so the prefix must
    // be the same in both places and in the clip's child names.
    return "label_" + std::string(section);
}

double edge(Toplevel* t, Atom module, const char* name)
{
    return shop::numberAt(t, module, name);
}

// The panel clipped to the visible stage; its content from OFFSCREEN_LEFT
// on is drawn from clip.x on, so it looks unchanged while it moves.
void clipToStage(ScriptObject* self)
{
    // Setting a scrollRect makes the content at its left edge appear at clip.x. With a left edge
    // of -44 and the clip at 0, everything would jump 44 to the right, and moving the clip to -44
    // cancels that. The shift is added to x, so a second call without a reset between them would
    // move the panel twice.
    Toplevel* t = self->toplevel();
    const Atom module = moduleOf(self);
    const double left = edge(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT),
                 right = edge(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT);
    const Atom clip = clipOf(self);
    set(t, clip, "scrollRect",
        construct(t, "vexa.geom.Rectangle",
            { number(t, left), number(t, 0), number(t, right - left), number(t, 320) }));
    shop::setNumber(t, clip, "x", shop::numberAt(t, clip, "x") + left);
}

Atom tabStrip(Toplevel* t, Atom clip, std::string_view section)
{
    return get(t, clip, section == "clothing" ? "tabs_clothing" : "tabs_furniture");
}

} // namespace shopscreen

void ShopScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    // The base class is constructed first, as the rest works on the finished clip. The lists and
    // the game object are then stored before setupScreen, which starts from the game module and
    // ends by opening a section.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    std::vector<std::string_view> names, firsts;
    ArrayObject* subsections = texts(t, {});
    // The three lists are filled in one pass and so share an index: entry i of the names, the
    // subsections and the last chosen subsections belongs to the same section. Anything that
    // reorders one must reorder all.
    for (const Section& section : kSections) {
        names.push_back(section.name);
        firsts.push_back(section.firstChoice);
        std::vector<std::string_view> subs(section.subsections);
        call(t, subsections->toAtom(), "push", { texts(t, subs)->toAtom() });
    }
    Screen screen(self);
    screen.setSections(texts(t, names));
    screen.setSubsections(subsections);
    screen.setLastChosenSubsections(texts(t, firsts));
    screen.setGameObj(p_gameObj);
    call(t, self->toAtom(), gamelib::members::ShopScreen::setupScreen);
}

// The steps build on one another: the clips come first because the setup methods look up their
// children, the layout follows, and the first section is selected last, when positions and
// listeners are in place.
void ShopScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    Screen screen(self);
    // The shop's HUD and clip, over the game.
    const Atom hud = shop::newClip(t, "shop_hud");
    screen.setHudclip(static_cast<MovieClipObject*>(objectOf(hud)));
    call(t, get(t, module, gamelib::members::GameModule::gameOverlay), "addChild", { hud });
    const Atom clip = shop::newClip(t, "shopScreenMC");
    screen.setClip(static_cast<MovieClipObject*>(objectOf(clip)));
    call(t, get(t, hud, "holder"), "addChild", { clip });
    // Off the right edge, clipped to the stage.
    set(t, clip, "x", get(t, module, gamelib::members::GameModule::maxScreenWidth));
    // The clip was just put at maxScreenWidth, and this adds the left edge to it. With a width of
    // 568 and a left edge of -44 it starts at 524 and heads for -44, so it travels exactly one
    // full width.
    clipToStage(self);
    screen.setTargetX(edge(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT));
    // The body clothing is shown on.
    const Atom gender
        = get(t, get(t, module, gamelib::members::GameModule::workerData), gamelib::members::any::gender);
    screen.setPreviewGender(t->core()->atomToString(gender));
    const Atom male
        = get(t, definition(t, "verodIred.data.WorkerData"), gamelib::members::WorkerData::GENDER_MALE);
    shop::gotoFrame(t, get(t, clip, gamelib::members::any::gender),
        shop::textOf(t, gender) == shop::textOf(t, male) ? 1 : 2);
    shop::listen(t, get(t, clip, gamelib::members::any::gender), shop::kPress, me,
        gamelib::members::ShopScreen::clickGender, true);
    // The HUD, tabs, colours, tips, swatches and theme filter.
    call(t, me, gamelib::members::ShopScreen::setupHUD, { kTrueAtom });
    call(t, me, gamelib::members::ShopScreen::setupTabs, { kTrueAtom });
    call(t, me, gamelib::members::ShopScreen::setupColors, { kTrueAtom });
    call(t, me, gamelib::members::ShopScreen::updateTips);
    call(t, me, gamelib::members::ShopScreen::setupSwatches, { kTrueAtom });
    call(t, me, gamelib::members::ShopScreen::setupThemeSelect, { kTrueAtom });
    call(t, me, gamelib::members::ShopScreen::setupConfirmScreen, { kTrueAtom });
    // Called directly, with null for the event, because no resize has happened yet. The palette
    // and scrollbar positions must be known before selectMode fills the screen.
    call(t, me, gamelib::members::ShopScreen::updateLayout, { kNullAtom });
    // Laid out now and on each resize; purchase and frames are heard.
    shop::listen(t, get(t, module, gamelib::members::GameModule::apiHelper), "screenResized", me,
        gamelib::members::ShopScreen::updateLayout, true);
    shop::listen(
        t, get(t, clip, "purchase_btn"), shop::kPress, me, gamelib::members::ShopScreen::clickPurchase, true);
    shop::listen(t, clip, "enterFrame", me, gamelib::members::ShopScreen::updateScreen, true);
    // The shop opens on its first section.
    call(t, me, gamelib::members::ShopScreen::selectMode, { textAtom(t, kSections[0].name) });
}

// One walk serves both directions: true adds the listeners and false, from destroy, removes them.
// Button, event and handler are the same both times, which removal needs to find what was added.
// The other setup methods follow this pattern.
void ShopScreen_setupHUD(ScriptObject* self, bool p_isSetup, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    const Atom hud = hudOf(self);
    for (const Press& press : kHudPresses)
        shop::listen(t, get(t, hud, press.button), shop::kPress, self->toAtom(), press.handler, p_isSetup);
    for (const Section& section : kSections)
        shop::listen(t, get(t, hud, labelOf(section.name)), shop::kPress, self->toAtom(),
            gamelib::members::ShopScreen::clickSectionButton, p_isSetup);
}

void ShopScreen_setupTabs(ScriptObject* self, bool p_isSetup, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    const Atom clip = clipOf(self);
    for (std::string_view section : { std::string_view("clothing"), std::string_view("furniture") }) {
        const Atom strip = tabStrip(t, clip, section);
        // The number of tabs comes from the section table, so each subsection listed there needs a
        // child named tab_0, tab_1 and so on in the strip.
        const size_t count = kSections[sectionIndex(section)].subsections.size();
        for (size_t k = 0; k < count; ++k)
            shop::listen(t, get(t, strip, "tab_" + std::to_string(k)), shop::kPress, self->toAtom(),
                gamelib::members::ShopScreen::clickSubTab, p_isSetup);
        // Both strips start hidden. Taking down leaves their visibility alone, since the clip is
        // about to leave the stage anyway.
        if (p_isSetup)
            shop::show(t, strip, false);
    }
}

void ShopScreen_setupThemeSelect(ScriptObject* self, bool p_isSetup, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    const Atom button = get(t, clipOf(self), "theme_btn");
    // The look is reset only on setup, where the filter begins with no theme chosen; taking down
    // just removes the listener.
    if (p_isSetup) {
        shop::gotoFrame(t, get(t, button, "icon"), 13);
        shop::setText(t, get(t, button, "theme_txt"), "ANY THEME");
        shop::show(t, get(t, button, "icon_base"), false);
    }
    shop::listen(
        t, button, shop::kPress, self->toAtom(), gamelib::members::ShopScreen::clickOpenTheme, p_isSetup);
}

void ShopScreen_setupSwatches(ScriptObject* self, bool p_isSetup, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    const Atom panel = get(t, clipOf(self), "swatchpanel");
    // These are the same four children that clickChooseColor compares with the event's
    // currentTarget, so names and range must agree with the loop there.
    for (int k = 1; k <= 4; ++k)
        shop::listen(t, get(t, panel, "color" + std::to_string(k)), shop::kPress, self->toAtom(),
            gamelib::members::ShopScreen::clickChooseColor, p_isSetup);
}

void ShopScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom coords = definition(t, "quillane.api.utils.CoordUtility");
    for (const Place& place : kPlaces) {
        // Each x is worked out by the shared helper from the three candidates, given in the order
        // narrow, middle, wide. Only x is laid out here; y stays as it is.
        const Atom x = call(t, coords, gamelib::members::CoordUtility::getX,
            { number(t, place.narrow), number(t, place.middle), number(t, place.wide) });
        const std::string_view target = place.target;
        if (target.starts_with("hud."))
            set(t, get(t, hudOf(self), target.substr(4)), "x", x);
        else if (target.starts_with("clip."))
            set(t, get(t, clipOf(self), target.substr(5)), "x", x);
        else
            set(t, me, target, x);
    }
    Screen screen(self);
    const Atom clip = clipOf(self);
    // The arrows are read after the loop has moved them, so the scrollbar follows the new width.
    // With arrows at 20 and 461 and a padding of 10, the ball starts at 30 and has a range of 441
    // - 20 = 421.
    const double left = shop::numberAt(t, get(t, clip, "arrow_left"), "x");
    const double right = shop::numberAt(t, get(t, clip, "arrow_right"), "x");
    screen.setScrollbarStartX(left + screen.scrollbarPaddingX());
    screen.setScrollbarRange(right - left - 2 * screen.scrollbarPaddingX());
    if (MovieClipObject* holder = screen.scrollerClip())
        set(t, holder->toAtom(), "x", get(t, moduleOf(self), gamelib::members::GameModule::OFFSCREEN_LEFT));
    // An existing row was built for the old width and is filled again. During setupScreen this
    // test keeps the first layout from filling a row that does not exist yet.
    if (screen.scroller()) {
        logDebug(t, text(t, "Layout size change, repopulate scroller!"));
        call(t, me, gamelib::members::ShopScreen::populateScroller);
    }
}

// The HUD's handlers and clickPurchase ask this before acting, so a condition added here would
// hold for all of them at once. As it stands no press is refused.
bool ShopScreen_canClick(ScriptObject*, MethodEnv*)
{
    return true;
}

void ShopScreen_clickBackButton(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Screen screen(self);
    // A press counts only when the panel is at rest and no action is pending. A second one during
    // the slide would run clipToStage again and shift the panel by the left edge once more.
    if (screen.isAnimatingIn() || screen.isAnimatingOut() || shop::textOf(screen.action()) != "none"
        || call(t, me, gamelib::members::ShopScreen::canClick) != kTrueAtom)
        return;
    call(t, me, gamelib::members::ShopScreen::hideButtons);
    screen.setIsAnimatingOut(true);
    screen.setIsAnimatingIn(false);
    call(t, me, gamelib::members::ShopScreen::startClosingScreen);
    // updateScreen looks for this word when the slide out ends, and only then brings back the
    // between-days panel and has the shop removed.
    screen.setAction(text(t, "back"));
    playClick(self);
}

void ShopScreen_clickLeftButton(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::ShopScreen::canClick) != kTrueAtom)
        return;
    // The step wraps round: from the first section, 0 - 1 = -1 becomes the last index.
    // clickRightButton does the same the other way, going from the last section to 0.
    int i = sectionIndex(modeOf(self)) - 1;
    if (i < 0)
        i = kSectionCount - 1;
    call(t, self->toAtom(), gamelib::members::ShopScreen::selectMode, { textAtom(t, kSections[i].name) });
    playClick(self);
}

void ShopScreen_clickRightButton(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::ShopScreen::canClick) != kTrueAtom)
        return;
    int i = sectionIndex(modeOf(self)) + 1;
    if (i >= kSectionCount)
        i = 0;
    call(t, self->toAtom(), gamelib::members::ShopScreen::selectMode, { textAtom(t, kSections[i].name) });
    playClick(self);
}

void ShopScreen_clickSectionButton(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::ShopScreen::canClick) != kTrueAtom)
        return;
    // The label's name after "label_" is the section; a press that names
    // none opens the piece the split gives, as the label's script does.
    const std::string name
        = shop::textOf(t, get(t, get(t, p_e ? p_e->toAtom() : kNullAtom, "currentTarget"), "name"));
    // For "label_posters" the prefix is found at 0 and the six characters are skipped, leaving
    // "posters". Without the prefix, undefined is handed to selectMode rather than an empty text.
    const size_t at = name.find("label_");
    const Atom section = at == std::string::npos ? kUndefinedAtom : textAtom(t, name.substr(at + 6));
    call(t, self->toAtom(), gamelib::members::ShopScreen::selectMode, { section });
    playClick(self);
}

void ShopScreen_hideButtons(ScriptObject* self, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    const Atom hud = hudOf(self);
    // The buttons are only hidden; their listeners stay until destroy calls setupHUD with false.
    for (const char* button : { "back_btn", "left_btn", "right_btn" })
        shop::show(t, get(t, hud, button), false);
    for (const Section& section : kSections)
        shop::show(t, get(t, hud, labelOf(section.name)), false);
}

void ShopScreen_startClosingScreen(ScriptObject* self, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    const Atom module = moduleOf(self);
    // The slide in ended with x at 0 and no scrollRect, so the panel has to be clipped again
    // before it moves. The target is one full width left of its clipped place: with -44 and 568
    // that is -612.
    clipToStage(self);
    Screen(self).setTargetX(edge(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT)
        - edge(t, module, gamelib::members::GameModule::maxScreenWidth));
}

void ShopScreen_updateTips(ScriptObject* self, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    // The total is asked for afresh on each call and written as text. It is not watched for
    // changes, so whatever spends tips has to call this, as clickConfirmPurchase does.
    const Atom tips = call(t, moduleField(self, gamelib::members::GameModule::userData),
        gamelib::members::UserData::getTipsTotal, { kTrueAtom });
    set(t, get(t, clipOf(self), "tips_txt"), "text", t->core()->atomToString(tips)->toAtom());
}

void ShopScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    Screen screen(self);
    // destroy sets both fields to null, so a frame that still arrives after it does nothing.
    if (!screen.gameObj() || !screen.clip())
        return;
    const Atom clip = clipOf(self);
    // The row, the scroll ball and the item at the middle.
    if (ScriptObject* scroller = screen.scroller()) {
        // The row moves first, then its position is read, so the ball shows this frame's place. At
        // a fraction of 0.5, a start of 30 and a range of 421, the ball stands at 240.5.
        call(t, scroller->toAtom(), gamelib::members::any::updateScreen);
        const double percent
            = shop::numberOf(t, call(t, scroller->toAtom(), gamelib::members::any::getPercent));
        shop::setNumber(
            t, get(t, clip, "scrollball"), "x", screen.scrollbarStartX() + percent * screen.scrollbarRange());
        // This runs on every frame while there is a row, also during the slides.
        // clickColorPaletteSwatch counts on it when it clears the selection to have the item named
        // again.
        followCentre(self);
    }
    // Halving the gap, measured before this frame's step; the way out
    // is not snapped, the way in is.
    if (!screen.isAnimatingOut() && !screen.isAnimatingIn())
        return;
    // Each frame covers half of what is left. A gap of 100 shrinks to 50, 25 and so on, and the
    // eighth frame measures 0.78, which is under the limit of 1 and ends the slide.
    const double gap = screen.targetX() - shop::numberAt(t, clip, "x");
    shop::setNumber(t, clip, "x", shop::numberAt(t, clip, "x") + gap * 0.5);
    if (std::fabs(gap) > 1)
        return;
    if (screen.isAnimatingOut()) {
        if (shop::textOf(screen.action()) == "back") {
            const Atom module = moduleOf(self);
            call(t, module, gamelib::members::GameModule::showStartDayPanel, { kFalseAtom });
            call(t, module, gamelib::members::GameModule::removeShopScreen);
        }
        // The way out stops here, so the steps below, which settle the panel in its open place, do
        // not run on a shop that has just been removed.
        return;
    }
    // The panel settles at 0, not at targetX, because the scrollRect is dropped just after. The
    // left edge that clipToStage added to x is needed only while the clip is cut, so both must go
    // together or the content jumps.
    shop::setNumber(t, clip, "x", 0);
    screen.setIsAnimatingIn(false);
    set(t, clip, "scrollRect", kNullAtom);
    logDebug(t, text(t, "DONE ANIMATING IN"));
}

void ShopScreen_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Screen screen(self);
    const Atom clip = clipOf(self);
    // The module is fetched up front, as the resize listener has to be removed from its apiHelper
    // and gameObj is cleared at the end.
    const Atom module = moduleOf(self);
    // The shop's buttons are no longer heard.
    if (screen.clip()) {
        set(t, clip, "scrollRect", kNullAtom);
        // The purchase and gender listeners were added directly in setupScreen, so none of the
        // setup methods called below with false covers them.
        shop::listen(t, get(t, clip, "purchase_btn"), shop::kPress, me,
            gamelib::members::ShopScreen::clickPurchase, false);
        shop::listen(t, get(t, clip, gamelib::members::any::gender), shop::kPress, me,
            gamelib::members::ShopScreen::clickGender, false);
    }
    // The row goes.
    if (ScriptObject* scroller = screen.scroller()) {
        // The row is told to destroy itself while the screen still holds it; then the field is
        // cleared, so that later checks for a scroller find none.
        call(t, scroller->toAtom(), gamelib::members::any::destroy);
        screen.setScroller(nullptr);
    }
    if (MovieClipObject* holder = screen.scrollerClip()) {
        shop::removeFromParent(t, holder->toAtom());
        screen.setScrollerClip(nullptr);
    }
    // Frames and resizes are no longer heard.
    if (screen.clip())
        shop::listen(t, clip, "enterFrame", me, gamelib::members::ShopScreen::updateScreen, false);
    if (screen.gameObj())
        shop::listen(t, get(t, module, gamelib::members::GameModule::apiHelper), "screenResized", me,
            gamelib::members::ShopScreen::updateLayout, false);
    // The HUD, tabs, colours, swatches and theme filter are taken down.
    if (screen.clip() && screen.hudclip()) {
        // These calls look up children of the clip and the HUD to remove their listeners, so they
        // must run before both fields are set to null below.
        call(t, me, gamelib::members::ShopScreen::setupHUD, { kFalseAtom });
        call(t, me, gamelib::members::ShopScreen::setupTabs, { kFalseAtom });
        call(t, me, gamelib::members::ShopScreen::setupColors, { kFalseAtom });
        call(t, me, gamelib::members::ShopScreen::setupSwatches, { kFalseAtom });
        call(t, me, gamelib::members::ShopScreen::setupThemeSelect, { kFalseAtom });
        call(t, me, gamelib::members::ShopScreen::setupConfirmScreen, { kFalseAtom });
        call(t, me, gamelib::members::ShopScreen::removeColorPalette);
    }
    // The clips leave the stage.
    shop::removeFromParent(t, clip);
    shop::removeFromParent(t, hudOf(self));
    // The fields are cleared only after the clips have been taken from the stage, since hudOf and
    // the calls above still need them.
    screen.setClip(nullptr);
    screen.setHudclip(nullptr);
    screen.setGameObj(nullptr);
}

} // namespace tvmplus
