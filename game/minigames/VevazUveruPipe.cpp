// game/minigames/VevazUveruPipe.cpp: one tile of the Vevazuveru board. Its
// type and rotation open some of its four sides; a tap turns it a quarter
// clockwise (a locked one only shakes). The flow check walks the chili from
// tile to tile, depth first, and every place it would spill becomes an
// emitter of the game.
#include "gen/game/VevazUveruPipe.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/MiniGame.h"
#include "gen/game/MiniGameVevazUveru.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

namespace vevazuverupipe {

using game::call;
using game::get;
using game::number;
using game::textAtom;
using namespace game::minigames;
using Pipe = gamelib::VevazUveruPipeSlotsAccess<>;
using Board = gamelib::MiniGameVevazUveruSlotsAccess<>;

// The open sides by type and rotation (0, 90, 180, any other).
struct Sides {
    // Must match the type text of the level table, since updateFlow finds the row by comparing it.
    const char* type;
    // Indexed by quarter turns clockwise: a cap opens down at 0, left at 90, up at 180 and right
    // at 270. The order inside a list is the order in which checkPipe follows the sides.
    std::vector<const char*> byRotation[4];
};
const Sides kSides[] = {
    { "straight", { { "left", "right" }, { "up", "down" }, { "left", "right" }, { "up", "down" } } },
    { "curve", { { "down", "right" }, { "down", "left" }, { "up", "left" }, { "up", "right" } } },
    { "tee",
        { { "left", "right", "down" }, { "up", "down", "left" }, { "left", "right", "up" },
            { "up", "down", "right" } } },
    { "all",
        { { "up", "down", "left", "right" }, { "up", "down", "left", "right" },
            { "up", "down", "left", "right" }, { "up", "down", "left", "right" } } },
    { "cap", { { "down" }, { "left" }, { "up" }, { "right" } } },
};
// The order here is the frame order of the tile clip, and it differs from that of kSides: "all" is
// frame 3 and "tee" is frame 4.
constexpr const char* kTypes[] = { "straight", "curve", "all", "tee", "cap" };

// A null text matches no type.
bool is(String* text, const char* wanted)
{
    return text && text->equalsLatin1(wanted);
}

// Copies the script list into native strings, which checkPipe can hold on to while it calls itself
// for the neighbours. A null list gives no open sides.
std::vector<std::string> openSides(Toplevel* t, ScriptObject* self)
{
    std::vector<std::string> out;
    const Atom list = atomOf(Pipe(self).flowDirections());
    const double n = isNull(list) ? 0 : numberAt(t, list, "length");
    for (int i = 0; i < n; ++i)
        out.push_back(utf8(t->core()->atomToString(get(t, list, indexKey(i)))));
    return out;
}

Atom boardOf(ScriptObject* self)
{
    return atomOf(Pipe(self).minigame());
}

// Changes what is shown and none of the stored angles, so a shake or the wave can be drawn without
// altering the tile's state. Without a clip it does nothing.
void drawRotation(Toplevel* t, ScriptObject* self, double rotation)
{
    const Atom clip = atomOf(Pipe(self).clip());
    if (!isNull(clip))
        setNumber(t, clip, "rotation", rotation);
}

std::string place(ScriptObject* self)
{
    Pipe p(self);
    return std::to_string(int(p.gridX())) + ", " + std::to_string(int(p.gridY()));
}

} // namespace vevazuverupipe

using namespace vevazuverupipe;

void VevazUveruPipe_construct(ScriptObject* self, ScriptObject* p_minigame, String* p_type, double p_rotation,
    bool p_isLocked, double p_gridX, double p_gridY, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Pipe p(self);
    // All fields are set before setupPipe, which reads the type, lock, cell and angle and needs
    // the board for its geometry and holder.
    p.setMinigame(p_minigame);
    p.setType(p_type);
    p.setFlowDirections(newList(t));
    // Three angles are kept. rotation is the one the rules use, clipRotation is the one drawn now,
    // and clipTargetRotation is where the drawing is heading. They start equal, so a new tile
    // doesn't spin into place.
    p.setRotation(p_rotation);
    p.setClipRotation(p_rotation);
    p.setClipTargetRotation(p_rotation);
    p.setIsLocked(p_isLocked);
    p.setGridX(p_gridX);
    p.setGridY(p_gridY);
    call(t, self->toAtom(), gamelib::members::VevazUveruPipe::setupPipe);
}

void VevazUveruPipe_setupPipe(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pipe p(self);
    const Atom clip = game::construct(t, "chiliPipeMC");
    p.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    // An unknown type keeps frame 1. Otherwise the frame is the place in kTypes counted from 1,
    // and locked tiles lie five frames further on: a locked tee is 4 + 5 = 9.
    double frame = 1;
    for (int i = 0; i < 5; ++i)
        if (is(p.type(), kTypes[i]))
            frame = i + 1;
    gotoAndStop(t, clip, p.isLocked() ? frame + 5 : frame);
    setFlag(t, clip, "mouseEnabled", true);
    // With its children left out of mouse handling, the clip itself gets the click wherever it is
    // hit.
    setFlag(t, clip, "mouseChildren", false);
    setFlag(t, clip, "buttonMode", true);
    setFlag(t, clip, "useHandCursor", true);
    call(t, clip, "addEventListener",
        { textAtom(t, "mouseDown"),
            game::method(t, self->toAtom(), gamelib::members::VevazUveruPipe::clickPipe) });
    Board b(p.minigame());
    setNumber(t, clip, "x", b.gridStartX() + p.gridX() * b.tileWidth());
    setNumber(t, clip, "y", b.gridStartY() + p.gridY() * b.tileWidth());
    setNumber(t, clip, "rotation", p.clipTargetRotation());
    // The holder belongs to the board's clip, so that clip must be built before any tile is
    // constructed.
    call(t, get(t, atomOf(gamelib::MiniGameSlotsAccess<>(p.minigame()).clip()), "holder"), "addChild",
        { clip });
    // The open sides are worked out from the starting angle, since no click may come before the
    // check. setupCaps then hides the unused caps and calls updateCaps for the rest.
    call(t, self->toAtom(), gamelib::members::VevazUveruPipe::updateFlow);
    call(t, self->toAtom(), gamelib::members::VevazUveruPipe::setupCaps);
}

void VevazUveruPipe_setupCaps(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pipe p(self);
    const Atom clip = atomOf(p.clip());
    std::vector<const char*> hidden;
    // At angle 0, cap1 to cap4 sit right, down, left and up, and the ones on closed sides are
    // hidden. A curve opens down and right, so cap3 and cap4 go. The caps turn with the clip, so
    // this is needed once per tile, and "all" hides none.
    if (is(p.type(), "straight"))
        hidden = { "cap2", "cap4" };
    else if (is(p.type(), "curve"))
        hidden = { "cap3", "cap4" };
    else if (is(p.type(), "tee"))
        hidden = { "cap4" };
    else if (is(p.type(), "cap"))
        hidden = { "cap1", "cap3", "cap4" };
    for (const char* cap : hidden)
        setFlag(t, get(t, clip, cap), "visible", false);
    call(t, self->toAtom(), gamelib::members::VevazUveruPipe::updateCaps);
}

void VevazUveruPipe_updateCaps(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pipe p(self);
    const Atom clip = atomOf(p.clip());
    if (isNull(clip))
        return;
    // The checkered cells' collars, and the locked tiles' among them.
    const bool checkered = std::fmod(p.gridX(), 2) == std::fmod(p.gridY(), 2) && !is(p.type(), "cap");
    // Frames come in pairs: 1 and 2 for the plain caps, 3 and 4 for the checkered cells, 5 and 6
    // for locked tiles in those cells. Column 2, row 4 is checkered as both are even. Column 2,
    // row 3 is not.
    const double first = checkered ? (p.isLocked() ? 5 : 3) : 1;
    // The quarter turns made so far. Any other angle gives -1 and leaves the caps as they are.
    const int turn = p.rotation() == 0 ? 0
        : p.rotation() == 90           ? 1
        : p.rotation() == 180          ? 2
        : p.rotation() == 270          ? 3
                                       : -1;
    if (turn < 0)
        return;
    // Facing right and down on the screen take the first frame.
    const char* caps[] = { "cap1", "cap2", "cap3", "cap4" };
    // Adding the turns tells where each cap now points on the screen: after 270 degrees cap1 has
    // (0 + 3) % 4 = 3, up, and takes the second frame of its pair. This is why clickPipe must call
    // this after every turn.
    for (int i = 0; i < 4; ++i) {
        const int facing = (i + turn) % 4; // 0 right, 1 down, 2 left, 3 up
        gotoAndStop(t, get(t, clip, caps[i]), facing < 2 ? first : first + 1);
    }
}

void VevazUveruPipe_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pipe p(self);
    const Atom clip = atomOf(p.clip());
    // The clip is let go after its listener and parent are dealt with, so a second destroy skips
    // this part.
    if (!isNull(clip)) {
        call(t, clip, "removeEventListener",
            { textAtom(t, "mouseDown"),
                game::method(t, self->toAtom(), gamelib::members::VevazUveruPipe::clickPipe) });
        const Atom parent = get(t, clip, "parent");
        if (!isNull(parent))
            call(t, parent, "removeChild", { clip });
        p.setClip(nullptr);
    }
    // Without a board, clickPipe and updatePipe return at once, so a late call on a destroyed tile
    // does nothing.
    p.setMinigame(nullptr);
}

void VevazUveruPipe_clickPipe(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pipe p(self);
    // After the check the flow is already traced, and a turn would make the board differ from the
    // result shown.
    if (!p.minigame() || Board(p.minigame()).didCheckPipes())
        return;
    if (p.isLocked()) {
        p.setDidClickLockedPipe(true);
        // Sets off the shake that updatePipe plays. Neither rotation nor the target changes, so
        // the open sides stay the same. Another click during the shake starts it again at full
        // swing.
        p.setLockedClickRotAmount(p.lockedClickRotAmountMax());
        p.setLockedClickTimer(0);
        playSound(t, p.minigame(), "vevazuveru_lockedpipe.wav");
        // Each locked tile counts once towards the challenge, however often it is clicked.
        if (!p.hasClickedThisPipe()) {
            const Atom badges = childAt(t, atomOf(gamelib::MiniGameSlotsAccess<>(p.minigame()).screen()),
                { gamelib::members::any::gameObj, gamelib::members::GameModule::challengeManager });
            if (!isNull(badges))
                call(t, badges, gamelib::members::ChallengeManager::recordTagged,
                    { textAtom(t, "redpipes"), number(t, 1) });
        }
        p.setHasClickedThisPipe(true);
        return;
    }
    // The target isn't wrapped: from 270 it goes on to 360 and 450, so the drawing keeps turning
    // clockwise instead of spinning back to 0.
    p.setClipTargetRotation(p.clipTargetRotation() + 90);
    double rotation = p.rotation() + 90;
    // This angle is wrapped, because updateFlow and updateCaps compare it with 0, 90, 180 and 270:
    // 270 + 90 becomes 0.
    if (rotation >= 360)
        rotation -= 360;
    else if (rotation < 0)
        rotation += 360;
    p.setRotation(rotation);
    // Both read the new rotation, so they come after it is stored. The open sides change at once,
    // even while the clip is still turning.
    call(t, self->toAtom(), gamelib::members::VevazUveruPipe::updateFlow);
    call(t, self->toAtom(), gamelib::members::VevazUveruPipe::updateCaps);
    // Picks one of four sounds: a draw of 0.6 gives ceil(2.4) = 3 and plays
    // "vevazuveru_pipe3.wav".
    const int which = int(std::ceil(randomNumber(t) * 4));
    playSound(t, p.minigame(), "vevazuveru_pipe" + std::to_string(which) + ".wav");
}

void VevazUveruPipe_updatePipe(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pipe p(self);
    if (!p.minigame())
        return;
    Board b(p.minigame());
    // A chain number above -1 marks a tile the flow has reached. Step 5 starts to shake once the
    // timer passes 10, which matches the delay of 2 * step given to its leaks, so chili spurts
    // about when the wave gets there.
    if (p.flowChainNumber() > -1 && b.didCheckPipes() && b.postCheckTimer() > 2 * p.flowChainNumber()) {
        // The wave along the chain: two frames from one tile to the next.
        drawRotation(t, self, p.clipRotation() + 2 * std::sin(b.postCheckTimer() + 2 * p.flowChainNumber()));
    } else if (b.didCheckPipes()) {
        // An unfinished turn jumps to its end. The timer is 0 in the first update after the check,
        // so even the tile at step 0 comes through here before the wave, which then swings around
        // the finished angle.
        if (p.clipRotation() != p.clipTargetRotation()) {
            p.setClipRotation(p.clipTargetRotation());
            drawRotation(t, self, p.clipRotation());
        }
    } else if (p.clipRotation() != p.clipTargetRotation()) {
        // Covers half of the remaining angle per update: a turn of 90 leaves 45, 22.5, 11.25 and
        // so on, and at the seventh update 0.7 is left, which is within 1 and snaps to the target.
        // Without the snap it would creep on in ever smaller steps.
        p.setClipRotation(p.clipRotation() + (p.clipTargetRotation() - p.clipRotation()) * 0.5);
        if (std::fabs(p.clipTargetRotation() - p.clipRotation()) <= 1)
            p.setClipRotation(p.clipTargetRotation());
        drawRotation(t, self, p.clipRotation());
    }
    if (p.didClickLockedPipe()) {
        // Drawn after the cases above, so the shake wins for this update. It swings around
        // clipRotation and loses 0.2 of its width each time: a width of 3 lasts about 15 updates.
        drawRotation(t, self, std::sin(p.lockedClickTimer()) * p.lockedClickRotAmount() + p.clipRotation());
        p.setLockedClickTimer(p.lockedClickTimer() + 1);
        p.setLockedClickRotAmount(p.lockedClickRotAmount() - 0.2);
        if (p.lockedClickRotAmount() <= 0) {
            p.setLockedClickRotAmount(0);
            // Puts the clip back on its resting angle, since the last swing may have left it
            // slightly off.
            drawRotation(t, self, p.clipRotation());
            p.setDidClickLockedPipe(false);
            p.setLockedClickTimer(0);
        }
    }
}

void VevazUveruPipe_updateFlow(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pipe p(self);
    ArrayObject* list = newList(t);
    // The last column takes 270 and any angle not named before it.
    const int column = p.rotation() == 0 ? 0 : p.rotation() == 90 ? 1 : p.rotation() == 180 ? 2 : 3;
    // A type missing from the table leaves the list empty, and such a tile accepts flow from no
    // side.
    for (const Sides& sides : kSides)
        if (is(p.type(), sides.type))
            for (const char* side : sides.byRotation[column])
                call(t, list->toAtom(), "push", { textAtom(t, side) });
    // The list is replaced as a whole, so nothing of the former angle remains.
    p.setFlowDirections(list);
}

// Writes one emitter into the board's four parallel lists, which must stay equally long, as emit
// reads all four at one index. The position is in cells and may lie one step outside the board,
// and the delay is in updates.
void VevazUveruPipe_flagForEmitter(
    ScriptObject* self, String* p_side, double p_x, double p_y, double p_delay, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom board = boardOf(self);
    call(t, get(t, board, gamelib::members::MiniGameVevazUveru::emittersX), "push", { number(t, p_x) });
    call(t, get(t, board, gamelib::members::MiniGameVevazUveru::emittersY), "push", { number(t, p_y) });
    call(t, get(t, board, gamelib::members::MiniGameVevazUveru::emittersDir), "push", { atomOf(p_side) });
    call(t, get(t, board, gamelib::members::MiniGameVevazUveru::emittersDelay), "push",
        { number(t, p_delay) });
}

// p_side is the side of this tile through which the flow comes in. The result is true when the
// tile accepts it and nothing spills further along. Reaching the end is noted separately on the
// board, so the caller has to look at both.
bool VevazUveruPipe_checkPipe(
    ScriptObject* self, String* p_side, String* p_logPrefix, double p_chainStep, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pipe p(self);
    const std::string side = utf8(p_side);
    const std::string prefix = p_logPrefix ? utf8(p_logPrefix) : std::string();
    const std::string type = utf8(p.type());
    const std::vector<std::string> open = openSides(t, self);
    // The delay grows with the distance from the spigot: a spill found at step 3 starts after 6
    // updates.
    const auto flag = [&](const char* at, double x, double y) {
        call(t, self->toAtom(), gamelib::members::VevazUveruPipe::flagForEmitter,
            { textAtom(t, at), number(t, x), number(t, y), number(t, 2 * p_chainStep) });
    };
    bool receives = false;
    std::string joined;
    for (const std::string& each : open) {
        receives = receives || each == side;
        joined += (joined.empty() ? "" : ",") + each;
    }
    // The neighbour is open towards this tile, but this tile is closed there. The spill is placed
    // in this tile's own cell, on the side the flow came from: a straight standing upright and
    // entered from the right gets one at "right".
    if (!receives) {
        trace(t,
            prefix + "Problem with the flow in piece " + place(self) + " -- " + type
                + " -- Coming into pipe from side = " + side
                + ". Can't receive flow in this direction!  (Only " + joined + ")");
        call(t, self->toAtom(), gamelib::members::VevazUveruPipe::flagForEmitter,
            { atomOf(p_side), number(t, p.gridX()), number(t, p.gridY()), number(t, 2 * p_chainStep) });
        return false;
    }
    trace(t,
        prefix + "OK, " + place(self) + " -- " + type + " -- Can receive flow from side " + side
            + ".... see where it goes:");
    // Ends loops and paths that meet again. Returning true hides no leak, because the first visit
    // passes its own result up to the start. The test comes after the one for the side, so a
    // second flow that hits a closed side still spills.
    if (p.didFlowThrough()) {
        trace(t, prefix + " -- " + place(self) + " -- already flowed through, stop checking here.");
        return true;
    }
    // Has to be set before the neighbours are asked. In a ring of tiles the flow comes back here,
    // and without the mark the calls would go on without end.
    p.setDidFlowThrough(true);
    p.setFlowChainNumber(p_chainStep);
    const std::string childPrefix
        = prefix + "--> " + std::to_string(int(p.gridX())) + "," + std::to_string(int(p.gridY())) + " ";
    const Atom board = boardOf(self);
    Board b(p.minigame());
    const double x = p.gridX();
    const double y = p.gridY();
    const auto outOfBounds = [&](const char* text) {
        trace(t, prefix + " OUT OF BOUNDS, " + place(self) + " -- " + type + text);
    };
    // Each outgoing side in turn, whatever the earlier gave.
    bool all = true;
    for (const std::string& out : open) {
        // The flow doesn't go back the way it came.
        if (out == side)
            continue;
        // For each way out: the step to the next cell, with row -1 being up, and the side on which
        // that cell is entered. Leaving to the right enters the neighbour from its left.
        struct Way {
            const char* side;
            double dx, dy;
            const char* into;
            const char* nothing;
        } ways[] = { { "up", 0, -1, "down", " -- Nothing is up." },
            { "right", 1, 0, "left", " -- Nothing is right." },
            { "down", 0, 1, "up", " -- Nothing is below." },
            { "left", -1, 0, "right", " -- Nothing is left." } };
        bool result = true;
        for (const Way& way : ways) {
            if (out != way.side)
                continue;
            // The end piece lies past the left border, so leaving column 0 in the end row is the
            // goal and no spill. In any other row the chili shoots out over the edge, flagged at
            // column -1.
            if (out == "left" && x == 0) {
                if (y == b.endY()) {
                    b.setDidReachEnd(true);
                } else {
                    outOfBounds(" -- At the left, but the pipe isn't next to me.");
                    flag("oobright", -1, y);
                    result = false;
                }
                break;
            }
            const Atom next = call(t, board, gamelib::members::MiniGameVevazUveru::getPipe,
                { number(t, x + way.dx), number(t, y + way.dy) });
            // A hole and the other borders are treated the same. The spill belongs to the empty
            // cell, at its edge towards this tile: going right from column 2 flags "left" in
            // column 3, which emit places on the line between the two.
            if (isNull(next)) {
                outOfBounds(way.nothing);
                flag(way.into, x + way.dx, y + way.dy);
                result = false;
            } else {
                // One step more per tile makes the wave and the leak delays follow the path. Where
                // two branches meet, the tile keeps the step of whichever branch was walked first.
                result = call(t, next, gamelib::members::VevazUveruPipe::checkPipe,
                             { textAtom(t, way.into), textAtom(t, childPrefix), number(t, p_chainStep + 1) })
                    == kTrueAtom;
            }
            break;
        }
        // The neighbour was already asked before this line, so one leak doesn't cut the walk short
        // and the remaining leaks still get their emitters.
        all = all && result;
    }
    // A cap has no side besides the one it was entered by, so the loop skips everything and the
    // result stays true: a closed end is no leak.
    return all;
}

} // namespace tvmplus
