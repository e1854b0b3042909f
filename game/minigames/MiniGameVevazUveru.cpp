// game/minigames/MiniGameVevazUveru.cpp: Zuza's Vevazuveru. The player
// turns the board's tiles while the timer runs; the wheel (or the end of
// the time) opens the spigot, and the flow is traced once: reaching the
// end piece with no leak fills the bowl and wins, else chili spurts from
// every leak. The result goes to the host after the outro.
#include "gen/game/MiniGameVevazUveru.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/MiniGame.h"
#include "gen/minigames/VevazuveruLevels.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvmplus {

namespace vevazuverugame {

using game::call;
using game::get;
using game::logDebug;
using game::number;
using game::textAtom;
using namespace game::minigames;
using Board = gamelib::MiniGameVevazUveruSlotsAccess<>;

// Wraps one number in a list of its own. The level table ends with three such lists, so every
// entry of a level is a list, and setupPipes reads these by taking their element 0.
Atom one(Toplevel* t, double value)
{
    ArrayObject* list = newList(t);
    call(t, list->toAtom(), "push", { number(t, value) });
    return list->toAtom();
}

// The level table as the script holds it: per level its five rows of
// cells (null or { type, rot, locked }), then [spigot], [end], [seconds].
ArrayObject* levelTable(Toplevel* t)
{
    ArrayObject* levels = newList(t);
    for (const PipeLevel& level : kPipeLevels) {
        ArrayObject* entry = newList(t);
        for (const auto& row : level.cells) {
            ArrayObject* cells = newList(t);
            for (const PipeCell& cell : row) {
                Atom value = kNullAtom;
                // A cell without a type stays null in the table, and setupPipes skips it, leaving
                // a hole in the board.
                if (cell.type) {
                    value = game::construct(t, "Object");
                    game::set(t, value, "type", textAtom(t, cell.type));
                    game::set(t, value, "rot", number(t, cell.rot));
                    // The key is set just for locked cells. setupPipes compares it with true, so a
                    // cell without the key gives an unlocked tile.
                    if (cell.locked)
                        game::set(t, value, "locked", kTrueAtom);
                }
                call(t, cells->toAtom(), "push", { value });
            }
            call(t, entry->toAtom(), "push", { cells->toAtom() });
        }
        // The order matters, since setupPipes finds these by position right after the rows: with
        // five rows, spigot is entry 5, end is entry 6 and seconds is entry 7.
        for (const double value : { level.spigot, level.end, level.seconds })
            call(t, entry->toAtom(), "push", { one(t, value) });
        call(t, levels->toAtom(), "push", { entry->toAtom() });
    }
    return levels;
}

// A null list counts as empty, so loops over the drops or the grid run zero times once those slots
// have been cleared.
double length(Toplevel* t, Atom list)
{
    return isNull(list) ? 0 : numberAt(t, list, "length");
}

Atom at(Toplevel* t, Atom list, double index)
{
    return get(t, list, indexKey(index));
}

// Clearing the slot after the stop makes a second call do nothing. That matters because the full
// bowl, the end of the outro and destroy can each come here for the same sound.
void stopLoop(ScriptObject* self)
{
    Board b(self);
    if (b.loopSound()) {
        call(self->toplevel(), b.loopSound()->toAtom(), "stop");
        b.setLoopSound(nullptr);
    }
}

// The four emitter lists grow together, so the length of the X list stands for all of them.
double emitterCount(ScriptObject* self)
{
    return length(self->toplevel(), atomOf(Board(self).emittersX()));
}

// An emitter is spread over four parallel lists, and index i must mean the same one in each, so
// all four pushes belong together. The delay is counted in updates after the check and compared
// with postCheckTimer.
void addEmitter(ScriptObject* self, double x, double y, const char* side, double delay)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    call(t, atomOf(b.emittersX()), "push", { number(t, x) });
    call(t, atomOf(b.emittersY()), "push", { number(t, y) });
    call(t, atomOf(b.emittersDir()), "push", { textAtom(t, side) });
    call(t, atomOf(b.emittersDelay()), "push", { number(t, delay) });
}

// Besides the music this starts the outro, whose end reports the result. Every finished check must
// therefore get here once: through the first drop, or directly from checkPipes when nothing can
// drip.
void jingle(ScriptObject* self, bool won)
{
    Board b(self);
    playMusicClip(self->toplevel(), self, won ? "customer_happy.wav" : "customer_decent.wav");
    b.setDidPlaySound(true);
    b.setIsOutro(true);
    b.setOutroTimer(0);
}

// One drop of emitter i, from its cell's edge (or its point) by its side.
void emit(ScriptObject* self, int i)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    trace(t, "Add particle:");
    const Atom drop = game::construct(t, "vevazuveru_chilibit");
    // Picks a random look for the drop. Frames count from 1, hence the rounding up: with 8 frames
    // a draw of 0.3 gives ceil(2.4) = 3.
    gotoAndStop(t, drop, std::ceil(randomNumber(t) * numberAt(t, drop, "totalFrames")));
    const double ex = numberOf(t, at(t, atomOf(b.emittersX()), i));
    const double ey = numberOf(t, at(t, atomOf(b.emittersY()), i));
    const std::string side = utf8(t->core()->atomToString(at(t, atomOf(b.emittersDir()), i)));
    // An x beyond the column count marks the bowl's emitter, whose position is in pixels and not
    // in cells. The test has to be strict, because a spill off the right edge has x equal to
    // numColumns and is still a cell.
    const bool final = ex > b.numColumns();
    // Cells just outside the board work too: column -1 lands one tile left of gridStartX.
    double x = final ? ex : b.gridStartX() + b.tileWidth() * ex;
    double y = final ? ey : b.gridStartY() + b.tileWidth() * ey;
    trace(t, "Particle added.");
    // The first drop starts the music and the outro, so both wait until the chili is seen to flow.
    // didPlaySound keeps later drops from starting them again.
    if (!b.didPlaySound())
        jingle(self, b.didFillBowl());
    const double size = 0.5 + 0.5 * randomNumber(t);
    setNumber(t, drop, "scaleX", size);
    setNumber(t, drop, "scaleY", size);
    double vx = 0;
    double vy = 0;
    bool behind = false;
    const double half = b.tileWidth() / 2;
    // The side names the edge of the cell through which the chili enters it. The drop starts on
    // that edge, half a tile from the cell's position, and moves inward: from "left" it goes right
    // at 3 to 6 pixels per update, from "down" it is thrown upward, as y grows downward.
    if (side == "down") {
        y += half;
        vx = 2 * randomNumber(t) - 1;
        vy = -5 * randomNumber(t);
        behind = true;
    } else if (side == "up") {
        y -= half;
        vx = 2 * randomNumber(t) - 1;
        vy = 2 * randomNumber(t);
    } else if (side == "left") {
        x -= half;
        vx = 3 * randomNumber(t) + 3;
        vy = 2 * randomNumber(t);
    } else if (side == "right") {
        x += half;
        vx = -3 * randomNumber(t) - 3;
        vy = 2 * randomNumber(t);
        behind = true;
    } else if (side == "oobright") {
        // Used for a spill past the left border. From column -1, half a tile to the right is the
        // board's edge, and the drop shoots left at 7 to 11 pixels per update.
        x += half;
        vx = -4 * randomNumber(t) - 7;
    }
    // Drops for the bowl lose the sideways speed their side gave them, so they fall straight down
    // into it.
    if (final)
        vx = 0;
    setNumber(t, drop, "x", x);
    setNumber(t, drop, "y", y);
    setNumber(t, drop, "speedX", vx);
    setNumber(t, drop, "speedY", vy);
    // updateParticles reads this flag to tell the drops that may start filling the bowl from those
    // of a leak.
    setFlag(t, drop, "isFinal", final);
    const Atom holder = child(self, { "holder" });
    // Child 0 is the back of the display list, so drops from "down" and "right" pass behind what
    // the holder already shows, while the others are drawn in front.
    if (behind)
        call(t, holder, "addChildAt", { drop, number(t, 0) });
    else
        call(t, holder, "addChild", { drop });
    call(t, atomOf(b.particles()), "push", { drop });
}

} // namespace vevazuverugame

using namespace vevazuverugame;

void MiniGameVevazUveru_construct(
    ScriptObject* self, ScriptObject* p_screen, MovieClipObject* p_container, String* p_type, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    // These slots are filled before the super constructor runs, so whatever it calls on this
    // object already finds the level table and the emitter lists.
    b.setEmittersX(newList(t));
    b.setEmittersY(newList(t));
    b.setEmittersDir(newList(t));
    b.setEmittersDelay(newList(t));
    b.setLeveldata(levelTable(t));
    Atom args[] = { self->toAtom(), atomOf(p_screen), atomOf(p_container), atomOf(p_type) };
    // The count leaves out the receiver in args[0]: three arguments follow it.
    callSuperConstructor(env, self->toAtom(), 3, args);
}

void MiniGameVevazUveru_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    // The clip has to exist before reset, which moves its bar, spigot and end piece and puts the
    // tiles into its holder.
    buildGameClip(t, self, "minigameVevazuveruMC", -20, "Zuza's Vevazuveru");
    call(t, me(self), "reset", { kNullAtom });
    const Atom wheel = child(self, { "spigot", "wheel" });
    // The listener is added here and not in reset, so playing again doesn't add another.
    call(t, wheel, "addEventListener",
        { textAtom(t, "mouseDown"),
            game::method(t, me(self), gamelib::members::MiniGameVevazUveru::clickWheel) });
    setFlag(t, wheel, "buttonMode", true);
    setFlag(t, wheel, "useHandCursor", true);
    // The bar shows just where the masker covers it. Sliding it along x is therefore enough to
    // make it look shorter.
    game::set(t, child(self, { "bar" }), "mask", child(self, { "masker" }));
    // Read after reset, because reset is what chooses the difficulty.
    setFlag(t, child(self, { "training" }), "visible", b.whichDifficulty() == 1);
}

void MiniGameVevazUveru_reset(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    // The order is fixed: the difficulty picks the level, and setupPipes takes the tiles, the
    // spigot, the end and the time from that level.
    call(t, me(self), gamelib::members::any::decideDifficulty);
    call(t, me(self), gamelib::members::MiniGameVevazUveru::setupPipes);
    call(t, me(self), gamelib::members::MiniGameVevazUveru::setupParticles);
    b.setIsIntro(true);
    b.setIntroTimer(0);
    b.setDidCheckPipes(false);
    b.setDidReachEnd(false);
    b.setWheelSpeed(0);
    b.setDidFillBowl(false);
    b.setFinishedFillingBowl(false);
    b.setPostCheckTimer(0);
    // timerStart was set by setupPipes a moment ago. Copying it any earlier would give this round
    // the time of the previous level.
    b.setCurrentTimer(b.timerStart());
    b.setDidPlaySound(false);
    setNumber(t, child(self, { "bar" }), "x", b.barMinX() + b.barRange());
}

void MiniGameVevazUveru_decideDifficulty(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double level = startingLevel(t, self);
    // Below the maximum the next level is played. From there on a level is drawn: 0.5 gives
    // ceil(4.5) + 5 = 10, and draws above 0 up to 1 give 6 to 14. setupPipes caps the number at
    // the size of the table.
    Board(self).setWhichDifficulty(
        level < maxDifficulty(t, self) ? level + 1 : std::ceil(randomNumber(t) * 9) + 5);
}

String* MiniGameVevazUveru_getFormattedTimer(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double left = Board(self).currentTimer();
    if (left <= 0)
        return game::text(t, "00:00");
    // Thirty updates make one shown second, and the rest is turned into hundredths: 100 updates
    // left give 3 seconds and floor(10 / 30 * 100) = 33, shown as "03:33". Minutes are not split
    // off, so 75 seconds read "75:00".
    const double seconds = std::floor(left / 30);
    const double cents = std::floor((left - 30 * seconds) / 30 * 100);
    return game::join(t,
        { textAtom(t, seconds < 10 ? "0" : ""), number(t, seconds), textAtom(t, cents < 10 ? ":0" : ":"),
            number(t, cents) });
}

void MiniGameVevazUveru_clickWheel(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    // Once the check has run a click does nothing, as a second trace would add emitters and start
    // the sounds again.
    if (!Board(self).didCheckPipes())
        call(self->toplevel(), me(self), gamelib::members::MiniGameVevazUveru::checkPipes);
}

void MiniGameVevazUveru_checkPipes(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    trace(t, "CHECK PIPES");
    // The flow enters the last column in the spigot's row, through the right side of the tile
    // there. With no tile in that cell the check fails without an emitter.
    const Atom start = call(t, me(self), gamelib::members::MiniGameVevazUveru::getPipe,
        { number(t, b.numColumns() - 1), number(t, b.spigotY()) });
    const bool result = !isNull(start)
        && call(t, start, gamelib::members::VevazUveruPipe::checkPipe,
               { textAtom(t, "right"), textAtom(t, ""), number(t, 0) })
            == kTrueAtom;
    // Both tests are needed. A path that ends in a cap leaks nowhere and returns true without
    // reaching the end, and a branching path can reach the end and still leak elsewhere.
    if (result && b.didReachEnd()) {
        b.setDidFillBowl(true);
        // The 70 is a pixel position, which emit recognises by its being larger than the column
        // count. The delay of 40 holds the first drop back until 40 updates after the check.
        addEmitter(self, 70, b.gridStartY() + 70 + b.endY() * b.tileWidth(), "up", 40);
        call(t, me(self), gamelib::members::MiniGame::decidePrize);
    } else {
        b.setDidFillBowl(false);
        clearResult(self);
    }
    trace(t,
        std::string("Success?: ") + (result ? "true" : "false")
            + ".  Did reach end?: " + (b.didReachEnd() ? "true" : "false"));
    trace(t, "Number of emitters: " + std::to_string(int(emitterCount(self))));
    // Without an emitter no drop would ever call jingle, and the outro would not begin, so it is
    // started here. A win can't come this way, since it has just added the bowl's emitter.
    if (emitterCount(self) == 0) {
        trace(t, "(Closed system, immediately fail)");
        jingle(self, false);
    }
    // updateParticles takes 2 off per update, so the wheel turns for 20 updates before anything
    // can drip.
    b.setWheelSpeed(40);
    // From here the clock stands still, and clicks on the wheel and the tiles are ignored.
    b.setDidCheckPipes(true);
    b.setOutroTimer(0);
    playSoundAt(t, self, "vevazuveru_startpouring.wav", false, 0.5);
    // The loop starts silent, and updateScreen raises its volume step by step. With no channel
    // returned the slot stays null, which the fade and stopLoop both test for.
    const Atom loop = playSoundAt(t, self, "vevazuveru_pourloop.wav", true, 0);
    b.setLoopSound(isNull(loop) ? nullptr : static_cast<SoundChannelObject*>(game::objectOf(loop)));
}

ScriptObject* MiniGameVevazUveru_getPipe(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom grid = atomOf(Board(self).gridArray());
    // An index off the board and an empty cell both give null, so checkPipe can treat them alike
    // as a place to spill. Rows come first: the grid is indexed by y, then x.
    if (isNull(grid) || !(p_y >= 0 && p_y < length(t, grid)))
        return nullptr;
    const Atom row = at(t, grid, p_y);
    if (isNull(row) || !(p_x >= 0 && p_x < length(t, row)))
        return nullptr;
    const Atom pipe = at(t, row, p_x);
    return isNull(pipe) ? nullptr : game::objectOf(pipe);
}

void MiniGameVevazUveru_setupPipes(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    // The grid is built once and kept between rounds. Later calls just empty its cells through
    // cleanupPipes and fill them anew.
    if (!b.gridArray()) {
        ArrayObject* grid = newList(t);
        for (int r = 0; r < b.numRows(); ++r) {
            ArrayObject* row = newList(t);
            for (int c = 0; c < b.numColumns(); ++c)
                call(t, row->toAtom(), "push", { kNullAtom });
            call(t, grid->toAtom(), "push", { row->toAtom() });
        }
        b.setGridArray(grid);
    }
    call(t, me(self), gamelib::members::MiniGameVevazUveru::cleanupPipes);
    const Atom levels = atomOf(b.leveldata());
    // Difficulties count from 1 and the table from 0. A difficulty beyond the table takes its last
    // level: with 10 levels, 14 would read index 9.
    const Atom level = at(t, levels, std::min(b.whichDifficulty(), length(t, levels)) - 1);
    for (int r = 0; r < b.numRows(); ++r) {
        const Atom cells = at(t, level, r);
        for (int c = 0; c < b.numColumns(); ++c) {
            // A row shorter than the board counts as empty in its missing columns.
            const Atom cell = c < length(t, cells) ? at(t, cells, c) : kNullAtom;
            if (isNull(cell))
                continue;
            // The tile adds its own clip to the holder while it is constructed, so all that is
            // left here is to store it in the grid.
            const Atom pipe = game::construct(t, "verodIred.models.VevazUveruPipe",
                { me(self), game::join(t, { get(t, cell, "type") })->toAtom(),
                    number(t, numberAt(t, cell, "rot")), boolAtom(get(t, cell, "locked") == kTrueAtom),
                    number(t, c), number(t, r) });
            game::set(t, at(t, atomOf(b.gridArray()), r), indexKey(c), pipe);
        }
    }
    // Reads the single number in one of the lists that follow the rows.
    const auto first = [&](int entry) { return numberOf(t, at(t, at(t, level, entry), 0)); };
    b.setSpigotY(first(int(b.numRows())));
    setNumber(t, child(self, { "spigot" }), "y", b.gridStartY() + b.spigotY() * b.tileWidth());
    b.setEndY(first(int(b.numRows()) + 1));
    setNumber(t, child(self, { "endpiece" }), "y", b.gridStartY() + b.endY() * b.tileWidth());
    // Frame 1 means an empty bowl, and updateParticles starts the filling just from that frame, so
    // a new round must go back to it.
    gotoAndStop(t, child(self, { "bowl", "fillup" }), 1);
    // Seconds become updates: 45 seconds give 1350.
    b.setTimerStart(first(int(b.numRows()) + 2) * 30);
}

void MiniGameVevazUveru_cleanupPipes(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom grid = atomOf(Board(self).gridArray());
    // Empties the cells but keeps the rows, so setupPipes can use the same grid again. Each tile
    // is destroyed first, which takes its clip and listener away, and then its cell is nulled.
    for (int r = 0; r < length(t, grid); ++r) {
        const Atom row = at(t, grid, r);
        for (int c = 0; c < length(t, row); ++c) {
            const Atom pipe = at(t, row, c);
            if (isNull(pipe))
                continue;
            call(t, pipe, gamelib::members::any::destroy);
            game::set(t, row, indexKey(c), kNullAtom);
        }
    }
}

void MiniGameVevazUveru_setupParticles(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    // The old drops go first, because the cleanup works on the particles slot and leaves it null.
    // The new emitter lists keep spills of the last round out of the next check.
    call(t, me(self), gamelib::members::MiniGameVevazUveru::cleanupParticles);
    b.setParticles(game::objectOf(newVectorOf(t, "vexa.display.MovieClip")));
    b.setEmittersX(newList(t));
    b.setEmittersY(newList(t));
    b.setEmittersDir(newList(t));
    b.setEmittersDelay(newList(t));
}

void MiniGameVevazUveru_cleanupParticles(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    const Atom drops = atomOf(b.particles());
    // Runs from the back, since each splice moves the later drops down by one and a forward loop
    // would skip some.
    for (int i = int(length(t, drops)) - 1; i >= 0; --i) {
        const Atom drop = at(t, drops, i);
        const Atom parent = isNull(drop) ? kNullAtom : get(t, drop, "parent");
        if (!isNull(parent))
            call(t, parent, "removeChild", { drop });
        call(t, drops, "splice", { number(t, i), number(t, 1) });
    }
    b.setParticles(nullptr);
}

void MiniGameVevazUveru_updateParticles(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    if (b.wheelSpeed() > 0) {
        // The speed falls before it is used, so a start of 40 turns the wheel by 38, 36 and so on
        // down to 0: 380 degrees in 20 updates. Drops neither appear nor move in that time.
        b.setWheelSpeed(b.wheelSpeed() - 2);
        const Atom wheel = child(self, { "spigot", "wheel" });
        setNumber(t, wheel, "rotation", numberAt(t, wheel, "rotation") + b.wheelSpeed());
        if (!(b.wheelSpeed() > 0))
            b.setWheelSpeed(0);
        return;
    }
    if (b.wheelSpeed() < 0)
        return;
    if (!b.finishedFillingBowl()) {
        const double n = emitterCount(self);
        const double time = b.postCheckTimer();
        if (n > 0) {
            // One emitter has its turn per update: with 3 emitters, update 25 goes to 25 mod 3 =
            // 1. If that one's delay hasn't passed, the turn is lost, so more leaks mean fewer
            // drops from each.
            const int i = int(std::fmod(time, n));
            if (time >= numberOf(t, at(t, atomOf(b.emittersDelay()), i)))
                emit(self, i);
        }
    }
    const Atom drops = atomOf(b.particles());
    trace(t, "How many falling particles?: " + std::to_string(int(length(t, drops))));
    const Atom fill = child(self, { "bowl", "fillup" });
    for (int i = int(length(t, drops)) - 1; i >= 0; --i) {
        const Atom drop = at(t, drops, i);
        // Gravity adds 0.4 per update. The sideways speed shrinks by 0.08 and is held at 0, so a
        // drop slows down but doesn't turn back: 0.05 becomes 0, not -0.03.
        const double vy = numberAt(t, drop, "speedY") + 0.4;
        double vx = numberAt(t, drop, "speedX");
        if (vx > 0)
            vx = std::max(0.0, vx - 0.08);
        else if (vx < 0)
            vx = std::min(0.0, vx + 0.08);
        setNumber(t, drop, "speedX", vx);
        setNumber(t, drop, "speedY", vy);
        setNumber(t, drop, "x", numberAt(t, drop, "x") + vx);
        setNumber(t, drop, "y", numberAt(t, drop, "y") + vy);
        const double y = numberAt(t, drop, "y");
        // The first winning drop to pass y 417 starts the filling. The test for frame 1 keeps the
        // drops behind it from starting it over.
        if (b.didFillBowl() && get(t, drop, "isFinal") == kTrueAtom && y > 417
            && numberAt(t, fill, "currentFrame") == 1)
            gotoAndPlay(t, fill, 2);
        // Below 480 a drop leaves both the display and the list, which keeps the list from growing
        // while the chili pours.
        if (y > 480) {
            const Atom parent = get(t, drop, "parent");
            if (!isNull(parent))
                call(t, parent, "removeChild", { drop });
            call(t, drops, "splice", { number(t, i), number(t, 1) });
        }
    }
    // The bowl is full when its clip stands on the last frame. The flag lets this happen once and
    // also stops new drops, while those in the air go on falling.
    if (b.didFillBowl() && !b.finishedFillingBowl()
        && numberAt(t, fill, "currentFrame") == numberAt(t, fill, "totalFrames")) {
        b.setFinishedFillingBowl(true);
        trace(t, "Finish filling bowl!");
        stopLoop(self);
        playSoundAt(t, self, "vevazuveru_finishpouring.wav", false, 0.5);
    }
}

void MiniGameVevazUveru_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    if (b.isIntro()) {
        b.setIntroTimer(b.introTimer() + 1);
        if (b.introTimer() >= b.introTimerMax())
            b.setIsIntro(false);
    } else if (!b.didCheckPipes()) {
        // The clock runs neither in the intro nor after the check, so the time left at the click
        // stays on display.
        b.setCurrentTimer(b.currentTimer() - 1);
        if (b.currentTimer() == 0)
            call(t, me(self), gamelib::members::MiniGameVevazUveru::checkPipes);
    }
    const Atom grid = atomOf(b.gridArray());
    for (int r = 0; r < b.numRows(); ++r)
        for (int c = 0; c < b.numColumns(); ++c) {
            const Atom pipe = at(t, at(t, grid, r), c);
            if (!isNull(pipe))
                call(t, pipe, gamelib::members::VevazUveruPipe::updatePipe);
        }
    game::set(t, child(self, { "timer_txt" }), "text",
        call(t, me(self), gamelib::members::MiniGameVevazUveru::getFormattedTimer));
    // The bar moves with the share of time left: 900 of 1800 updates puts it half of barRange
    // above barMinX.
    setNumber(
        t, child(self, { "bar" }), "x", b.barMinX() + (b.currentTimer() / b.timerStart()) * b.barRange());
    // The timer goes up after the update, so the first updateParticles after the check sees 0.
    if (b.didCheckPipes()) {
        call(t, me(self), gamelib::members::MiniGameVevazUveru::updateParticles);
        b.setPostCheckTimer(b.postCheckTimer() + 1);
    }
    if (b.loopSound()) {
        // From silence the loop reaches 0.5 in about 25 updates. Muting sets the kept volume to 0,
        // so the sound fades in again after it.
        b.setLoopVolume(std::min(0.5, b.loopVolume() < 0.5 ? b.loopVolume() + 0.02 : b.loopVolume()));
        if (get(t, soundManagerOf(t, self), gamelib::members::SoundManager::isMute) == kTrueAtom)
            b.setLoopVolume(0);
        game::set(t, b.loopSound()->toAtom(), "soundTransform",
            game::construct(t, "vexa.media.SoundTransform", { number(t, b.loopVolume()), number(t, 0) }));
    }
    if (b.isOutro()) {
        b.setOutroTimer(b.outroTimer() + 1);
        if (b.outroTimer() >= b.outroTimerMax()) {
            // Cleared together with the report, so the host gets the result once.
            b.setIsOutro(false);
            reportToHost(t, self);
            // The loop is still running here unless the bowl filled up and ended it. Testing the
            // slot keeps the closing sound from being played twice.
            if (b.loopSound()) {
                stopLoop(self);
                playSoundAt(t, self, "vevazuveru_finishpouring.wav", false, 0.5);
            }
        }
    }
}

void MiniGameVevazUveru_destroy(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Board b(self);
    // Whatever fails in the taking apart, the board ends null.
    try {
        stopLoop(self);
        call(t, me(self), gamelib::members::MiniGameVevazUveru::cleanupPipes);
        call(t, me(self), gamelib::members::MiniGameVevazUveru::cleanupParticles);
        const Atom grid = atomOf(b.gridArray());
        // Cuts each row to length 0 and removes it, from the back so that the indexes still to
        // come stay valid. The tiles were destroyed by cleanupPipes before this.
        for (int r = int(length(t, grid)) - 1; r >= 0; --r) {
            setNumber(t, at(t, grid, r), "length", 0);
            call(t, grid, "splice", { number(t, r), number(t, 1) });
        }
    } catch (const ScriptException&) {
    }
    b.setGridArray(nullptr);
    // The wheel can be looked up just while the clip exists, so its listener has to go before
    // dropGameClip.
    const Atom clip = clipOf(self);
    if (!isNull(clip))
        call(t, child(self, { "spigot", "wheel" }), "removeEventListener",
            { textAtom(t, "mouseDown"),
                game::method(t, me(self), gamelib::members::MiniGameVevazUveru::clickWheel) });
    dropGameClip(t, self);
    // The base class comes last, after this class has given up its own sound, tiles and clip.
    MiniGame_destroy(self, env);
}

} // namespace tvmplus
