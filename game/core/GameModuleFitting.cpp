// game/core/GameModuleFitting.cpp: screen fitting (the design area of
// 480 x 320 units scaled to the screen's height, or its width on screens
// squarer than 3:2, and centred), the letterbox decision, the iPad roll-out
// repair, the saved stage quality and the logger's set-up.
#include "game/core/GameLog.h"
#include "game/core/GameModuleParts.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include <string>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tvmplus {

using namespace game;

namespace {

// The script's Math.round: halves round up.
double scriptRound(double x)
{
    // Halves go towards positive infinity: -2.5 becomes -2, where std::round would give -3.
    return std::floor(x + 0.5);
}

} // namespace

// Derives the whole fit from one pair of sides and stores it in the module's slots, then sets the
// size class, the projection centre and the broadcast. The fit and the projection centre are
// guarded separately, so a script failure in the first still lets the later steps run.
void GameModule_handleResize(MovieClipObject* self, EventObject*, double p_width, double p_height, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    TvmCore* core = self->core();
    const Atom me = self->toAtom();
    gamelib::GameModuleSlotsAccess<> slots(self);
    // NaN marks sides that were never read. If the stage read throws, both stay NaN.
    double longer = std::numeric_limits<double>::quiet_NaN();
    double shorter = longer;
    guarded(
        [&] {
            const Atom stage = get(t, me, "stage");
            const double w = core->atomToNumber(get(t, stage, "stageWidth"));
            const double h = core->atomToNumber(get(t, stage, "stageHeight"));
            // Sorting the two sides makes the result independent of orientation: 640 x 1136 and
            // 1136 x 640 both give a longer side of 1136 and a shorter side of 640.
            longer = std::max(w, h);
            shorter = std::min(w, h);
            // Sizes from the caller replace the stage's only when both are above -1, so passing -1
            // for either one keeps the stage's own. The stage is read first in either case, so a
            // failure there reaches the handler even when sizes were given.
            if (p_width > -1 && p_height > -1) {
                longer = std::max(p_width, p_height);
                shorter = std::min(p_width, p_height);
            }
            const double width = slots.originalScreenWidth();
            // The scale that fits the design to the shorter side. With a 480 x 320 design on 1136
            // x 640 it is 640 / 320 = 2; normal is 1.5 and current 1.775, so this value stands.
            double upscale = shorter / slots.originalScreenHeight();
            const double normal = width / slots.originalScreenHeight();
            const double current = longer / shorter;
            // On 1024 x 768 current is about 1.33, below 1.5. Scaling by height would give 2.4 and
            // a width of 1152, more than the screen has, so the scale becomes 1024 / 480, about
            // 2.13, and the side offset comes out as 0.
            if (normal > current) {
                logDebug(t,
                    join(t,
                        { textAtom(t, "[[ SQUARE DEVICE ]] Change the upscale amount from "),
                            number(t, upscale), textAtom(t, " to "), number(t, longer / width) }));
                upscale = longer / width;
            } else {
                logDebug(t,
                    join(t,
                        { textAtom(t, "Normal Ratio: "), number(t, normal), textAtom(t, ", Current Ratio: "),
                            number(t, current) }));
            }
            slots.setUpscaleAmount(upscale);
            // Half the width left over, in screen pixels: on 1136 x 640 that is (1136 - 960) * 0.5
            // = 88. Dividing it by the scale below turns it into design units, here 44, which puts
            // the visible edges at -44 and 524.
            const double offset = scriptRound((longer - width * upscale) * 0.5);
            slots.setAppLeftOffset(offset);
            // Floor on the left and ceil on the right both round outwards, so the range never ends
            // up narrower than the computed one. On 1334 x 750 the offset is 105 pixels or 44.8
            // units, and the edges become -45 and 525.
            slots.setOFFSCREEN_LEFT(std::floor(0 - offset / upscale));
            slots.setOFFSCREEN_RIGHT(std::ceil(width + offset / upscale));
            // Testing the left edge is enough, as both sides extend by the same distance. With a
            // limit of 50, an extension of 70 units gives -50 and 530 instead of -70 and 550. The
            // pixel offset stored above is not limited by this.
            if (slots.OFFSCREEN_LEFT() < 0 - slots.maxScreenOffset()) {
                slots.setOFFSCREEN_LEFT(std::floor(0 - slots.maxScreenOffset()));
                slots.setOFFSCREEN_RIGHT(std::ceil(width + slots.maxScreenOffset()));
            }
            // The slots above are filled in either case; only the scaling and shifting of the clip
            // depend on the switch and on the clip being there.
            const Atom resizer = get(t, me, gamelib::members::GameModule::resizerClip);
            if (slots.shouldUpscale() && !atomIsNullOrUndefined(resizer)) {
                set(t, resizer, "scaleX", number(t, upscale));
                set(t, resizer, "scaleY", number(t, upscale));
                set(t, resizer, "x", number(t, offset));
            }
            set(t, stage, "quality", platformConstant(t, "vexa.display.StageQuality", "HIGH"));
        },
        [&](const ScriptException& e) {
            // Receives a script failure from anywhere in the fit, not just from the quality step.
            // Slots already written before the failure keep their new values.
            logError(t, join(t, { textAtom(t, "Error setting stage quality: "), errorMessage(t, e) }));
            const Atom medium = platformConstant(t, "vexa.display.StageQuality", "MEDIUM");
            // Without a stage the fallback cannot set it; the size class,
            // the projection centre and the broadcast still follow.
            guarded([&] { set(t, get(t, me, "stage"), "quality", medium); }, [](const ScriptException&) {});
            set(t, me, gamelib::members::GameModule::defaultQuality, medium);
            // That method writes to the stage outside its own guard and can therefore fail here
            // again, which is why the call is wrapped. When it succeeds, MEDIUM also becomes the
            // saved setting.
            guarded([&] { call(t, me, gamelib::members::GameModule::setDefaultStageQuality, { medium }); },
                [](const ScriptException&) {});
        });
    // The bound is inclusive, so 1136 counts as small. NaN from a failed stage read compares false
    // and leaves the flag as it was.
    if (longer <= 1136)
        slots.setIsSmallScreen(true);
    guarded(
        [&] {
            const Atom root = get(t, me, "root");
            if (atomIsNullOrUndefined(root))
                return;
            // A missing root or projection just ends this step without an error in the log. The
            // centre is given in screen pixels, not design units: 1136 x 640 yields (568, 320).
            const Atom projection = get(t, get(t, root, "transform"), "perspectiveProjection");
            if (atomIsNullOrUndefined(projection))
                return;
            set(t, projection, "projectionCenter",
                construct(t, "vexa.geom.Point", { number(t, longer * 0.5), number(t, shorter * 0.5) }));
        },
        [&](const ScriptException& e) {
            logError(
                t, join(t, { textAtom(t, "Error setting the projection centre: "), errorMessage(t, e) }));
        });
    // Sent last, so that whoever reacts to it finds the scale, offsets and size class already
    // updated. It stands outside the guards, so a script exception from the call leaves this
    // handler.
    if (isSet(t, me, gamelib::members::GameModule::apiHelper))
        call(t, get(t, me, gamelib::members::GameModule::apiHelper), gamelib::members::any::broadcastEvent,
            { textAtom(t, "screenResized") });
}

// True means bars around the stage; every phone and pod answers true, as
// the whole description never equals a bare model name.
bool GameModule_shouldLetterbox(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    bool result = false;
    guarded(
        [&] {
            const Atom os = get(t, definition(t, "vexa.system.Capabilities"), "os");
            // Throwing sends a missing description to the handler below, which answers true.
            // Returning early would have given false, the answer for a platform that matches none
            // of the names.
            if (atomIsNullOrUndefined(os))
                t->throwTypeError(errors::kError1009);
            const auto contains = [&](const char* part) {
                return self->core()->atomToNumber(call(t, os, "indexOf", { textAtom(t, part) })) >= 0;
            };
            if (contains("iPad")) {
                result = true;
            } else if (contains("iPhone") || contains("iPod")) {
                static const char* const models[] = { "iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1",
                    "iPhone3,2", "iPhone3,3", "iPhone4,1", "iPhone4,2", "iPhone4,3", "iPhone5,1", "iPhone5,2",
                    "iPhone5,3", "iPhone5,4", "iPhone6,1", "iPhone6,2", "iPhone7,2", "iPhone7,1", "iPhone8,1",
                    "iPhone8,2", "iPhone8,4", "iPhone9,1", "iPhone9,3", "iPhone9,2", "iPhone9,4",
                    "iPhone10,1", "iPhone10,4", "iPhone10,2", "iPhone10,5", "iPhone10,3", "iPhone10,6",
                    "iPhone11,2", "iPhone11,4", "iPhone11,6", "iPhone11,8", "iPod1,1", "iPod2,1", "iPod3,1",
                    "iPod4,1", "iPod5,1", "iPod7,1" };
                const StringUtf8Copy copy(self->core()->atomToString(os));
                const std::string description(copy.c_str(), size_t(copy.length()));
                result = std::find(std::begin(models), std::end(models), description) == std::end(models);
            }
        },
        [&](const ScriptException&) { result = true; });
    logDebug(t, text(t, result ? "Should letterbox: true" : "Should letterbox: false"));
    return result;
}

// Not guarded, unlike the letterbox decision: a missing description answers false here, and a
// script exception goes to the caller.
bool GameModule_isOniPad(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom os = get(t, definition(t, "vexa.system.Capabilities"), "os");
    if (atomIsNullOrUndefined(os))
        return false;
    return self->core()->atomToNumber(call(t, os, "indexOf", { textAtom(t, "iPad") })) >= 0;
}

// A touch that slides off the visible game area ends as if lifted: the
// drags of the game hear a touch end on the module.
void GameModule_onRollOut(MovieClipObject* self, TouchEventObject* p_e, MethodEnv*)
{
    if (!p_e)
        return;
    Toplevel* t = self->toplevel();
    const Atom e = p_e->toAtom();
    gamelib::GameModuleSlotsAccess<> slots(self);
    TvmCore* core = self->core();
    // The coordinates are compared with the bounds that handleResize stored in design units.
    // Sideways the game area includes the margins beyond the design, while vertically it runs from
    // 0 to the design height. Touching a bound exactly already counts as outside. The negated test
    // also makes a NaN coordinate return without ending the touch.
    const double x = core->atomToNumber(get(t, e, "localX"));
    const double y = core->atomToNumber(get(t, e, "localY"));
    if (!(x <= slots.OFFSCREEN_LEFT() || x >= slots.OFFSCREEN_RIGHT() || y <= 0
            || y >= slots.originalScreenHeight()))
        return;
    const auto field = [&](const char* name) { return get(t, e, name); };
    // The constructor takes its arguments by position, so this order must be kept; the null near
    // the end holds the place of the one argument that is not copied. The copied touchPointID lets
    // listeners tell which finger has ended.
    const Atom ended = construct(t, "vexa.events.TouchEvent",
        { textAtom(t, "touchEnd"), field("bubbles"), field("cancelable"), field("touchPointID"),
            field("isPrimaryTouchPoint"), field("localX"), field("localY"), field("sizeX"), field("sizeY"),
            field("pressure"), field("relatedObject"), field("ctrlKey"), field("altKey"), field("shiftKey"),
            field("commandKey"), field("controlKey"), field("timestamp"), field("touchIntent"), kNullAtom,
            field("isTouchPointCanceled") });
    // Dispatched on the module itself, not on the object the roll-out came from, so listeners for
    // the end must be registered where this event passes.
    call(t, self->toAtom(), "dispatchEvent", { ended });
}

// Applies the quality before saving it, and guards only the saving. A failure at the stage
// therefore reaches the caller and nothing is stored, whereas a failed save is logged and the
// quality stays in force for this run.
void GameModule_setDefaultStageQuality(MovieClipObject* self, String* p_quality, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom quality = p_quality ? p_quality->toAtom() : kNullAtom;
    logDebug(t, join(t, { textAtom(t, "Set Default Stage Quality: "), quality }));
    set(t, me, gamelib::members::GameModule::defaultQuality, quality);
    set(t, get(t, me, "stage"), "quality", quality);
    guarded(
        [&] {
            const Atom shared = call(t, definition(t, "vexa.net.SharedObject"), "getLocal",
                { textAtom(t, "QualitySetting"), textAtom(t, "/"), kFalseAtom });
            set(t, get(t, shared, "data"), "quality", quality);
            // Writes the shared object out now instead of leaving that to the end of the session.
            call(t, shared, "flush", { intToAtom(0) });
        },
        [&](const ScriptException& e) {
            logError(t, join(t, { textAtom(t, "Error saving quality: "), errorMessage(t, e) }));
        });
}

void GameModule_setupLogging(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom tracer = definition(t, "quillane.api.utils.Tracer");
    call(t, tracer, gamelib::members::Tracer::setLevel, { get(t, tracer, "ALL"), kTrueAtom });
    // Hands over the module's method as a function value, which the tracer can call later without
    // knowing the module.
    call(t, tracer, gamelib::members::Tracer::setPrefixFunction,
        { method(t, self->toAtom(), gamelib::members::GameModule::getLoggingPrefix) });
}

String* GameModule_getLoggingPrefix(MovieClipObject* self, MethodEnv*)
{
    return self->core()->emptyString();
}

} // namespace tvmplus
