// game/stations/IceCreamScooperMotion.cpp: the ice-cream scooper's frame:
// its scale, then one movement, by the first phase flag that is set
// (entering, scooping on the circle, waiting, aiming, dropping, leaving);
// the scraping sound goes silent while the scooper stands still.
#include "game/core/ScriptCalls.h"
#include "game/stations/BuildScreenParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/IceCreamScooper.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace icecreammotion {

using Ice = gamelib::IceCreamScooperSlotsAccess<>;

bool near(double a, double b)
{
    return std::fabs(a - b) <= 1;
}

// The clip's x, y and rotation each eased half-way to their targets; true
// when all three are then within 1 of them.
bool easePose(Toplevel* t, Atom clip, double x, double y, double rotation)
{
    bool arrived = true;
    for (const auto& [name, target] : { std::pair { "x", x }, { "y", y }, { "rotation", rotation } }) {
        setNumber(t, clip, name, eased(numberAt(t, clip, name), target, 0.5));
        arrived = arrived && near(numberAt(t, clip, name), target);
    }
    return arrived;
}

void snapPose(Toplevel* t, Atom clip, double x, double y, double rotation)
{
    setNumber(t, clip, "x", x);
    setNumber(t, clip, "y", y);
    setNumber(t, clip, "rotation", rotation);
}

// Tilt and art frame for a place on the circle, a row a quarter turn.
struct Quarter {
    double from, change; // tilt at the quarter's start, and over the quarter
    double frame;
};
constexpr Quarter kQuarters[] = { { 0, 20, 1 }, { 20, -9, 2 }, { 11, -15, 3 }, { -4, 4, 4 } };

void setVolume(Toplevel* t, Ice& sc, double volume)
{
    set(t, sc.daridSound()->toAtom(), "soundTransform",
        game::construct(t, "vexa.media.SoundTransform", { number(t, volume), number(t, 0) }));
}

void scoop(ScriptObject* self, Toplevel* t, Atom clip)
{
    Ice sc(self);
    const double r = sc.currentRotation();
    // (a) the ball grows with the turn and spins one and a half turns.
    if (MovieClipObject* ball = sc.iceCreamClip()) {
        const Atom b = ball->toAtom();
        const double p = sc.iceCreamPercent() / 100;
        const double s = std::min(p, 0.2 * p + 0.8 * p * r / 360);
        const double scaleX = r < 90 ? eased(numberAt(t, b, "scaleX"), s, 0.5) : s;
        scaleBoth(t, b, scaleX);
        setNumber(t, b, "y", sc.iceCreamBottomY() - sc.iceCreamHeight() * scaleX * 0.5);
        setNumber(t, b, "rotation", 540 - sc.aimingTargetRotation() - std::fmod(r, 360) * 1.5);
    }
    // (b) on the circle.
    const double oldX = numberAt(t, clip, "x");
    const double oldY = numberAt(t, clip, "y");
    const double a = (r - 90) * std::numbers::pi / 180;
    setNumber(t, clip, "x", sc.scoopingCenterX() + std::cos(a) * sc.scoopingRadius());
    setNumber(t, clip, "y", sc.scoopingCenterY() + std::sin(a) * sc.scoopingRadius());
    // (c) the scraping follows the movement.
    const bool still
        = std::fabs(numberAt(t, clip, "x") - oldX) < 1 && std::fabs(numberAt(t, clip, "y") - oldY) < 1;
    if (still) {
        sc.setDaridFramesWithoutMoving(sc.daridFramesWithoutMoving() + 1);
        if (sc.daridFramesWithoutMoving() >= 10 && sc.daridSound() && sc.daridSoundVolume() == 1) {
            setVolume(t, sc, 0);
            sc.setDaridSoundVolume(0);
            trace(t, { textAtom(t, "--- DARID VOLUME DOWN") });
        }
    } else {
        sc.setDaridFramesWithoutMoving(0);
        if (sc.daridSound() && sc.daridSoundVolume() == 0) {
            const bool mute
                = isTrue(t, get(t, atomOf(sc.gameObj()), gamelib::members::GameModule::soundManager),
                    gamelib::members::SoundManager::isMute);
            setVolume(t, sc, mute ? 0 : 1);
            sc.setDaridSoundVolume(1);
            trace(t, { textAtom(t, "+++ DARID VOLUME UP") });
        }
    }
    // (d) tilt and frame by the quarter.
    const double turn = std::fmod(r, 360);
    const Quarter& q = kQuarters[std::clamp(int(turn / 90), 0, 3)];
    setNumber(t, clip, "rotation", q.from + (turn - 90 * (q.frame - 1)) / 90 * q.change);
    call(t, clip, "gotoAndStop", { number(t, q.frame + (sc.isGold() ? 5 : 0)) });
    // (e) a full turn ends the stroke as lifting the finger does.
    if (r >= 360) {
        const Atom station = buildStationOf(t, atomOf(sc.gameObj()));
        if (!atomIsNullOrUndefined(station))
            call(t, station, gamelib::members::any::releaseScreen, { kNullAtom });
    }
}

void aim(ScriptObject* self, Toplevel* t, Atom clip)
{
    Ice sc(self);
    setNumber(t, clip, "x", eased(numberAt(t, clip, "x"), sc.aimingTargetX(), 0.5));
    setNumber(t, clip, "y", eased(numberAt(t, clip, "y"), sc.aimingTargetY(), 0.5));
    const double k = std::clamp(
        (numberAt(t, clip, "x") - sc.waitingTargetX()) / (sc.aimRotationMaxX() - sc.waitingTargetX()), 0.0,
        1.0);
    setNumber(t, clip, "rotation",
        sc.waitingTargetRotation() + k * (sc.aimingTargetRotation() - sc.waitingTargetRotation()));
}

void leave(ScriptObject* self, Toplevel* t, Atom clip)
{
    Ice sc(self);
    trace(t, { textAtom(t, "Update scooper - leaving") });
    if (easePose(t, clip, sc.leavingTargetX(), sc.leavingTargetY(), sc.leavingTargetRotation())) {
        snapPose(t, clip, sc.leavingTargetX(), sc.leavingTargetY(), sc.leavingTargetRotation());
        sc.setIsLeaving(false);
        trace(t, { textAtom(t, "DONE! Scooper has left!") });
        const Atom station = buildStationOf(t, atomOf(sc.gameObj()));
        if (!atomIsNullOrUndefined(station))
            call(t, station, gamelib::members::any::removeScooper);
        return;
    }
    trace(t,
        { textAtom(t, "(Not at target: "), number(t, sc.leavingTargetX()), textAtom(t, " != "),
            get(t, clip, "x"), textAtom(t, ", "), number(t, sc.leavingTargetY()), textAtom(t, " != "),
            get(t, clip, "y"), textAtom(t, ", "), number(t, sc.leavingTargetRotation()), textAtom(t, " != "),
            get(t, clip, "rotation"), textAtom(t, ")") });
}

} // namespace icecreammotion

void IceCreamScooper_updateScooper(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreammotion::Ice sc(self);
    const Atom clip = atomOf(sc.clip());
    if (atomIsNullOrUndefined(clip))
        return;
    // It grows to the dropping scale whenever it is not scooping.
    if (!sc.isScooping() && numberAt(t, clip, "scaleX") != sc.droppingScale()) {
        const double scaleX = eased(numberAt(t, clip, "scaleX"), sc.droppingScale(), 1.0 / 3);
        scaleBoth(t, clip, std::fabs(scaleX - sc.droppingScale()) <= 0.01 ? sc.droppingScale() : scaleX);
    }
    // The scooper eases in, scoops or waits.
    if (sc.isStarting()) {
        setNumber(t, clip, "x", eased(numberAt(t, clip, "x"), sc.startTargetX(), 0.5));
        setNumber(t, clip, "y", eased(numberAt(t, clip, "y"), sc.startTargetY(), 0.5));
    } else if (sc.isScooping()) {
        icecreammotion::scoop(self, t, clip);
    } else if (sc.isWaiting()) {
        icecreammotion::easePose(
            t, clip, sc.waitingTargetX(), sc.waitingTargetY(), sc.waitingTargetRotation());
    } else if (sc.isAiming()) {
        icecreammotion::aim(self, t, clip);
    } else if (sc.isDropping()) {
        if (icecreammotion::easePose(
                t, clip, sc.droppingTargetX(), sc.droppingTargetY(), sc.droppingTargetRotation())) {
            icecreammotion::snapPose(
                t, clip, sc.droppingTargetX(), sc.droppingTargetY(), sc.droppingTargetRotation());
            sc.setLeavingTargetX(numberAt(t, clip, "x"));
            sc.setIsDropping(false);
            sc.setIsLeaving(true);
        }
    } else if (sc.isLeaving()) {
        icecreammotion::leave(self, t, clip);
    }
}

} // namespace tvmplus
