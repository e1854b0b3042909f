// game/workers/CharacterScrollingSets.cpp: the character editor's rows of
// thumbnails. A row follows the finger sideways, coasts with friction after
// a flick and stops hard at its ends; a tap chooses the nearest cell. Its
// cells are a fixed pool one column wider than the view, moved to the other
// edge as they leave one and refilled with the value that comes into view;
// pictures are made only then, and a replaced picture's pixels go at once.
// The clothing row shows item codes, the body rows the values of one field
// of the appearance record; each reports a choice as a StringEvent on the
// game module's facade.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScrollingRow.h"
#include "game/workers/EditorRef.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/game/CharacterScrollingBodySet.h"
#include "gen/game/CharacterScrollingClothingSet.h"
#include "gen/game/CharacterScrollingSet.h"
#include "gen/game/CharacterScrollingThumb.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/TypedVectorClasses.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

namespace editorrows {

using editorref::Ref;

// Turns an object pointer into a script value, null becoming script null, so a slot that destroy
// has cleared can be wrapped in a Ref or passed as an argument without a test at each use.
Atom orNull(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}

Atom orNull(String* text)
{
    return text ? text->toAtom() : kNullAtom;
}

void log(Toplevel* t, std::initializer_list<Atom> parts)
{
    game::logDebug(t, game::join(t, parts));
}

Atom newClip(Toplevel* t)
{
    return game::construct(t, "vexa.display.MovieClip");
}

// Makes an empty typed vector. The element class is looked up by name at run time, and the caller
// adds the entries with push.
Atom typedVector(Toplevel* t, std::string_view elementClass)
{
    auto* vectors = static_cast<VectorClass*>(t->builtinClass(builtinlib::classes::Vector));
    auto* element = static_cast<ClassClosure*>(game::objectOf(game::definition(t, elementClass)));
    return vectors->newTypedVector(element, 0)->toAtom();
}

Atom intVector(Toplevel* t)
{
    auto* vectors = static_cast<IntVectorClass*>(t->builtinClass(builtinlib::classes::Vector_int));
    return vectors->newVector(0, false)->toAtom();
}

// The non-negative remainder, for value indexes before the list's start.
double lineOf(double index, double perColumn)
{
    const double r = std::fmod(index, perColumn);
    return r < 0 ? r + perColumn : r;
}

// A Ref to the row joined with typed access to its slots. holder, view and module read their slot
// at each call, so they follow later changes to it. Two kinds of number run through the methods: a
// cell number counts places in thumbs and panelIndexes, which run in parallel, and a value index
// counts entries of workingArray.
struct Row : Ref {
    explicit Row(ScriptObject* self)
        : Ref(self)
        , slots(self)
    {
    }
    // Mutable so that the setters can be called through the const Row that the methods below hold.
    mutable gamelib::CharacterScrollingSetSlotsAccess<> slots;

    Ref holder() const { return Ref(t, orNull(slots.holder())); }
    Ref view() const { return Ref(t, orNull(slots.clip())); }
    Ref module() const { return Ref(t, orNull(slots.gameObj())); }
    ArrayObject* values() const { return slots.workingArray(); }
    double entries() const { return values() ? values()->getLength() : 0; }
    ScriptObject* pool() const { return slots.thumbs(); }
    double cells() const { return pool() ? Ref(t, pool()->toAtom()).num("length") : 0; }
    // The caller ensures that the pool exists and that i lies in 0 to cells() - 1, as the pool is
    // used directly.
    Ref cell(double i) const { return Ref(t, pool()->getUintProperty(uint32_t(i))); }
    double indexOf(double i) const
    {
        return t->core()->atomToNumber(slots.panelIndexes()->getUintProperty(uint32_t(i)));
    }
    void setIndex(double i, double value) const
    {
        slots.panelIndexes()->setUintProperty(uint32_t(i), number(value));
    }
    // Has to hold before value(v) is called, because value casts v to an unsigned index. With 10
    // entries 0 to 9 pass, while -2 and 10, which cells beyond the list's ends carry, fail. A null
    // list counts as 0 entries, so nothing passes.
    bool inList(double v) const { return v >= 0 && v < entries(); }
    Atom value(double v) const { return values()->getUintProperty(uint32_t(v)); }
};

// The value of cell i as text, or null for an index outside the list.
String* cellText(const Row& r, double v)
{
    // v counts entries of the list, not cells; callers get it from a cell through indexOf.
    if (!r.inList(v))
        return nullptr;
    return r.t->core()->atomToString(r.value(v));
}

Atom pictureOf(Toplevel* t, Atom clothingData, String* sku, String* variant, double colour, bool eyeStyle,
    double eyeFrame, bool freckles, bool eyeExpression, bool mouthExpression)
{
    // The arguments go over by position. A null sku or variant is sent as script null, and callers
    // with no frame to give pass -1 as eyeFrame.
    return game::call(t, clothingData, gamelib::members::ClothingData::generateClothingThumbBitmap,
        { sku ? sku->toAtom() : kNullAtom, variant ? variant->toAtom() : kNullAtom, game::number(t, 30),
            game::number(t, 30), game::number(t, 56), game::number(t, 56), game::number(t, colour),
            eyeStyle ? kTrueAtom : kFalseAtom, game::number(t, eyeFrame), freckles ? kTrueAtom : kFalseAtom,
            eyeExpression ? kTrueAtom : kFalseAtom, mouthExpression ? kTrueAtom : kFalseAtom });
}

Atom nonePicture(Toplevel* t)
{
    const Ref none(t, game::construct(t, "clothesthumb_none"));
    none.put("x", 30.0);
    none.put("y", 30.0);
    none.putBool("mouseEnabled", false);
    none.putBool("mouseChildren", false);
    return none.me;
}

Atom swatch(Toplevel* t, double colour)
{
    const Ref clip(t, newClip(t));
    const Ref graphics = clip.at("graphics");
    graphics.call("beginFill", { game::number(t, colour), game::number(t, 1) });
    // The square runs from 0 to 60 both ways, so its centre is at 30, 30, the point from which
    // selectNearestThumb measures its distances.
    graphics.call("drawRoundRect",
        { game::number(t, 0), game::number(t, 0), game::number(t, 60), game::number(t, 60),
            game::number(t, 5), game::number(t, 5) });
    graphics.call("endFill");
    return clip.me;
}

// The cell's theme badge: months 1 to 12 show theirs, anything else none.
void showTheme(const Ref& clip, double theme)
{
    const Ref badge = clip.at(gamelib::members::any::theme);
    const Ref edge = clip.at("theme_edge");
    // 12 passes, 0 and 13 fail, and so does NaN, for which both comparisons are false.
    const bool shown = theme > 0 && theme < 13;
    if (shown)
        badge.frame(theme);
    else
        badge.call("stop");
    badge.show(shown);
    edge.show(shown);
}

// A picture given up: a bitmap's pixels go at once, and it leaves the cell.
void release(Toplevel* t, Atom content)
{
    if (atomIsNullOrUndefined(content))
        return;
    if (dynamic_cast<BitmapObject*>(game::objectOf(content))) {
        // The pixels are fetched through the bitmap and disposed of before it is detached.
        // Disposal makes the BitmapData unusable for every holder, so a picture handed to one cell
        // must not be shared with another.
        const Atom pixels = game::get(t, content, "bitmapData");
        if (!atomIsNullOrUndefined(pixels))
            game::call(t, pixels, "dispose");
    }
    Ref(t, content).detach();
}

void dispatch(const Row& r, const char* type, Atom value, Atom value2)
{
    // type is the name of a constant on the StringEvent class, and the constant's value is the
    // event kind. Clothing rows send the item code and then null; body rows send the row's type
    // and then the chosen value.
    const Atom kind = game::get(r.t, game::definition(r.t, "verodIred.events.StringEvent"), type);
    const Atom event = game::construct(
        r.t, "verodIred.events.StringEvent", { kind, kFalseAtom, kFalseAtom, value, value2 });
    r.module().at(gamelib::members::GameModule::apiHelper).call("dispatchEvent", { event });
}

// The value index shown by cell i, when the cell exists.
bool cellValue(const Row& r, double i, double& v)
{
    // Written as a negated range test so that NaN is refused as well. On failure v is left
    // untouched.
    if (!(i >= 0 && i < r.cells()))
        return false;
    v = r.indexOf(i);
    return true;
}

void fill(const Row& r, double i, Atom picture, double v, bool flag, double theme)
{
    // The comparison is by value index, so the highlight belongs to the item and not to the cell:
    // it goes when the cell is reused for another item and returns when the item does. A true flag
    // suppresses it.
    const bool chosen = v == r.slots.selectedPanelIndex() && !flag;
    r.cell(i).call(gamelib::members::any::updateContent,
        { picture, kNullAtom, r.number(v), chosen ? kTrueAtom : kFalseAtom, r.number(theme) });
}

void empty(const Row& r, double i, double v)
{
    // The null picture makes deselectThumb choose the blank frame, and theme 0 hides the badge.
    // The cell still gets v, as it keeps its place in the numbering beyond the list's ends.
    r.cell(i).call(
        gamelib::members::any::updateContent, { kNullAtom, kNullAtom, r.number(v), kFalseAtom, r.number(0) });
}

} // namespace editorrows

using editorref::Ref;
using editorrows::Row;

void CharacterScrollingSet_construct(ScriptObject* self, MovieClipObject* p_gameObj,
    MovieClipObject* p_container, ArrayObject* p_workingArray, double p_startingIndex, double p_viewWidth,
    double p_viewHeight, double p_panelsPerColumn, double p_paddingLeft, double p_paddingRight,
    MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::CharacterScrollingSetSlotsAccess<> slots(self);
    slots.setGameObj(p_gameObj);
    slots.setContainer(p_container);
    slots.setWorkingArray(p_workingArray);
    slots.setStartingIndex(p_startingIndex);
    // The starting item is also the first selection. setupScreen may put startingIndex back to 0,
    // but this slot keeps the item, so its cell is still highlighted.
    slots.setSelectedPanelIndex(p_startingIndex);
    slots.setViewWidth(p_viewWidth);
    slots.setViewHeight(p_viewHeight);
    slots.setPanelsPerColumn(p_panelsPerColumn);
    slots.setPaddingLeft(p_paddingLeft);
    slots.setPaddingRight(p_paddingRight);
    // Comes last because setupScreen reads the slots set above. It is called by name, and it calls
    // updatePanel by name in turn, so a subclass's updatePanel already runs during construction.
    Ref(self).call(gamelib::members::any::setupScreen);
}

void CharacterScrollingSet_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace editorrows;
    const Row r(self);
    Toplevel* t = r.t;
    auto& s = r.slots;
    const double viewWidth = s.viewWidth(), perColumn = s.panelsPerColumn();
    const double spacingX = s.panelSpacingX(), spacingY = s.panelSpacingY();
    const double startX = s.panelStartX(), startY = s.panelStartY();
    // The set's clip, in its container.
    const Ref clip(t, newClip(t));
    Ref(t, orNull(s.container())).call("addChild", { clip.me });
    s.setClip(dynamic_cast<MovieClipObject*>(game::objectOf(clip.me)));
    // The filled rectangle gives the clip a surface of the view's size on which a press can land,
    // also between thumbnails, whose own mouse input setupThumb turns off.
    const Ref graphics = clip.at("graphics");
    graphics.call("beginFill", { r.number(0xFFFFFF), r.number(1) });
    graphics.call("drawRect", { r.number(0), r.number(0), r.number(viewWidth), r.number(s.viewHeight()) });
    graphics.call("endFill");
    const Ref holder(t, newClip(t));
    clip.call("addChild", { holder.me });
    s.setHolder(dynamic_cast<MovieClipObject*>(game::objectOf(holder.me)));
    s.setScreenWidth(viewWidth);
    // How far the set may scroll.
    const double columns = std::ceil(r.entries() / perColumn);
    // The gap after the last column needs no room, so it is added back. With a view of 300, start
    // 10, spacing 70 and thumbnails of 60, fitted is 300 - 20 + 10 = 290. Ten entries at 2 per
    // column make 5 columns, or 350, so without padding the left bound is 290 - 350 = -60. The
    // last thumbnail then ends at 290, leaving the same margin of 10.
    const double fitted = viewWidth - 2 * startX + (spacingX - s.thumbSize());
    s.setBoundsLeft(std::min(0.0, fitted - columns * spacingX) - s.paddingLeft());
    s.setBoundsRight(0 + s.paddingRight());
    // The offset that shows the starting item.
    const double starting = s.startingIndex();
    const double column = std::floor(std::max(0.0, starting) / perColumn);
    double offset = 0;
    // The row moves only when the starting column would begin beyond the last full spacing of the
    // view. In the example above, item 9 is in column 4 and begins at 10 + 280 = 290, more than
    // 300 - 70, so the offset is 280. Item 5 begins at 150 and stays where it is.
    if (startX + std::floor(starting / perColumn) * spacingX > viewWidth - spacingX) {
        offset = column * spacingX;
        log(t, { r.text("Starting item is off-screen, left-align so the starting item is highlighted.") });
    } else {
        // Filling starts from startingIndex, so it has to be 0 when the row is not moved;
        // otherwise the items before the starting one would be missing from the first columns.
        s.setStartingIndex(0);
        log(t,
            { r.text("Starting Index is "), r.number(starting),
                r.text(", onscreen so the row starts at 0.") });
    }
    // The cells are laid out from offset onwards, so moving the holder back by the same amount
    // puts the first column at startX in the view.
    holder.put("x", -offset);
    // The extra column lets one column be partly out at one side while another comes in at the
    // other. A view of 300 with spacing 70 needs 5 columns, so 6 are made, which is 12 cells at 2
    // per column.
    const double numPanels = (std::ceil(viewWidth / spacingX) + 1) * perColumn;
    s.setNumPanels(numPanels);
    log(t,
        { r.text("(Need "), r.number(numPanels), r.text(" panels to fill "), r.number(viewWidth),
            r.text(")") });
    // The thumbnails, column by column.
    s.setThumbs(game::objectOf(typedVector(t, "verodIred.models.CharacterScrollingThumb")));
    // A sorter is a plain record of a cell number and that cell's position. updateScrolling
    // reorders these records by x, while thumbs and panelIndexes keep their order, so idx is what
    // leads back to the cell.
    s.setSorters(game::objectOf(typedVector(t, "Object")));
    s.setPanelIndexes(game::objectOf(intVector(t)));
    const Atom thumbClass = game::definition(t, "verodIred.models.CharacterScrollingThumb");
    const Ref thumbs(t, orNull(s.thumbs())), sorters(t, orNull(s.sorters())),
        indexes(t, orNull(s.panelIndexes()));
    for (double i = 0; i < numPanels; ++i) {
        const double x = offset + startX + std::floor(i / perColumn) * spacingX;
        const double y = startY + std::fmod(i, perColumn) * spacingY;
        thumbs.call("push",
            { game::construct(thumbClass,
                { holder.me, r.number(x), r.number(y), kNullAtom, r.number(-1), kNullAtom, kFalseAtom,
                    r.number(0) }) });
        const Ref sorter(t, game::construct(t, "Object"));
        sorter.put("idx", i);
        sorter.put("x", x);
        sorter.put("y", y);
        sorters.call("push", { sorter.me });
        indexes.call("push", { r.number(-1) });
    }
    // Each thumbnail shows its item.
    const double base = std::floor(std::max(0.0, s.startingIndex()) / perColumn) * perColumn;
    for (double i = 0; i < numPanels; ++i) {
        // The index is stored first because updatePanel is given just the cell number and looks
        // the value index up here.
        r.setIndex(i, base + i);
        r.call(gamelib::members::any::updatePanel, { r.number(i), kFalseAtom });
    }
    // A row that fits does not scroll.
    if (columns * spacingX < fitted) {
        // Setting both bounds to 0 also drops the padding, so a short row cannot be dragged even
        // by that much.
        log(t, { r.text("Fits on screen!  no scrolling.") });
        s.setBoundsLeft(0);
        s.setBoundsRight(0);
    }
    // Holds an empty row still even where the view is so narrow that fitted is not above 0 and the
    // test before this one fails.
    if (r.entries() == 0) {
        s.setBoundsLeft(0);
        s.setBoundsRight(0);
    }
    // The scroll arrows and the drag.
    if (holder.num("x") < s.boundsLeft())
        r.call(gamelib::members::any::updateScrolling, { kTrueAtom });
    clip.listen("mouseDown", r.handler(gamelib::members::any::clickScroller));
}

void CharacterScrollingSet_clickScroller(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    const Row r(self);
    auto& s = r.slots;
    // A press during a running drag is ignored, so the drag keeps its starting point and its one
    // mouseUp listener.
    if (s.isScrolling())
        return;
    const Ref holder = r.holder();
    const double x = holder.num("x");
    // The x at the press is what releaseScroller compares with to tell a tap from a drag.
    s.setClickX(x);
    s.setIsScrolling(true);
    s.setDidMoveScroller(false);
    s.setLastScrollX(x);
    // The rectangle limits the holder's own position, not its picture. Its height of 0 keeps y
    // fixed, and its width is the distance between the bounds: from -60 to 0 it is 60.
    const Atom bounds = game::construct(r.t, "vexa.geom.Rectangle",
        { r.number(s.boundsLeft()), r.number(holder.num("y")), r.number(s.boundsRight() - s.boundsLeft()),
            r.number(0) });
    holder.call("startDrag", { kFalseAtom, bounds });
    // Heard on the game module and not on the row, so that a finger lifted elsewhere in the module
    // still ends the drag.
    r.module().listen("mouseUp", r.handler(gamelib::members::any::releaseScroller));
}

void CharacterScrollingSet_releaseScroller(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    const Row r(self);
    auto& s = r.slots;
    // Cleared first, so that the next updateScrolling coasts instead of following the drag.
    s.setIsScrolling(false);
    r.module().unlisten("mouseUp", r.handler(gamelib::members::any::releaseScroller));
    const Ref holder = r.holder();
    holder.call("stopDrag");
    const double x = holder.num("x");
    // A tap needs both a small distance between press and release and no recorded movement, so a
    // drag out and back to the same place need not choose anything. The mouse position is read
    // from the holder because the cells' clips have their x and y in its coordinates.
    if (std::fabs(x - s.clickX()) < s.clickThreshold() && !s.didMoveScroller()) {
        r.call(gamelib::members::any::selectNearestThumb, { holder["mouseX"], holder["mouseY"] });
        s.setScrollSpeed(s.scrollSpeed() * 0.25);
    } else if (std::fabs(s.scrollSpeed()) <= 3) {
        // A slow release ends here: a speed of 2 becomes 0 and the stop is reported. A speed of 12
        // matches neither branch and is left as it is for updateScrolling to use up.
        s.setScrollSpeed(0);
        s.setLastScrollX(x);
        r.call(gamelib::members::any::stoppedScrolling);
    }
}

void CharacterScrollingSet_selectNearestThumb(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    using namespace editorrows;
    // Works in two passes: the first finds the nearest cell that may be chosen, the second marks
    // it and unmarks the others. p_x and p_y are in the holder's coordinates.
    const Row r(self);
    Toplevel* t = r.t;
    // A fault while a choice is made is reported, and the row and the game
    // go on: no cell is left looking chosen beside another.
    const auto report = [&](const ScriptException& e) {
        game::logError(
            t, game::join(t, { r.text("Error choosing a thumbnail: "), game::errorMessage(t, e) }));
    };
    game::guarded(
        [&] {
            double best = -1, bestDistance = 999999;
            // A tap must land within half a column of a cell's centre: with spacing 70, a cell 36
            // away does not count, even when no other is nearer.
            const double limit = r.slots.panelSpacingX() * 0.5;
            const double n = r.cells();
            for (double i = 0; i < n; ++i) {
                const Ref clip = r.cell(i).at(gamelib::members::any::clip);
                const double dx = std::fabs(p_x - (clip.num("x") + 30));
                const double dy = std::fabs(p_y - (clip.num("y") + 30));
                const double d = std::sqrt(dx * dx + dy * dy);
                const double v = r.indexOf(i);
                // Cells beyond the list's ends are passed over, and inList also has to come before
                // r.value(v). On equal distances the earlier cell wins, as the comparison is
                // strict.
                if (d < bestDistance && d < limit && r.inList(v)) {
                    const Atom value = r.value(v);
                    // A disabled entry cannot be chosen and does not set bestDistance, so a
                    // neighbour within the limit may still win.
                    if (atomIsString(value) && atomPointer<String>(value)->equalsLatin1("disabled"))
                        continue;
                    best = i;
                    bestDistance = d;
                }
            }
            // Nothing in reach: no sound is played and the earlier selection stays as it was.
            if (best == -1)
                return;
            r.module()
                .at(gamelib::members::GameModule::soundManager)
                .call(gamelib::members::SoundManager::playSound, { r.text("buttonclick.wav") });
            for (double i = 0; i < n; ++i) {
                const Ref cell = r.cell(i);
                if (i != best) {
                    cell.call(gamelib::members::any::deselectThumb);
                    continue;
                }
                // Stored as a value index, since the cell may show another item after scrolling;
                // fill compares with this number whenever a cell is refilled.
                r.slots.setSelectedPanelIndex(r.indexOf(i));
                cell.call(gamelib::members::any::selectThumb);
                // Guarded on its own so that an error in the subclass's selectedThumb is reported
                // while the loop goes on to unmark the cells after this one.
                game::guarded(
                    [&] { r.call(gamelib::members::any::selectedThumb, { r.number(best) }); }, report);
            }
        },
        report);
}

// Empty in the base row. The clothing and body rows have their own versions, which turn the cell
// number into an event.
void CharacterScrollingSet_selectedThumb(ScriptObject*, double, MethodEnv*)
{
}

void CharacterScrollingSet_updateScreen(ScriptObject* self, MethodEnv*)
{
    // One unforced scrolling step for each call.
    Ref(self).call(gamelib::members::any::updateScrolling, { kFalseAtom });
}

// One step of the row: settle the holder's x, sort the cells by position, then move those that
// have left the view to the other side and refill them. p_force lets cells beyond the right edge
// move even when the row is at rest, which setupScreen needs after opening the row too far left.
void CharacterScrollingSet_updateScrolling(ScriptObject* self, bool p_force, MethodEnv*)
{
    using namespace editorrows;
    const Row r(self);
    auto& s = r.slots;
    // destroy sets these three to null, so a step that comes after it does nothing.
    if (!s.thumbs() || !s.sorters() || !s.panelIndexes())
        return;
    const Ref holder = r.holder();
    double x = holder.num("x");
    // The row follows the drag, or coasts.
    double speed = 0;
    if (s.isScrolling()) {
        // startDrag moves the holder, so x is just read here; the direction for the walk below
        // comes from the speed slot.
        game::scrollingrow::followDrag(s, x);
        speed = s.scrollSpeed();
    } else {
        if (game::scrollingrow::coast(s))
            r.call(gamelib::members::any::stoppedScrolling);
        speed = s.scrollSpeed();
        x += speed;
        // At the end of the row x is set to the bound itself and the speed to 0: from -55 at speed
        // -12, x would be -67 and becomes -60 when that is the left bound. Standing exactly on a
        // bound does not count as passing it.
        if (x > s.boundsRight() || x < s.boundsLeft()) {
            x = x > s.boundsRight() ? s.boundsRight() : s.boundsLeft();
            speed = 0;
            holder.put("x", x);
            s.setScrollSpeed(0);
            r.call(gamelib::members::any::stoppedScrolling);
        } else {
            holder.put("x", x);
        }
    }
    // The sorters in cell order take their cells' places, then go in
    // order of x, and are walked once from the side the row moves towards.
    struct Sorter {
        double idx, x, y;
        Atom record;
    };
    const Ref sorters(r.t, s.sorters()->toAtom());
    // The shorter of the two lists sets the count, so that no read goes past the end of either.
    const double n = std::min(r.cells(), sorters.num("length"));
    std::vector<Sorter> order;
    for (double j = 0; j < n; ++j) {
        const Atom record = s.sorters()->getUintProperty(uint32_t(j));
        order.push_back({ Ref(r.t, record).num("idx"), 0, 0, record });
    }
    // Putting the records in cell order first, with stable sorts, makes cells at the same x and y
    // come out in cell order.
    std::stable_sort(
        order.begin(), order.end(), [](const Sorter& a, const Sorter& b) { return a.idx < b.idx; });
    for (Sorter& o : order) {
        const Ref clip = r.cell(o.idx).at(gamelib::members::any::clip);
        o.x = clip.num("x");
        o.y = clip.num("y");
    }
    std::stable_sort(order.begin(), order.end(),
        [](const Sorter& a, const Sorter& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    for (size_t j = 0; j < order.size(); ++j) {
        // The sorted order and the fresh positions are written back to the script records, so
        // sorters stays in order of x between steps.
        s.sorters()->setUintProperty(uint32_t(j), order[j].record);
        const Ref record(r.t, order[j].record);
        record.put("x", order[j].x);
        record.put("y", order[j].y);
    }
    const double perColumn = s.panelsPerColumn(), spacingX = s.panelSpacingX();
    // The width of the whole pool: 12 cells at 2 per column and spacing 70 span 6 * 70 = 420.
    // Moving a cell by this much puts it one spacing beyond the last column at the other side.
    const double pool = (s.numPanels() / perColumn) * spacingX;
    // Clip positions are relative to the holder, so the holder's x and the set's x are added
    // before comparing with the view's edges.
    const double viewX = x + r.view().num("x");
    for (size_t j = 0; j < order.size(); ++j) {
        // The positions were copied before the walk, so moving one cell does not affect the test
        // for another, and a cell moves by at most one pool width in a step.
        const Sorter& o = speed > 0 ? order[order.size() - 1 - j] : order[j];
        const double left = o.x + viewX;
        double shift = 0, step = 0;
        const char* side = nullptr;
        // The cell has to be wholly out at the right. Take the row above opened at item 9, with
        // the set's clip at 0: the holder is pulled from -280 to the bound of -60, so the cell at
        // 430 stands at 370. It moves to 430 - 420 = 10 and its index goes from 12 to 0, the first
        // item at the start position.
        if ((speed > 0 || p_force) && left >= s.viewWidth()) {
            shift = -pool;
            step = -s.numPanels();
            side = " OFF RIGHT: Switch from ";
        } else if (speed < 0 && left <= -spacingX) {
            // A full spacing must have passed the left edge: at -70 with spacing 70 the cell goes
            // to 350, and index 3 becomes 15.
            shift = pool;
            step = s.numPanels();
            side = " OFF LEFT: Switch from ";
        } else {
            continue;
        }
        const Ref cell = r.cell(o.idx);
        const Ref clip = cell.at(gamelib::members::any::clip);
        // Both the thumb's own x and its clip's x are shifted, so that the two stay in step.
        cell.put("x", cell.num("x") + shift);
        clip.put("x", o.x + shift);
        const double old = r.indexOf(o.idx), now = old + step;
        // The step is a whole number of columns, so the old and the new index are on the same line
        // and either would give this y. The old one can be negative, which is why lineOf is used
        // and not a bare fmod.
        clip.put("y", s.panelStartY() + lineOf(old, perColumn) * s.panelSpacingY());
        log(r.t,
            { r.text("Panel "), r.number(o.idx), r.text(side), r.number(old), r.text(" to "),
                r.number(now) });
        // Stored before updatePanel runs, as that reads the cell's new value index from here.
        r.setIndex(o.idx, now);
        r.call(gamelib::members::any::updatePanel, { r.number(o.idx), kFalseAtom });
    }
}

// Empty in the base row. It is called by name after a slow release, when coasting ends and when a
// bound stops the row, so a subclass can act on the stop.
void CharacterScrollingSet_stoppedScrolling(ScriptObject*, MethodEnv*)
{
}

// Empty in the base row, which does not know how to draw a value; the clothing and body rows
// supply the pictures.
void CharacterScrollingSet_updatePanel(ScriptObject*, double, bool, MethodEnv*)
{
}

void CharacterScrollingSet_destroy(ScriptObject* self, MethodEnv*)
{
    const Row r(self);
    auto& s = r.slots;
    // The listeners go first, while the clip and game module slots they are reached through are
    // still set. The mouseUp listener is there only if a drag is under way.
    r.view().unlisten("mouseDown", r.handler(gamelib::members::any::clickScroller));
    r.module().unlisten("mouseUp", r.handler(gamelib::members::any::releaseScroller));
    if (ScriptObject* thumbs = s.thumbs()) {
        // Each cell gives up its picture and clip before the list is emptied; once the length is 0
        // the cells could not be reached from here.
        for (double i = r.cells() - 1; i >= 0; --i)
            r.cell(i).call(gamelib::members::any::destroy);
        Ref(r.t, thumbs->toAtom()).put("length", 0.0);
    }
    for (ScriptObject* list : { s.sorters(), s.panelIndexes() })
        if (list)
            Ref(r.t, list->toAtom()).put("length", 0.0);
    // Null slots are what updateScrolling tests for, and a null working array makes entries() 0.
    s.setThumbs(nullptr);
    s.setSorters(nullptr);
    s.setPanelIndexes(nullptr);
    s.setWorkingArray(nullptr);
    const Ref holder = r.holder();
    if (!holder.null()) {
        holder.detach();
        holder.at("graphics").call("clear");
    }
    r.view().detach();
    s.setHolder(nullptr);
    s.setClip(nullptr);
    s.setContainer(nullptr);
    s.setGameObj(nullptr);
}

// A script comparator with the order of the first sort in updateScrolling: cell number, ascending.
double CharacterScrollingSet_sortByIndex(ScriptObject* self, Atom p_a, Atom p_b, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double a = Ref(t, p_a).num("idx"), b = Ref(t, p_b).num("idx");
    return a < b ? -1 : a > b ? 1 : 0;
}

// Orders by x and then, within a column, by y, as the second sort in updateScrolling does.
double CharacterScrollingSet_sortByX(ScriptObject* self, Atom p_a, Atom p_b, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Ref a(t, p_a), b(t, p_b);
    if (a.num("x") != b.num("x"))
        return a.num("x") < b.num("x") ? -1 : 1;
    return a.num("y") < b.num("y") ? -1 : a.num("y") > b.num("y") ? 1 : 0;
}

// ---- The clothing row.

void CharacterScrollingClothingSet_construct(ScriptObject* self, MovieClipObject* p_gameObj,
    MovieClipObject* p_container, ArrayObject* p_workingArray, double p_startingIndex, double p_viewWidth,
    double p_viewHeight, double p_panelsPerColumn, double p_paddingLeft, double p_paddingRight,
    String* p_gender, String* p_clothingType, MethodEnv* env)
{
    using editorrows::orNull;
    Toplevel* t = self->toplevel();
    gamelib::CharacterScrollingClothingSetSlotsAccess<> slots(self);
    // Set before the base constructor is called, because that one builds and fills the cells, and
    // updatePanel already reads the gender then.
    slots.setGender(p_gender);
    slots.setClothingType(p_clothingType);
    // The first entry is the receiver, which the count of 9 passed below leaves out. The order
    // must match the parameters of the base constructor.
    Atom args[] = { self->toAtom(), orNull(p_gameObj), orNull(p_container), orNull(p_workingArray),
        game::number(t, p_startingIndex), game::number(t, p_viewWidth), game::number(t, p_viewHeight),
        game::number(t, p_panelsPerColumn), game::number(t, p_paddingLeft), game::number(t, p_paddingRight) };
    callSuperConstructor(env, self->toAtom(), 9, args);
}

void CharacterScrollingClothingSet_updatePanel(ScriptObject* self, double p_cell, bool p_flag, MethodEnv*)
{
    using namespace editorrows;
    const Row r(self);
    double v = 0;
    if (!cellValue(r, p_cell, v))
        return;
    // A cell beyond the list's ends is blanked, which also releases the picture it showed before.
    if (!r.inList(v))
        return empty(r, p_cell, v);
    Toplevel* t = r.t;
    gamelib::CharacterScrollingClothingSetSlotsAccess<> slots(self);
    String* code = cellText(r, v);
    const Ref module = r.module();
    const Atom clothing = module[gamelib::members::GameModule::clothingData];
    const Atom picture
        = pictureOf(t, clothing, code, slots.gender(), 0xFF0000, false, -1, false, false, false);
    // The theme number depends on the item and on the holiday month from the user's data.
    // showTheme later decides whether it is one that shows a badge.
    const double theme = t->core()->atomToNumber(
        game::call(t, clothing, gamelib::members::ClothingData::getClothingThemeFrame,
            { code->toAtom(), module.at("userData").call(gamelib::members::UserData::getHolidayMonth) }));
    fill(r, p_cell, picture, v, p_flag, theme);
}

void CharacterScrollingClothingSet_selectedThumb(ScriptObject* self, double p_cell, MethodEnv*)
{
    using namespace editorrows;
    const Row r(self);
    // p_cell is a cell number. An index of -1 is the mark setupScreen gives a cell before it is
    // filled, and such a cell reports nothing.
    if (!(p_cell < r.cells()) || r.indexOf(p_cell) == -1)
        return;
    const double v = r.indexOf(p_cell);
    String* code = cellText(r, v);
    const Atom value = code ? code->toAtom() : kNullAtom;
    log(r.t, { r.text("CLICKED "), value });
    dispatch(r, gamelib::members::StringEvent::CLOTHING, value, kNullAtom);
}

// ---- The body rows.

void CharacterScrollingBodySet_construct(ScriptObject* self, MovieClipObject* p_gameObj,
    MovieClipObject* p_container, ArrayObject* p_workingArray, double p_startingIndex, double p_viewWidth,
    double p_viewHeight, double p_panelsPerColumn, double p_paddingLeft, double p_paddingRight,
    String* p_gender, String* p_bodyType, double p_hairColor, MethodEnv* env)
{
    using editorrows::orNull;
    Toplevel* t = self->toplevel();
    gamelib::CharacterScrollingBodySetSlotsAccess<> slots(self);
    // As in the clothing row, these come before the base constructor, whose first filling of the
    // cells reads all three.
    slots.setGender(p_gender);
    slots.setBodyType(p_bodyType);
    slots.setHairColor(p_hairColor);
    Atom args[] = { self->toAtom(), orNull(p_gameObj), orNull(p_container), orNull(p_workingArray),
        game::number(t, p_startingIndex), game::number(t, p_viewWidth), game::number(t, p_viewHeight),
        game::number(t, p_panelsPerColumn), game::number(t, p_paddingLeft), game::number(t, p_paddingRight) };
    callSuperConstructor(env, self->toAtom(), 9, args);
}

void CharacterScrollingBodySet_updatePanel(ScriptObject* self, double p_cell, bool p_flag, MethodEnv*)
{
    using namespace editorrows;
    const Row r(self);
    double v = 0;
    if (!cellValue(r, p_cell, v))
        return;
    if (!r.inList(v))
        return empty(r, p_cell, v);
    Toplevel* t = r.t;
    gamelib::CharacterScrollingBodySetSlotsAccess<> slots(self);
    String* type = slots.bodyType();
    String* value = cellText(r, v);
    // The gender slot is handed on as the picture's variant, and the eye rows below also read its
    // text as a number.
    String* variant = slots.gender();
    const double colour = slots.hairColor();
    // False for every name when the row has no type; the picture then stays null and the cell is
    // drawn without one.
    const auto is = [&](const char* name) { return type && type->equalsLatin1(name); };
    // A null text is read as script null, which converts to 0.
    const auto numberOfText = [&](String* s) { return t->core()->atomToNumber(s ? s->toAtom() : kNullAtom); };
    const Atom clothing = r.module()[gamelib::members::GameModule::clothingData];
    Atom picture = kNullAtom;
    if (is("hair") || is("bangs") || is("facialhair") || is("accd"))
        picture = pictureOf(t, clothing, value, variant, colour, false, -1, false, false, false);
    else if (is(gamelib::members::WorkerData::eyeStyle))
        picture = pictureOf(
            t, clothing, value, variant, colour, true, numberOfText(variant), false, false, false);
    else if (is(gamelib::members::WorkerData::eyeDefaultExpression))
        picture = pictureOf(
            t, clothing, value, variant, colour, false, numberOfText(variant), false, true, false);
    else if (is(gamelib::members::WorkerData::mouthDefaultExpression))
        picture = pictureOf(t, clothing, variant, variant, colour, false, t->core()->atomToNumber(r.value(v)),
            false, false, true);
    else if (is("freckles"))
        picture = v == 0 ? nonePicture(t)
                         : pictureOf(t, clothing, value, variant, colour, false, -1, true, false, false);
    else if (is("eyeColor"))
        picture = v == 0 ? nonePicture(t) : swatch(t, t->core()->atomToNumber(r.value(v)));
    else if (is(gamelib::members::any::hairColor) || is(gamelib::members::WorkerData::skinTone))
        picture = swatch(t, t->core()->atomToNumber(r.value(v)));
    // Theme 0 means that body cells show no badge.
    fill(r, p_cell, picture, v, p_flag, 0);
}

void CharacterScrollingBodySet_selectedThumb(ScriptObject* self, double p_cell, MethodEnv*)
{
    using namespace editorrows;
    const Row r(self);
    if (!(p_cell < r.cells()) || r.indexOf(p_cell) == -1)
        return;
    gamelib::CharacterScrollingBodySetSlotsAccess<> slots(self);
    String* value = cellText(r, r.indexOf(p_cell));
    // The row's type goes along with the value, so that a listener can tell which body row the
    // choice came from.
    dispatch(r, gamelib::members::StringEvent::BODY, orNull(slots.bodyType()),
        value ? value->toAtom() : kNullAtom);
}

// ---- A cell.

void CharacterScrollingThumb_construct(ScriptObject* self, MovieClipObject* p_container, double p_x,
    double p_y, DisplayObjectObject* p_content, double p_index, Atom p_data, bool p_isSelected,
    double p_theme, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::CharacterScrollingThumbSlotsAccess<> slots(self);
    slots.setContainer(p_container);
    slots.setX(p_x);
    slots.setY(p_y);
    slots.setContent(p_content);
    slots.setIndex(p_index);
    // undefined is stored as null, so later readers have one empty value to test for.
    slots.setData(atomIsNullOrUndefined(p_data) ? kNullAtom : p_data);
    slots.setIsSelected(p_isSelected);
    slots.setTheme(p_theme);
    // Comes last because setupThumb builds the clip from the slots set above.
    Ref(self).call(gamelib::members::any::setupThumb);
}

void CharacterScrollingThumb_setupThumb(ScriptObject* self, MethodEnv*)
{
    using namespace editorrows;
    const Ref me(self);
    Toplevel* t = me.t;
    gamelib::CharacterScrollingThumbSlotsAccess<> slots(self);
    const Ref clip(t, game::construct(t, "menu_clothes_thumb"));
    slots.setClip(dynamic_cast<MovieClipObject*>(game::objectOf(clip.me)));
    // With mouse input off for the clip and its children, presses reach the row's clip, which
    // handles taps and drags for all cells.
    clip.putBool("mouseEnabled", false);
    clip.putBool("mouseChildren", false);
    clip.call("stop");
    if (slots.content())
        clip.at("thumb").call("addChild", { slots.content()->toAtom() });
    showTheme(clip, slots.theme());
    // Frame 3 marks a selected cell and frame 1 a plain one; the edge of the badge uses 2 and 1
    // for the same states.
    clip.frame(slots.isSelected() ? 3 : 1);
    clip.at("theme_edge").frame(slots.isSelected() ? 2 : 1);
    // Comes after the choice by selection, so a cell without a picture ends on frame 4 even if it
    // is selected.
    if (!slots.content())
        clip.frame(4);
    clip.put("x", slots.x());
    clip.put("y", slots.y());
    Ref(t, orNull(slots.container())).call("addChild", { clip.me });
}

void CharacterScrollingThumb_updateContent(ScriptObject* self, DisplayObjectObject* p_content, Atom p_data,
    double p_index, bool p_isSelected, double p_theme, MethodEnv*)
{
    using namespace editorrows;
    const Ref me(self);
    Toplevel* t = me.t;
    gamelib::CharacterScrollingThumbSlotsAccess<> slots(self);
    // The old picture is released before the new one is stored, so p_content must be a different
    // object: passing the current bitmap again would dispose of its pixels and then show it.
    release(t, orNull(slots.content()));
    // Cleared at once, so the slot does not go on naming a picture whose pixels are gone.
    slots.setContent(nullptr);
    slots.setData(kNullAtom);
    const Ref clip(t, orNull(slots.clip()));
    slots.setContent(p_content);
    if (p_content)
        clip.at("thumb").call("addChild", { p_content->toAtom() });
    slots.setData(atomIsNullOrUndefined(p_data) ? kNullAtom : p_data);
    // -1 leaves the index as it was; other numbers, negative ones included, replace it.
    if (p_index != -1)
        slots.setIndex(p_index);
    slots.setTheme(p_theme);
    showTheme(clip, p_theme);
    // Has to follow setContent and showTheme: deselectThumb looks at the content to choose the
    // blank frame, and hides a badge that showTheme has just shown on an empty cell.
    me.call(p_isSelected ? gamelib::members::any::selectThumb : gamelib::members::any::deselectThumb);
}

void CharacterScrollingThumb_selectThumb(ScriptObject* self, MethodEnv*)
{
    gamelib::CharacterScrollingThumbSlotsAccess<> slots(self);
    // The flag and the frames are set together, so isSelected matches what the cell looks like.
    slots.setIsSelected(true);
    const Ref clip(self->toplevel(), editorrows::orNull(slots.clip()));
    clip.frame(3);
    clip.at("theme_edge").frame(2);
}

void CharacterScrollingThumb_deselectThumb(ScriptObject* self, MethodEnv*)
{
    gamelib::CharacterScrollingThumbSlotsAccess<> slots(self);
    slots.setIsSelected(false);
    const Ref clip(self->toplevel(), editorrows::orNull(slots.clip()));
    clip.frame(1);
    clip.at("theme_edge").frame(1);
    // An empty cell goes on from the plain frame to the blank one and loses its badge and edge
    // whatever its theme is.
    if (!slots.content()) {
        clip.frame(4);
        clip.at(gamelib::members::any::theme).show(false);
        clip.at("theme_edge").show(false);
    }
}

void CharacterScrollingThumb_destroy(ScriptObject* self, MethodEnv*)
{
    gamelib::CharacterScrollingThumbSlotsAccess<> slots(self);
    Toplevel* t = self->toplevel();
    // The picture is released while the content slot still names it, and then the clip leaves the
    // holder. Clearing the slots afterwards drops the cell's references to both.
    editorrows::release(t, editorrows::orNull(slots.content()));
    Ref(t, editorrows::orNull(slots.clip())).detach();
    slots.setContent(nullptr);
    slots.setData(kNullAtom);
    slots.setClip(nullptr);
    slots.setContainer(nullptr);
}

} // namespace tvmplus
