// game/shop/LobbyEditorLooks.cpp: how the lobby editor looks: the room
// drawn once into a backdrop bitmap (at the display's upscale, at most
// twice the art), the palette of colour squares for the trim and the
// countertop with its two swatch buttons, the one-time hints over the
// editor, and the message strip that drops for 60 frames.
#include "game/core/ScriptGuards.h"
#include "game/core/StreetBackdrop.h"
#include "game/shop/LobbyEditorParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvmplus {

using namespace game;

namespace lobbylooks {

using namespace lobbyeditor;

// Height of the lobby art before scaling. createLobbyBackdropBitmap multiplies it by the drawing
// scale, so a scale of 1.5 gives a bitmap 720 pixels high.
constexpr double kBackdropHeight = 480;

double colourField(ScriptObject* self, std::string_view name)
{
    return shop::numberAt(self->toplevel(), userData(self), name);
}
Atom paletteImage(ScriptObject* self)
{
    return atomOf(Editor(self).paletteBMP());
}
// Both coordinates are cut to whole pixels before the lookup, so a press at 47.8 reads column 47.
// Cutting rounds towards zero, so a point already checked to lie inside the image stays inside it.
double pixelAt(Toplevel* t, Atom pixels, double x, double y)
{
    return shop::numberOf(
        t, call(t, pixels, "getPixel", { number(t, std::trunc(x)), number(t, std::trunc(y)) }));
}
// The transform comes from the screen's own createColorTransform, reached by a script call, and is
// then written into the clip's transform. A later tint replaces the earlier one instead of adding
// to it.
void tint(ScriptObject* self, Atom clip, double colour)
{
    Toplevel* t = self->toplevel();
    set(t, get(t, clip, "transform"), "colorTransform",
        call(t, self->toAtom(), gamelib::members::any::createColorTransform, { number(t, colour) }));
}
// The palette closes at once.
void closePalette(ScriptObject* self)
{
    Editor editor(self);
    editor.setIsChangingTrim(false);
    editor.setIsChangingCountertop(false);
    editor.setIsPaletteOpen(false);
    shop::setNumber(self->toplevel(), part(self, "palette"), "y", editor.paletteClosedY());
}
// Opens the palette for one target, the trim when the flag is true and the countertop when it is
// false. The palette's y is not touched here; only the open flag changes, whereas closePalette
// sets the position itself.
void openPalette(ScriptObject* self, bool trim)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    // Anything but a plain true refuses the press and leaves flags, selector and hint as they
    // were.
    if (call(t, me, gamelib::members::any::canClick) != kTrueAtom)
        return;
    // The two flags are set as opposites, so a press on the other button while the palette is open
    // switches the target. clickChooseColor relies on them to know which colour to store.
    editor.setIsChangingTrim(trim);
    editor.setIsChangingCountertop(!trim);
    editor.setIsPaletteOpen(true);
    // One selector marker serves both targets, so it is moved to the remembered square of the
    // chosen one. Those positions come from setupSelectedSwatches or from the last pick.
    const Atom selector = part(self, "palette.holder.selector");
    shop::setNumber(t, selector, "x", trim ? editor.selectedTrimX() : editor.selectedTopX());
    shop::setNumber(t, selector, "y", trim ? editor.selectedTrimY() : editor.selectedTopY());
    // The hint's name has to be read before removeContextTraining below, which resets it to
    // "none". With the order swapped, the hint would never be recorded as learned here.
    if (shop::textOf(editor.whichContextTraining()) == "toptrim")
        call(t, userData(self), gamelib::members::UserData::setTrained, { textOf(t, "toptrim") });
    call(t, me, gamelib::members::any::removeContextTraining);
    call(t, me, gamelib::members::LobbyEditorScreen::closeInventory);
}

} // namespace lobbylooks

// Builds the palette when p_create is true and takes it down when it is false. The two halves
// mirror each other: each listener added in one is dropped in the other with the same event name
// and handler.
void LobbyEditorScreen_setupPalette(ScriptObject* self, bool p_create, MethodEnv*)
{
    using namespace lobbylooks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    const Atom holder = part(self, "palette.holder");
    // The holder listens for touch or mouse depending on the input mode, while the two colour
    // buttons use mouseDown in both. The name is worked out again at teardown, so the mode must be
    // the same then for the listener to match.
    const char* press = multiTouch(self) ? "touchBegin" : "mouseDown";
    if (!p_create) {
        if (BitmapObject* shown = editor.paletteBitmap())
            shop::removeFromParent(t, shown->toAtom());
        editor.setPaletteBitmap(nullptr);
        if (BitmapDataObject* pixels = editor.paletteBMP())
            call(t, pixels->toAtom(), "dispose");
        // The field is emptied once the pixels are disposed, so that clickChooseColor and
        // setupSelectedSwatches find no image and stop instead of reading dead pixels.
        editor.setPaletteBMP(nullptr);
        shop::listen(t, holder, press, me, gamelib::members::LobbyEditorScreen::clickChooseColor, false);
        shop::listen(t, part(self, "countertop_color"), "mouseDown", me,
            gamelib::members::LobbyEditorScreen::clickEditCountertop, false);
        shop::listen(t, part(self, "trim_color"), "mouseDown", me,
            gamelib::members::LobbyEditorScreen::clickEditTrim, false);
        return;
    }
    // The library bitmap, at its own size (it brings its own pixels).
    const Atom pixels = construct(t, "colorswatches");
    // The pixels must be stored before setupSelectedSwatches runs below, because it searches this
    // image for the colours in use.
    editor.setPaletteBMP(static_cast<BitmapDataObject*>(objectOf(pixels)));
    const Atom shown = construct(t, "vexa.display.Bitmap", { pixels, textOf(t, "auto"), kTrueAtom });
    editor.setPaletteBitmap(static_cast<BitmapObject*>(objectOf(shown)));
    // Index 0 puts the image beneath the holder's other children, so the selector stays visible on
    // top of it.
    call(t, holder, "addChildAt", { shown, number(t, 0) });
    // The palette starts closed; the swatches are heard.
    shop::setNumber(t, part(self, "palette"), "y", editor.paletteClosedY());
    shop::listen(t, holder, press, me, gamelib::members::LobbyEditorScreen::clickChooseColor, true);
    call(t, me, gamelib::members::LobbyEditorScreen::setupSelectedSwatches);
    shop::listen(t, part(self, "countertop_color"), "mouseDown", me,
        gamelib::members::LobbyEditorScreen::clickEditCountertop, true);
    shop::listen(t, part(self, "trim_color"), "mouseDown", me,
        gamelib::members::LobbyEditorScreen::clickEditTrim, true);
}

// Takes a general event because the press may be a touch or a mouse event, depending on what
// setupPalette listened for; both are read through localX and localY.
void LobbyEditorScreen_clickChooseColor(ScriptObject* self, EventObject* p_event, MethodEnv*)
{
    using namespace lobbylooks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    const Atom pixels = paletteImage(self);
    if (atomIsNullOrUndefined(pixels))
        return;
    // A press beside the image leaves the palette open.
    const double lx = shop::numberAt(t, atomOf(p_event), "localX"),
                 ly = shop::numberAt(t, atomOf(p_event), "localY");
    const double w = shop::numberAt(t, pixels, "width"), h = shop::numberAt(t, pixels, "height");
    // The test is written as a negated whole so that a coordinate that is not a number also fails
    // it. With a width of 120, a press at 119.5 counts and one at 120 does not.
    if (!(lx >= 0 && ly >= 0 && lx < w && ly < h))
        return;
    // The colour under the pointer; the selection snaps to its square.
    const double c = pixelAt(t, pixels, lx, ly);
    const double size = editor.selectedSwatchSize();
    const Atom user = userData(self);
    if (editor.isChangingTrim()) {
        // Picking the colour already in use skips this block, so didChange is not raised for a
        // pick that alters nothing.
        if (c != colourField(self, gamelib::members::UserData::lobbyTrim)) {
            set(t, user, gamelib::members::UserData::lobbyTrim, number(t, c));
            // The furniture's window tints are refreshed for a trim change only; the countertop
            // branch has no such step.
            call(t, me, gamelib::members::LobbyEditorScreen::updateWindowTints);
            // Rounds down to the left edge of the square: with squares of 20, a press at 47 gives
            // floor(2.35) * 20 = 40. The row works the same way, so 33 becomes 20.
            editor.setSelectedTrimX(std::floor(lx / size) * size);
            editor.setSelectedTrimY(std::floor(ly / size) * size);
            // updateColorSwatch reads the colour back from the user data, so the new value must
            // already be stored there.
            call(t, me, gamelib::members::LobbyEditorScreen::updateColorSwatch, { kTrueAtom, kFalseAtom });
            editor.setDidChange(true);
        }
    } else if (editor.isChangingCountertop()) {
        if (c != colourField(self, gamelib::members::UserData::lobbyTop)) {
            set(t, user, gamelib::members::UserData::lobbyTop, number(t, c));
            editor.setSelectedTopX(std::floor(lx / size) * size);
            editor.setSelectedTopY(std::floor(ly / size) * size);
            call(t, me, gamelib::members::LobbyEditorScreen::updateColorSwatch, { kFalseAtom, kTrueAtom });
            editor.setDidChange(true);
        }
    }
    // The same colour again closes and redraws too.
    closePalette(self);
    // The trim and countertop are painted into the backdrop's pixels, so a new colour shows up
    // only after the whole bitmap is built again. This has to follow the store into the user data.
    call(t, me, gamelib::members::LobbyEditorScreen::updateLobbyBitmap);
    playSound(self, "buttonclick.wav");
    // Any pick inside the image marks the hint as learned, whether or not it was on display;
    // openPalette does so only while that hint is showing.
    call(t, user, gamelib::members::UserData::setTrained, { textOf(t, "toptrim") });
}

void LobbyEditorScreen_updateWindowTints(ScriptObject* self, MethodEnv*)
{
    using namespace lobbylooks;
    Toplevel* t = self->toplevel();
    // A missing list counts as empty, and empty slots within it are skipped.
    ScriptObject* items = Editor(self).furniItems();
    for (uint32_t i = 0, n = items ? lengthOf(t, items->toAtom()) : 0; i < n; ++i) {
        const Atom item = elementAt(t, items->toAtom(), i);
        if (!atomIsNullOrUndefined(item))
            call(t, item, gamelib::members::FurnitureItem::updateWindowTint);
    }
}

void LobbyEditorScreen_clickEditTrim(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    lobbylooks::openPalette(self, true);
}

void LobbyEditorScreen_clickEditCountertop(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    lobbylooks::openPalette(self, false);
}

// Moves the message strip by one step per call. While either message flag is set the strip eases
// down and then waits; once both are clear it eases back up.
void LobbyEditorScreen_updateMessagePanel(ScriptObject* self, MethodEnv*)
{
    using namespace lobbylooks;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    const Atom panel = part(self, "messagepanel");
    if (atomIsNullOrUndefined(panel))
        return;
    double y = shop::numberAt(t, panel, "y");
    if (editor.isShowingNoRoom() || editor.isShowingHolidayMatch()) {
        // Down by thirds, then 60 frames there.
        const double down = editor.messagePanelDownY();
        if (y < down) {
            // Each call covers a third of the remaining distance: from 90 away it goes to 60, then
            // 40, then about 26.7. Such steps shrink without quite arriving, so the last 1.2 is
            // jumped, here on the eleventh call. Landing exactly on the target matters because the
            // wait below starts only when y is no longer less than down.
            y += (down - y) / 3;
            if (std::fabs(down - y) <= 1.2)
                y = down;
            shop::setNumber(t, panel, "y", y);
        } else {
            // The timer counts only calls made with the strip fully down, so the time spent
            // dropping is not taken from the reading time.
            editor.setMessagePanelTimer(editor.messagePanelTimer() + 1);
            if (editor.messagePanelTimer() >= editor.messagePanelTimerMax()) {
                // Both flags fall together, whichever message was showing, and the next call
                // starts the way up. The timer is left at its limit; showing a message sets it
                // back to zero.
                editor.setIsShowingNoRoom(false);
                editor.setIsShowingHolidayMatch(false);
            }
        }
        return;
    }
    // Up by quarters.
    const double up = editor.messagePanelUpY();
    if (y > up) {
        y += (up - y) * 0.25;
        if (std::fabs(up - y) <= 1.2)
            y = up;
        shop::setNumber(t, panel, "y", y);
    }
}

void LobbyEditorScreen_updateColorSwatch(ScriptObject* self, bool p_trim, bool p_countertop, MethodEnv*)
{
    using namespace lobbylooks;
    Toplevel* t = self->toplevel();
    // One call refreshes one button: with both flags true the trim is chosen, and with neither
    // nothing happens.
    if (!p_trim && !p_countertop)
        return;
    // The button shows the colour in use.
    const double colour = colourField(
        self, p_trim ? gamelib::members::UserData::lobbyTrim : gamelib::members::UserData::lobbyTop);
    const Atom button = part(self, p_trim ? "trim_color" : "countertop_color");
    tint(self, get(t, button, "colorclip"), colour);
    // A light icon on dark colours, a dark one on light colours.
    const Atom colours = game::definition(t, "quillane.api.utils.ColorUtility");
    const Atom rgb = call(t, colours, gamelib::members::ColorUtility::uintToRGB, { number(t, colour) });
    const bool dark = t->core()->atomToNumber(call(
                          t, colours, gamelib::members::ColorUtility::getLightness, { number(t, colour) }))
        <= 0.26;
    // The icon keeps the button's hue but moves away from its brightness. On a dark colour each
    // channel gains 128 up to 255, so 40 becomes 168 and 200 becomes 255. On a light one it drops
    // to 40 percent, so 200 becomes 80.
    double channel[3];
    for (int i = 0; i < 3; ++i) {
        const double v = t->core()->atomToNumber(get(t, rgb, std::string(1, "rgb"[i])));
        channel[i] = dark ? std::min(255.0, v + 128) : v * 0.4;
    }
    const Atom icon = call(t, colours, gamelib::members::ColorUtility::RGBtoHex,
        { number(t, channel[0]), number(t, channel[1]), number(t, channel[2]) });
    tint(self, get(t, button, "icon"), t->core()->atomToNumber(icon));
}

// Finds the squares holding the saved colours so that openPalette can place the selector on them.
// Colours are compared exactly, so one that is not in the image matches no square.
void LobbyEditorScreen_setupSelectedSwatches(ScriptObject* self, MethodEnv*)
{
    using namespace lobbylooks;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    const Atom pixels = paletteImage(self);
    // The size divides the image into columns and rows, so it must be greater than zero for the
    // loops to end.
    const double size = editor.selectedSwatchSize();
    // This start value remains if there is no image or no square matches the trim. The other three
    // coordinates keep their earlier values in that case.
    editor.setSelectedTrimX(size);
    if (atomIsNullOrUndefined(pixels))
        return;
    const double w = shop::numberAt(t, pixels, "width"), h = shop::numberAt(t, pixels, "height");
    const double top = colourField(self, gamelib::members::UserData::lobbyTop),
                 trim = colourField(self, gamelib::members::UserData::lobbyTrim);
    // The last match in column order wins; a square of both is the countertop's.
    for (double i = 0; i < std::ceil(w / size); ++i)
        for (double j = 0; j < std::ceil(h / size); ++j) {
            // The sample is taken 2 pixels inside the square, away from the border with its
            // neighbour. With squares of 15.5, column 1 starts at 15.5, rounds to 16 and is read
            // at 18.
            const double px = std::round(i * size), py = std::round(j * size);
            // Rounding the count up can add a sliver at the edge. A width of 121 with squares of
            // 20 gives 7 columns; the last starts at 120, and its sample at 122 would lie outside,
            // so it is skipped.
            if (!(px + 2 < w && py + 2 < h))
                continue;
            const double c = pixelAt(t, pixels, px + 2, py + 2);
            if (c == top) {
                // Stores the unrounded start of the square, which is the same grid position
                // clickChooseColor gets from its rounding down.
                editor.setSelectedTopX(i * size);
                editor.setSelectedTopY(j * size);
            } else if (c == trim) {
                editor.setSelectedTrimX(i * size);
                editor.setSelectedTrimY(j * size);
            }
        }
}

// Replaces the backdrop with a freshly drawn one. The old pixels are disposed explicitly before
// their bitmap is dropped, as a full-size backdrop is large and would otherwise keep its memory
// until collected.
void LobbyEditorScreen_updateLobbyBitmap(ScriptObject* self, MethodEnv*)
{
    using namespace lobbylooks;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    if (BitmapObject* old = editor.backdropBitmap()) {
        const Atom pixels = get(t, old->toAtom(), "bitmapData");
        if (!atomIsNullOrUndefined(pixels))
            call(t, pixels, "dispose");
        shop::removeFromParent(t, old->toAtom());
        editor.setBackdropBitmap(nullptr);
    }
    const Atom made = call(t, self->toAtom(), gamelib::members::LobbyEditorScreen::createLobbyBackdropBitmap);
    editor.setBackdropBitmap(static_cast<BitmapObject*>(objectOf(made)));
    call(t, part(self, "bgholder"), "addChild", { made });
}

BitmapObject* LobbyEditorScreen_createLobbyBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    using namespace lobbylooks;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    // The backdrop's width at the drawing scale.
    const double s = std::min(
        editor.backdropDrawMaxUpscale(), moduleNumber(self, gamelib::members::GameModule::upscaleAmount));
    // Two factors make up the drawing scale, but only s is undone on display. With s at 2 and
    // LOBBY_SCALE at 0.5, the scale is 1: the bitmap is 480 high and is shown 240 high.
    const double scale = s
        * shop::numberAt(
            t, definition(t, "verodIred.data.GameData"), gamelib::members::GameData::LOBBY_SCALE);
    const double width = std::ceil(editor.largestBitmapWidth() * scale);
    log(t, { textOf(t, "Use Bitmap Width: "), number(t, width) });
    // The designs, the colours and the masks (the parts stand in the
    // art's holder when it has one).
    const Atom art = construct(t, "lobbyBackdropMC");
    const Atom holder = get(t, art, gamelib::members::any::holder);
    const Atom room = atomIsNullOrUndefined(holder) ? art : holder;
    // The art has to be fully dressed and tinted before the draw below, since the bitmap is a
    // snapshot and later changes to the art would not reach it.
    dressLobby(t, room, userData(self), 13, 10);
    tint(self, get(t, room, "countertop"), colourField(self, gamelib::members::UserData::lobbyTop));
    // The lobby drawn once into a bitmap at that scale.
    const Atom pixels = construct(t, "vexa.display.BitmapData",
        { number(t, std::trunc(width)), number(t, std::trunc(kBackdropHeight * scale)), kTrueAtom,
            number(t, 0xFFFFFF) });
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, scale), number(t, 0), number(t, 0), number(t, scale), number(t, 0), number(t, 0) });
    // Draws the outer art, not just the holder that was dressed, so the holder's own placement
    // within the art is kept.
    call(t, pixels, "draw", { art, matrix, kNullAtom, kNullAtom, kNullAtom, kFalseAtom });
    // The bitmap is shown at the screen's scale.
    const Atom bitmap = construct(t, "vexa.display.Bitmap", { pixels, textOf(t, "auto"), kFalseAtom });
    set(t, bitmap, "smoothing", kTrueAtom);
    // Shrinks the display by the upscale, so the extra pixels add sharpness and not size.
    shop::setNumber(t, bitmap, "scaleX", 1 / s);
    shop::setNumber(t, bitmap, "scaleY", 1 / s);
    // How much memory the backdrop takes, for the log.
    const double pw = shop::numberAt(t, pixels, "width"), ph = shop::numberAt(t, pixels, "height");
    // The estimate takes 4 bytes per pixel: 1000 x 960 comes to 3750 K.
    log(t,
        { textOf(t, "Lobby Backdrop: "), number(t, pw), textOf(t, " x "), number(t, ph),
            textOf(t, ", RAM = "), number(t, pw * ph * 4 / 1024), textOf(t, " K") });
    log(t,
        { textOf(t, "Returned Bitmap: "), get(t, bitmap, "width"), textOf(t, " x "),
            get(t, bitmap, "height") });
    return static_cast<BitmapObject*>(objectOf(bitmap));
}

ScriptObject* LobbyEditorScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    return objectOf(tintTransform(self->toplevel(), p_color));
}

// Shows one hint by moving a shared overlay to the frame labelled p_which. The overlay is created
// on first use and reused until it is removed.
void LobbyEditorScreen_showContextTraining(ScriptObject* self, String* p_which, MethodEnv*)
{
    using namespace lobbylooks;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    const Atom which = shop::orNull(p_which);
    // A label the overlay lacks is reported and the overlay goes.
    const auto missing = [&] {
        error(t, { textOf(t, "Error - Context Training Doesn't Exist Yet: "), which });
        // The message bar is guarded on its own so that a failure in it cannot prevent the
        // overlay's removal just below.
        guarded([&] {
            call(t,
                get(t, moduleField(self, gamelib::members::GameModule::apiHelper),
                    gamelib::members::APIHelper::api),
                gamelib::members::any::showMessageBar,
                { join(t, { textOf(t, "Training Doesn't Exist Yet: "), which })->toAtom(), kFalseAtom,
                    number(t, -1) });
        });
        if (MovieClipObject* overlay = editor.trainingClip())
            shop::removeFromParent(t, overlay->toAtom());
        editor.setTrainingClip(nullptr);
        editor.setWhichContextTraining(text(t, "none"));
    };
    // Stays false if anything in the guarded block throws, so a failed jump and a jump that lands
    // on another label both end in missing().
    bool found = false;
    guarded(
        [&] {
            if (!editor.trainingClip()) {
                const Atom overlay = shop::newClip(t, "trainingMC");
                editor.setTrainingClip(static_cast<MovieClipObject*>(objectOf(overlay)));
                call(t, clipOf(self), "addChild", { overlay });
                shop::takesNoPointer(t, overlay);
            }
            // The name is recorded before the jump is known to work; missing() puts it back to
            // "none" on failure.
            editor.setWhichContextTraining(p_which);
            const Atom overlay = atomOf(editor.trainingClip());
            call(t, overlay, "gotoAndStop", { which });
            // A timeline without the label may stay where it was.
            found = t->core()->equals(get(t, overlay, "currentLabel"), which) == kTrueAtom;
        },
        [&](const ScriptException&) {});
    if (!found)
        missing();
    // The pointers follow the colour buttons.
    if (MovieClipObject* overlay = editor.trainingClip()) {
        const Atom clip = overlay->toAtom();
        for (const char* name : { "align_countertop", "align_trim" }) {
            // Looked up after the jump because the pointers belong to the overlay's current frame,
            // which may hold one, both or neither.
            const Atom pointer = call(t, clip, "getChildByName", { textOf(t, name) });
            if (atomIsNullOrUndefined(pointer))
                continue;
            const char* button = std::string_view(name) == "align_trim" ? "trim_color" : "countertop_color";
            // Only x follows the button: a button at 300 puts its pointer at 322.
            shop::setNumber(t, pointer, "x", shop::numberAt(t, part(self, button), "x") + 22);
        }
    }
}

void LobbyEditorScreen_removeContextTraining(ScriptObject* self, MethodEnv*)
{
    using namespace lobbylooks;
    Editor editor(self);
    if (MovieClipObject* overlay = editor.trainingClip()) {
        shop::removeFromParent(self->toplevel(), overlay->toAtom());
        editor.setTrainingClip(nullptr);
    }
    // The name is reset even when no overlay was up, so openPalette cannot take an old hint for
    // one on display.
    editor.setWhichContextTraining(text(self->toplevel(), "none"));
}

// Announces a theme whose position in themeTagsPerMonth equals the user's holiday month. An
// unknown theme gives -1 and stops here, and so does position 0, even if the month were 0 as well.
void LobbyEditorScreen_checkForHolidayMatch(ScriptObject* self, String* p_theme, MethodEnv*)
{
    using namespace lobbylooks;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    const double i = shop::numberOf(t,
        call(t, get(t, gameData(self), gamelib::members::GameData::themeTagsPerMonth), "indexOf",
            { shop::orNull(p_theme) }));
    if (!(i > 0)
        || i != shop::numberOf(t, call(t, userData(self), gamelib::members::UserData::getHolidayMonth)))
        return;
    editor.setIsShowingNoRoom(false);
    editor.setIsShowingHolidayMatch(true);
    // Starting from zero gives the new message its full wait, even if the strip is already down
    // for another one.
    editor.setMessagePanelTimer(0);
    shop::gotoFrame(t, part(self, "messagepanel"), 2);
    playSound(self, "getstar.wav");
}

void LobbyEditorScreen_showNoRoomWarning(ScriptObject* self, MethodEnv*)
{
    using namespace lobbylooks;
    Editor editor(self);
    editor.setIsShowingNoRoom(true);
    editor.setMessagePanelTimer(0);
    // Frame 1 of the panel carries this warning and frame 2 the holiday match. The strip itself is
    // moved by updateMessagePanel, which sees the flag set above.
    shop::gotoFrame(self->toplevel(), part(self, "messagepanel"), 1);
}

} // namespace tvmplus
