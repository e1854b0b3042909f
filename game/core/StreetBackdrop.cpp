// game/core/StreetBackdrop.cpp: the street backdrop's bitmaps. The scene
// clip rests at (clipTargetX, clipY) scaled by the outdoor scale; each
// bitmap covers the widest stage (480 plus 107 on each side) by its height,
// so the layers are drawn shifted by that margin and shown scaled back.
#include "game/core/StreetBackdrop.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameHUD.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvmplus::game {

namespace streetbackdrop {

constexpr double kSideMargin = 107;
constexpr double kBitmapHeight = 418;
// The closing frame of the first month's pair; the opening one comes before.
constexpr double kStarterClosingFrame = 26;

using game::numberAt;

struct Geometry {
    double u = 1; // the draw scale
    double f = 1; // the scale the bitmaps are shown at
    double width = 0, height = 0;
    double outsideScale = 1, clipTargetX = 0, clipY = 0;
};

// One layer drawn into a new bitmap of that fill, shown where the layer
// was; gives the Bitmap and sets data to its BitmapData.
Atom drawLayerPixels(Toplevel* t, const Geometry& g, Atom layer, uint32_t fill)
{
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, g.u), number(t, 0), number(t, 0), number(t, g.u),
            number(t, g.u * (numberAt(t, layer, "x") + (kSideMargin + g.clipTargetX) / g.outsideScale)),
            number(t, g.u * (numberAt(t, layer, "y") + g.clipY / g.outsideScale)) });
    const Atom data = construct(t, "vexa.display.BitmapData",
        { number(t, g.width), number(t, g.height), kTrueAtom, number(t, fill) });
    call(t, data, "drawWithQuality",
        { layer, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom,
            get(t, definition(t, "vexa.display.StageQuality"), "HIGH") });
    return data;
}

// The same, with the layer's pixels drawn ahead when `ahead` holds them.
Atom drawLayer(Toplevel* t, const Geometry& g, Atom layer, uint32_t fill, Atom* data, Atom ahead = kNullAtom)
{
    *data = atomIsNullOrUndefined(ahead) ? drawLayerPixels(t, g, layer, fill) : ahead;
    const Atom bitmap = construct(t, "vexa.display.Bitmap", { *data, textAtom(t, "auto"), kTrueAtom });
    set(t, bitmap, "scaleX", number(t, g.f));
    set(t, bitmap, "scaleY", number(t, g.f));
    set(t, bitmap, "x", number(t, -(g.clipTargetX + kSideMargin) / g.outsideScale));
    set(t, bitmap, "y", number(t, -g.clipY / g.outsideScale));
    return bitmap;
}

void hideAndRemove(Toplevel* t, Atom clip, Atom layer)
{
    set(t, layer, "visible", kFalseAtom);
    call(t, clip, "removeChild", { layer });
}

} // namespace streetbackdrop

namespace streetbackdrop {

// Steps 1-2: the scales and the size in pixels.
// A scene's fields the geometry is made from.
struct SceneNumbers {
    double clipTargetX, clipY, backdropDrawMaxUpscale, largestBitmapWidth;
};

Geometry geometryFrom(Toplevel* t, const SceneNumbers& n, Atom module, Atom gameData)
{
    Geometry g;
    g.outsideScale = numberAt(t, gameData, gamelib::members::GameData::OUTSIDE_SCALE);
    g.clipTargetX = n.clipTargetX;
    g.clipY = n.clipY;
    const double m = std::min(
        n.backdropDrawMaxUpscale, numberAt(t, module, gamelib::members::GameModule::upscaleAmount));
    g.u = m * g.outsideScale;
    g.f = 1 / m / g.outsideScale;
    g.width = std::ceil(g.u * n.largestBitmapWidth);
    g.height = std::ceil(g.u * kBitmapHeight);
    return g;
}

Geometry geometryOf(Toplevel* t, Atom me, Atom module, Atom gameData)
{
    return geometryFrom(t,
        { numberAt(t, me, gamelib::members::any::clipTargetX), numberAt(t, me, gamelib::members::any::clipY),
            numberAt(t, me, gamelib::members::any::backdropDrawMaxUpscale),
            numberAt(t, me, gamelib::members::any::largestBitmapWidth) },
        module, gameData);
}

// Steps 3-4: the month's frame of each layer, the opening look on the odd
// frame of the month's pair and the closing look on the even one; the
// game's first month before its first new year has a pair of its own.
double monthFrame(Toplevel* t, Atom userData, Atom gameData, bool closing)
{
    const double month = t->core()->atomToNumber(call(t, userData, gamelib::members::UserData::getMonth));
    const bool starter = month == numberAt(t, gameData, gamelib::members::GameData::STARTER_MONTH)
        && call(t, userData, gamelib::members::UserData::isNewYear) != kTrueAtom;
    return (starter ? kStarterClosingFrame : 2 * month) - (closing ? 0 : 1);
}

double showMonth(Toplevel* t, Atom clip, Atom userData, Atom gameData, bool closing)
{
    const double frame = monthFrame(t, userData, gameData, closing);
    for (const char* name : { "fg", "mg", "bg" }) {
        const Atom layer = get(t, clip, name);
        call(t, layer, "gotoAndStop", { number(t, frame) });
        set(t, layer, "mouseEnabled", kFalseAtom);
        set(t, layer, "mouseChildren", kFalseAtom);
    }
    return frame;
}

// Steps 7-9: the background, on opaque red where it has no art, in bg's
// place, and the three lines that tell its size.
void drawBackground(Toplevel* t, const Geometry& g, Atom me, Atom clip, Atom bg, Atom ahead = kNullAtom)
{
    Atom data = kNullAtom;
    const Atom backdrop = drawLayer(t, g, bg, 0xFFFF0000u, &data, ahead);
    set(t, me, gamelib::members::any::backdropBMP, data);
    set(t, me, gamelib::members::any::backdropBitmap, backdrop);
    call(t, clip, "addChildAt", { backdrop, call(t, clip, "getChildIndex", { bg }) });
    logDebug(t,
        join(t,
            { textAtom(t, "Start Day Backdrop Width: "), number(t, g.width), textAtom(t, ", Height: "),
                number(t, g.height), textAtom(t, ".  RAM = "),
                number(t, numberAt(t, data, "width") * numberAt(t, data, "height") * 4 / 1024),
                textAtom(t, " K") }));
    logDebug(t,
        join(t,
            { textAtom(t, " --Backdrop Scaled Width/Height: "), get(t, backdrop, "width"), textAtom(t, " x "),
                get(t, backdrop, "height"), textAtom(t, " at "), get(t, backdrop, "x"), textAtom(t, ", "),
                get(t, backdrop, "y") }));
    logDebug(t,
        join(t,
            { textAtom(t, " --Use Scale: "), number(t, g.u), textAtom(t, ", Bitmap Final Scale: "),
                number(t, g.f) }));
}

// A transparent layer drawn into its fields' bitmap, put in its place when
// it has one, then hidden and removed.
void drawOver(Toplevel* t, const Geometry& g, Atom me, Atom clip, Atom layer, const char* dataField,
    const char* bitmapField, Atom ahead = kNullAtom)
{
    Atom data = kNullAtom;
    const Atom bitmap = drawLayer(t, g, layer, 0, &data, ahead);
    set(t, me, dataField, data);
    set(t, me, bitmapField, bitmap);
    const Atom index = call(t, clip, "getChildIndex", { layer });
    if (t->core()->atomToNumber(index) >= 0)
        call(t, clip, "addChildAt", { bitmap, index });
    hideAndRemove(t, clip, layer);
}

} // namespace streetbackdrop

void drawOpeningStreet(Toplevel* t, ScriptObject* scene)
{
    using streetbackdrop::numberAt;
    const Atom me = scene->toAtom();
    const Atom module = get(t, me, gamelib::members::any::gameObj);
    const Atom clip = get(t, me, gamelib::members::any::clip);
    const Atom gameData = definition(t, "verodIred.data.GameData");
    const streetbackdrop::Geometry g = streetbackdrop::geometryOf(t, me, module, gameData);
    const Atom userData = get(t, module, gamelib::members::GameModule::userData);
    streetbackdrop::showMonth(t, clip, userData, gameData, false);
    const Atom bg = get(t, clip, gamelib::members::HotshotEnemy::bg), mg = get(t, clip, "mg"),
               fg = get(t, clip, "fg");
    // The special-of-the-day sign stays vector, its logo a bitmap.
    const double upscale = numberAt(t, module, gamelib::members::GameModule::upscaleAmount);
    const Atom sign = get(t, clip, "specialsign");
    const Atom special = get(t, userData, gamelib::members::UserData::currentSpecial);
    if (call(t, userData, gamelib::members::UserData::hasBonus, { textAtom(t, "specialsign") }) == kTrueAtom
        && numberAt(t, userData, gamelib::members::UserData::showSpecialSign) == 1
        && t->core()->atomToNumber(special) != -1) {
        set(t, sign, "visible", kTrueAtom);
        const Atom logo = call(t, get(t, module, gamelib::members::GameModule::gameData),
            gamelib::members::GameData::getSpecialLogo, { special });
        set(t, me, gamelib::members::StartDayScreen::specialLogo, logo);
        const Atom logoBitmap = construct(t, "vexa.display.Bitmap", { logo, textAtom(t, "auto"), kTrueAtom });
        set(t, logoBitmap, "scaleX", number(t, 1 / upscale));
        set(t, logoBitmap, "scaleY", number(t, 1 / upscale));
        set(t, me, gamelib::members::StartDayScreen::specialLogoBitmap, logoBitmap);
        call(t, get(t, sign, "holder"), "addChild", { logoBitmap });
    } else {
        set(t, sign, "visible", kFalseAtom);
    }
    streetbackdrop::drawBackground(t, g, me, clip, bg);
    // The vector layers give way to their bitmaps; the middle and
    // foreground are transparent where they have no art.
    streetbackdrop::hideAndRemove(t, clip, bg);
    streetbackdrop::drawOver(t, g, me, clip, mg, gamelib::members::StartDayScreen::middleBMP,
        gamelib::members::StartDayScreen::middleBitmap);
    streetbackdrop::drawOver(
        t, g, me, clip, fg, gamelib::members::any::foregroundBMP, gamelib::members::any::foregroundBitmap);
}

namespace streetbackdrop {

// The closing scene's fields as its class gives them, for the drawing
// ahead, which comes before the scene is made.
constexpr SceneNumbers kClosingScene { -1, -11, 2, 907 };

// The middle ground and the sign go into the background, keeping their
// places on screen, so that one bitmap holds all three.
void gatherClosing(Toplevel* t, Atom clip)
{
    const Atom bg = get(t, clip, gamelib::members::HotshotEnemy::bg);
    for (const Atom part : { get(t, clip, "mg"), get(t, clip, "opensign") }) {
        call(t, bg, "addChild", { part });
        set(t, part, "x", number(t, numberAt(t, part, "x") - numberAt(t, bg, "x")));
        set(t, part, "y", number(t, numberAt(t, part, "y") - numberAt(t, bg, "y")));
    }
}

// What the closing look's pixels are drawn from: the month's frame and the
// geometry.
std::string closingFrom(Toplevel* t, const Geometry& g, double frame)
{
    std::string from;
    for (const double n : { frame, g.u, g.f, g.width, g.height, g.outsideScale, g.clipTargetX, g.clipY }) {
        from += StringUtf8Copy(t->core()->atomToString(number(t, n))).c_str();
        from += '|';
    }
    return from;
}

struct AheadStreet {
    Atom background = kNullAtom, foreground = kNullAtom;
};

// The pixels kept from ahead when drawn from `from`; none otherwise, their
// pixels then freed. Either way the display keeps none.
AheadStreet takeAhead(Toplevel* t, ScriptObject* hud, const std::string& from)
{
    gamelib::GameHUDSlotsAccess<> slots(hud);
    AheadStreet ahead;
    BitmapDataObject* background = slots.aheadStreetBackground();
    BitmapDataObject* foreground = slots.aheadStreetForeground();
    String* was = slots.aheadStreetFrom();
    slots.setAheadStreetBackground(nullptr);
    slots.setAheadStreetForeground(nullptr);
    slots.setAheadStreetFrom(nullptr);
    if (background && foreground && was && std::string(StringUtf8Copy(was).c_str()) == from) {
        ahead.background = background->toAtom();
        ahead.foreground = foreground->toAtom();
        return ahead;
    }
    for (BitmapDataObject* pixels : { background, foreground })
        if (pixels)
            call(t, pixels->toAtom(), "dispose");
    return ahead;
}

} // namespace streetbackdrop

void drawClosingStreetAhead(Toplevel* t, ScriptObject* hud)
{
    using namespace streetbackdrop;
    gamelib::GameHUDSlotsAccess<> slots(hud);
    MovieClipObject* module = slots.gameObj();
    if (!module || slots.aheadStreetFrom())
        return;
    const Atom gameData = definition(t, "verodIred.data.GameData");
    const Geometry g = geometryFrom(t, kClosingScene, module->toAtom(), gameData);
    const Atom clip = construct(t, "finishDayMC");
    const double frame = showMonth(
        t, clip, get(t, module->toAtom(), gamelib::members::GameModule::userData), gameData, true);
    gatherClosing(t, clip);
    const Atom background
        = drawLayerPixels(t, g, get(t, clip, gamelib::members::HotshotEnemy::bg), 0xFFFF0000u);
    const Atom foreground = drawLayerPixels(t, g, get(t, clip, "fg"), 0);
    slots.setAheadStreetBackground(static_cast<BitmapDataObject*>(objectOf(background)));
    slots.setAheadStreetForeground(static_cast<BitmapDataObject*>(objectOf(foreground)));
    slots.setAheadStreetFrom(text(t, closingFrom(t, g, frame)));
}

void dropClosingStreetAhead(Toplevel* t, ScriptObject* hud)
{
    streetbackdrop::takeAhead(t, hud, std::string());
}

void drawClosingStreet(Toplevel* t, ScriptObject* scene)
{
    using streetbackdrop::numberAt;
    const Atom me = scene->toAtom();
    const Atom module = get(t, me, gamelib::members::any::gameObj);
    const Atom clip = get(t, me, gamelib::members::any::clip);
    const Atom gameData = definition(t, "verodIred.data.GameData");
    const streetbackdrop::Geometry g = streetbackdrop::geometryOf(t, me, module, gameData);
    const double frame = streetbackdrop::showMonth(
        t, clip, get(t, module, gamelib::members::GameModule::userData), gameData, true);
    const Atom bg = get(t, clip, gamelib::members::HotshotEnemy::bg), mg = get(t, clip, "mg"),
               fg = get(t, clip, "fg");
    const Atom sign = get(t, clip, "opensign");
    streetbackdrop::gatherClosing(t, clip);
    // The pixels drawn ahead when the last serve ended, when drawn from
    // what they would be drawn from now.
    const Atom hud = get(t, module, gamelib::members::GameModule::hud);
    const streetbackdrop::AheadStreet ahead = atomIsNullOrUndefined(hud)
        ? streetbackdrop::AheadStreet {}
        : streetbackdrop::takeAhead(t, objectOf(hud), streetbackdrop::closingFrom(t, g, frame));
    streetbackdrop::drawBackground(t, g, me, clip, bg, ahead.background);
    // The foreground over it; then the vector layers go.
    streetbackdrop::drawOver(t, g, me, clip, fg, gamelib::members::any::foregroundBMP,
        gamelib::members::any::foregroundBitmap, ahead.foreground);
    for (const Atom part : { sign, mg }) {
        set(t, part, "visible", kFalseAtom);
        const Atom parent = get(t, part, "parent");
        if (!atomIsNullOrUndefined(parent))
            call(t, parent, "removeChild", { part });
    }
    streetbackdrop::hideAndRemove(t, clip, bg);
    set(t, clip, "mouseEnabled", kFalseAtom);
    set(t, clip, "mouseChildren", kFalseAtom);
}

Atom tintTransform(Toplevel* t, double colour)
{
    const Atom transform = construct(t, "vexa.geom.ColorTransform",
        { number(t, 1), number(t, 1), number(t, 1), number(t, 1), number(t, 0), number(t, 0), number(t, 0),
            number(t, 0) });
    const uint32_t k = uint32_t(TvmCore::doubleToInt32(colour));
    set(t, transform, "redMultiplier", number(t, double((k >> 16) & 255) / 255));
    set(t, transform, "greenMultiplier", number(t, double((k >> 8) & 255) / 255));
    set(t, transform, "blueMultiplier", number(t, double(k & 255) / 255));
    return transform;
}

void dressLobby(Toplevel* t, Atom lobby, Atom userData, int wallPieces, int floorPieces)
{
    const auto showDesign = [&](const char* parts, const char* prefix, int count, const char* field) {
        const Atom holder = get(t, lobby, parts);
        for (int i = 1; i <= count; ++i)
            call(t, get(t, holder, prefix + std::to_string(i)), "gotoAndStop", { get(t, userData, field) });
    };
    showDesign("wallparts", "wall", wallPieces, gamelib::members::UserData::lobbyWallpaper);
    showDesign("floorparts", "floor", floorPieces, gamelib::members::UserData::lobbyFlooring);
    set(t, get(t, get(t, lobby, "trim"), "transform"), "colorTransform",
        tintTransform(t, t->core()->atomToNumber(get(t, userData, gamelib::members::UserData::lobbyTrim))));
    set(t, get(t, lobby, "wallparts"), "mask", get(t, lobby, "wallmask"));
    set(t, get(t, lobby, "floorparts"), "mask", get(t, lobby, "floormask"));
}

std::string lobbyLooks(Toplevel* t, Atom userData)
{
    std::string looks;
    for (const char* field : { gamelib::members::UserData::lobbyWallpaper,
             gamelib::members::UserData::lobbyFlooring, gamelib::members::UserData::lobbyTrim }) {
        looks += StringUtf8Copy(t->core()->atomToString(get(t, userData, field))).c_str();
        looks += '|';
    }
    return looks;
}

// The street comes in behind the left blur, halving its distance to its
// place each frame; once leaving, it goes the same way to its end behind the
// right blur, and the scene is told when it is there.
void slideStreet(Toplevel* t, ScriptObject* scene, Atom module, bool leaving)
{
    using streetbackdrop::numberAt;
    const Atom me = scene->toAtom();
    const Atom clip = get(t, me, gamelib::members::any::clip);
    const auto removeBlur = [&] {
        const Atom blur = get(t, me, gamelib::members::any::blurClip);
        const Atom parent = atomIsNullOrUndefined(blur) ? kNullAtom : get(t, blur, "parent");
        if (!atomIsNullOrUndefined(parent))
            call(t, parent, "removeChild", { blur });
    };
    double x = numberAt(t, clip, "x");
    if (leaving) {
        const double end = numberAt(t, me, gamelib::members::any::clipEndX);
        if (x <= end)
            return;
        x += (end - x) * 0.5;
        set(t, clip, "x", number(t, x));
        const double right = numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT);
        if (get(t, me, gamelib::members::any::isUsingLeavingBlur) != kTrueAtom) {
            removeBlur();
            const Atom blur = construct(t, "blurRightEdgeMC");
            set(t, blur, "x", number(t, right));
            call(t, get(t, me, gamelib::members::any::masterClip), "addChild", { blur });
            set(t, me, gamelib::members::any::blurClip, blur);
            set(t, me, gamelib::members::any::isUsingLeavingBlur, kTrueAtom);
        }
        set(t, get(t, me, gamelib::members::any::blurClip), "x", number(t, x + right));
        if (std::fabs(end - x) <= 1)
            call(t, me, gamelib::members::any::screenFinished);
        return;
    }
    const double target = numberAt(t, me, gamelib::members::any::clipTargetX);
    if (x > target) {
        x += (target - x) * 0.5;
        if (std::fabs(target - x) <= 1) {
            x = target;
            set(t, clip, "x", number(t, x));
            removeBlur();
            set(t, me, gamelib::members::any::blurClip, kNullAtom);
        } else {
            set(t, clip, "x", number(t, x));
        }
    }
    const Atom blur = get(t, me, gamelib::members::any::blurClip);
    if (!atomIsNullOrUndefined(blur))
        set(t, blur, "x", number(t, x + numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT)));
}

} // namespace tvmplus::game
