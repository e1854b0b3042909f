// game/progress/StickerScrollingSet.cpp: the album's badge list, a strip of
// panels two to a column that the player drags and flings. Only a screen's
// width of panels and a spare column exist: a panel that leaves one side is
// moved to the other and refilled with the badge that comes into view.
#include "gen/game/StickerScrollingSet.h"
#include "game/core/GameLog.h"
#include "game/progress/AlbumParts.h"
#include "game/progress/BadgeParts.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

namespace progress_strip {

using album::Obj;

// Two kinds of index are in use. A slot is a panel's place in thumbs and in panelIndexes, which
// run in parallel; a position is a place in workingArray, whose element is the badge index. If
// panelIndexes[2] is 10, the panel in slot 2 shows the badge workingArray[10].
struct Strip : Obj {
    explicit Strip(ScriptObject* self)
        : Obj(self)
    {
    }
    Atom module() const { return (*this)[gamelib::members::any::gameObj]; }
    Obj holder() const { return at("holder"); }
    Obj clip() const { return at(gamelib::members::any::clip); }
    ArrayObject* working() const
    {
        // The result is a null pointer when the property holds no array, for instance after
        // destroy.
        return dynamic_cast<ArrayObject*>(game::objectOf((*this)[gamelib::members::any::workingArray]));
    }
    double entries() const { return game::lengthOf(working()); }
    Obj cell(std::string_view list, double i) const
    {
        // The list must exist and the index must be in range, since the object is used without a
        // check.
        return Obj(t, game::objectOf((*this)[list])->getUintProperty(uint32_t(i)));
    }
    double slotCount() const { return at(gamelib::members::any::thumbs).num("length"); }
    Obj thumb(double i) const { return cell(gamelib::members::any::thumbs, i); }
    double position(double slot) const
    {
        return album::toNumber(t, cell(gamelib::members::any::panelIndexes, slot).me);
    }
    void setPosition(double slot, double value) const
    {
        game::objectOf((*this)[gamelib::members::any::panelIndexes])
            ->setUintProperty(uint32_t(slot), album::number(t, value));
    }
    // Check the position against 0 and entries() before calling: positions off both ends are
    // normal in panelIndexes, and a negative double has no defined value as uint32_t.
    Atom entry(double pos) const { return working()->getUintProperty(uint32_t(pos)); }
    Atom handler(std::string_view name) const { return game::method(t, me, name); }
    void log(std::initializer_list<Atom> parts) const { game::logDebug(t, game::join(t, parts)); }
    Atom text(std::string_view s) const { return game::textAtom(t, s); }
    Atom num(double v) const { return album::number(t, v); }
    using Obj::num;
};

// The slots in the order of their left edges (rows apart by y), which the
// recycling walks from the leading side.
struct Sorter {
    // The idx is the slot; x and y are copies of its clip's coordinates within the holder. They
    // are not refreshed when recycling moves the panel, so current values have to be read from the
    // clip.
    double idx, x, y;
};

std::vector<Sorter> sortedByX(const Strip& s)
{
    std::vector<Sorter> out;
    const double n = s.slotCount();
    for (double i = 0; i < n; ++i) {
        const Obj clip = s.thumb(i).at(gamelib::members::any::clip);
        out.push_back({ i, clip.num("x"), clip.num("y") });
    }
    // The order runs down each column and then on to the next: (0,0), (0,100), (200,0). Clips with
    // equal coordinates stay in slot order.
    std::stable_sort(out.begin(), out.end(),
        [](const Sorter& a, const Sorter& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    return out;
}

// Keeps the script's sorters list in step with the order used.
void storeSorters(const Strip& s, const std::vector<Sorter>& order)
{
    // Existing records are overwritten and none are added, which relies on setupScreen having
    // pushed one record per panel. After this, record j describes the j-th panel from the left and
    // not slot j.
    const Atom list = s[gamelib::members::StickerScrollingSet::sorters];
    for (size_t j = 0; j < order.size(); ++j) {
        const Obj record(s.t, game::objectOf(list)->getUintProperty(uint32_t(j)));
        if (record.null())
            continue;
        record.put("idx", order[j].idx);
        record.put("x", order[j].x);
        record.put("y", order[j].y);
    }
}

} // namespace progress_strip

using album::Obj;
using progress_strip::Strip;

void StickerScrollingSet_construct(ScriptObject* self, MovieClipObject* p_gameObj,
    MovieClipObject* p_container, ArrayObject* p_workingArray, double p_startingIndex, double p_viewWidth,
    double p_viewHeight, double p_panelsPerColumn, double p_boundsWidth, double p_panelStartX, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    const Strip s(self);
    s.put(gamelib::members::StickerScrollingSet::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    s.put(gamelib::members::StickerScrollingSet::container, p_container ? p_container->toAtom() : kNullAtom);
    s.put(gamelib::members::StickerScrollingSet::workingArray,
        p_workingArray ? p_workingArray->toAtom() : kNullAtom);
    s.put(gamelib::members::StickerScrollingSet::startingIndex, p_startingIndex);
    // The selection is kept apart from startingIndex because setupScreen may reset that one to 0,
    // and the chosen badge must still be highlighted then.
    s.put(gamelib::members::StickerScrollingSet::selectedPanelIndex, p_startingIndex);
    s.put(gamelib::members::StickerScrollingSet::viewWidth, p_viewWidth);
    s.put(gamelib::members::StickerScrollingSet::viewHeight, p_viewHeight);
    s.put(gamelib::members::StickerScrollingSet::panelsPerColumn, p_panelsPerColumn);
    s.put(gamelib::members::StickerScrollingSet::boundsWidth, p_boundsWidth);
    s.put(gamelib::members::StickerScrollingSet::panelStartX, p_panelStartX);
    // The layout reads the fields stored above, so it has to run after them.
    s.call(gamelib::members::StickerScrollingSet::setupScreen);
}

void StickerScrollingSet_setupScreen(ScriptObject* self, MethodEnv*)
{
    const Strip s(self);
    Toplevel* t = s.t;
    const double viewWidth = s.num(gamelib::members::StickerScrollingSet::viewWidth),
                 perColumn = s.num(gamelib::members::StickerScrollingSet::panelsPerColumn);
    const double spacingX = s.num(gamelib::members::StickerScrollingSet::panelSpacingX),
                 spacingY = s.num(gamelib::members::StickerScrollingSet::panelSpacingY);
    const double startX = s.num(gamelib::members::StickerScrollingSet::panelStartX),
                 startY = s.num(gamelib::members::StickerScrollingSet::panelStartY);
    // The set's clip, in its container.
    const Obj clip(t, album::newClip(t));
    s.put(gamelib::members::StickerScrollingSet::clip, clip.me);
    s.at(gamelib::members::StickerScrollingSet::container).call("addChild", { clip.me });
    // A fully transparent rectangle the size of the view gives the clip a surface that takes
    // presses, also in the gaps between panels; the panels have their own mouse input turned off.
    const Obj graphics = clip.at("graphics");
    graphics.call("beginFill", { s.num(0xFFFFFF), s.num(0) });
    graphics.call("drawRect",
        { s.num(0), s.num(0), s.num(viewWidth),
            s.num(s.num(gamelib::members::StickerScrollingSet::viewHeight)) });
    graphics.call("endFill");
    // The clip stays in place while the holder moves inside it. The holder's x is the scroll
    // offset: 0 at the start of the list, negative further on.
    const Obj holder(t, album::newClip(t));
    s.put(gamelib::members::StickerScrollingSet::holder, holder.me);
    clip.call("addChild", { holder.me });
    // How far the set may scroll.
    const double columns = std::ceil(s.entries() / perColumn);
    // The least x the holder may take. With a view of 700, 20 entries in two rows, spacing 200,
    // panel width 190 and start 10, this is 700 - 2000 - 20 + 10 = -1310; the last 10 gives back
    // the gap that no column follows. A list that fits gives 0, which other methods read as
    // "nothing to scroll".
    const double boundsLeft = std::min(0.0,
        viewWidth - columns * spacingX - 2 * startX
            + (spacingX - s.num(gamelib::members::StickerScrollingSet::panelSizeX)));
    s.put(gamelib::members::StickerScrollingSet::boundsLeft, boundsLeft);
    s.put(gamelib::members::StickerScrollingSet::boundsRight, 0.0);
    // These lists start empty and get one element per panel in the loop below, so that a slot
    // number fits both thumbs and panelIndexes.
    s.put(gamelib::members::StickerScrollingSet::thumbs,
        badgeparts::vectorOf(t, "verodIred.models.StickerScrollingPanel"));
    s.put(gamelib::members::StickerScrollingSet::sorters, badgeparts::vectorOf(t, "Object"));
    s.put(gamelib::members::StickerScrollingSet::panelIndexes, badgeparts::intVector(t));
    // Where the starting sticker's column sits, and the offset that shows it.
    double starting = s.num(gamelib::members::StickerScrollingSet::startingIndex);
    const double col = std::floor(std::max(0.0, starting) / perColumn);
    const double atX = startX + std::floor(starting / perColumn) * spacingX;
    double offset = 0;
    // With the same numbers, a start at position 7 is in column 3, at x 610. That is past 700 -
    // 200 = 500, so the column would not fit in view and the offset becomes 600.
    if (atX > viewWidth - spacingX) {
        s.log({ s.text("Starting item is off-screen, left-align so the starting item is highlighted.") });
        offset = col * spacingX;
    } else {
        // The starting column is already visible from the beginning of the list, so the strip
        // opens at position 0. The highlight is not affected, as it follows selectedPanelIndex.
        starting = 0;
        s.put(gamelib::members::StickerScrollingSet::startingIndex, 0.0);
        s.log({ s.text("Starting Index is "), s.num(starting), s.text(", would be at "), s.num(atX),
            s.text(", that'd be onscreen so set this at 0.") });
    }
    if (starting == -1 || boundsLeft == 0)
        offset = 0;
    // The offset may go beyond boundsLeft for a start near the end of the list. The
    // updateScrolling call at the end of this method pulls the holder back, and is forced in that
    // case so that panels pushed out past the right edge are moved to the left.
    holder.put("x", -offset);
    // A view of 700 with spacing 200 needs four columns to cover it, and one more so that a column
    // can be moved while the others still fill the view: five columns, ten panels. The count is a
    // multiple of perColumn, so recycling by this number keeps a panel in its row.
    const double numPanels = (std::ceil(viewWidth / spacingX) + 1) * perColumn;
    s.put(gamelib::members::StickerScrollingSet::numPanels, numPanels);
    s.log({ s.text("(Need "), s.num(numPanels), s.text(" panels to fill "), s.num(viewWidth), s.text(")") });
    // The panels, column by column.
    const Atom panelClass = game::definition(t, "verodIred.models.StickerScrollingPanel");
    for (double i = 0; i < numPanels; ++i) {
        // Slots fill column by column: with two rows, slot 5 is column 2, row 1. The offset added
        // to x cancels the holder's shift, so slot 0 appears at startX on screen.
        const double c = std::floor(i / perColumn), r = std::fmod(i, perColumn);
        const double x = offset + startX + c * spacingX, y = startY + r * spacingY;
        // The panel is made without data and with index -1, because its position in the list is
        // assigned only in the next loop.
        const Atom panel = game::construct(
            panelClass, { s.module(), holder.me, s.num(x), s.num(y), s.num(-1), kNullAtom, kFalseAtom });
        s.at(gamelib::members::StickerScrollingSet::thumbs).call("push", { panel });
        const Obj record(t, game::construct(t, "Object"));
        record.put("idx", i);
        record.put("x", x);
        record.put("y", y);
        s.at(gamelib::members::StickerScrollingSet::sorters).call("push", { record.me });
        s.at(gamelib::members::StickerScrollingSet::panelIndexes).call("push", { s.num(-1) });
    }
    // Each panel shows its sticker.
    const double base = starting == -1 ? 0 : std::floor(std::max(0.0, starting) / perColumn) * perColumn;
    // Positions run on from the top of the starting column: a start at 7 gives base 6, so ten
    // slots take 6 to 15. Those past the end of the list are allowed and come out as hidden
    // panels.
    for (double i = 0; i < numPanels; ++i) {
        // updatePanel reads the slot's position back from panelIndexes, so it must be stored
        // first.
        s.setPosition(i, base + i);
        s.call(gamelib::members::StickerScrollingSet::updatePanel, { s.num(i), kFalseAtom });
    }
    // The scroll arrows and the drag.
    s.call(gamelib::members::StickerScrollingSet::updateScrolling,
        { holder.num("x") < boundsLeft ? kTrueAtom : kFalseAtom });
    clip.listen("mouseDown", s.handler(gamelib::members::StickerScrollingSet::clickScroller));
}

void StickerScrollingSet_updateScreen(ScriptObject* self, MethodEnv*)
{
    // Each call moves the strip one step, so scrollSpeed is a distance per update and not per
    // second.
    Strip(self).call(gamelib::members::any::updateScrolling, { kFalseAtom });
}

// Runs in three stages: work out the speed, place the holder, then move panels that have left the
// view. During a drag the holder is moved by startDrag, and this method only measures it.
void StickerScrollingSet_updateScrolling(ScriptObject* self, bool p_force, MethodEnv*)
{
    const Strip s(self);
    // destroy sets thumbs to null, so an update that arrives afterwards ends here.
    if (s.at(gamelib::members::StickerScrollingSet::thumbs).null())
        return;
    const Obj holder = s.holder();
    double x = holder.num("x");
    double speed = s.num(gamelib::members::StickerScrollingSet::scrollSpeed);
    const bool dragging = s.truth(gamelib::members::StickerScrollingSet::isScrolling);
    // Speed.
    if (dragging) {
        const double d = x - s.num(gamelib::members::StickerScrollingSet::lastScrollX);
        // A still holder does not zero the speed at once. The last speed is kept for three updates
        // without movement and becomes 0 on the fourth, so a short pause before letting go still
        // flings the strip.
        if (d != 0 || s.num(gamelib::members::StickerScrollingSet::framesAtZero) > 2) {
            s.put(gamelib::members::StickerScrollingSet::lastScrollX, x);
            speed = d;
            s.put(gamelib::members::StickerScrollingSet::framesAtZero, 0.0);
        } else {
            s.put(gamelib::members::StickerScrollingSet::framesAtZero,
                s.num(gamelib::members::StickerScrollingSet::framesAtZero) + 1);
        }
        // Once set, this stays set until the next press, so dragging away and back to the starting
        // point does not count as a click.
        if (std::fabs(x - s.num(gamelib::members::StickerScrollingSet::clickX))
            >= s.num(gamelib::members::StickerScrollingSet::clickThreshold))
            s.putBool(gamelib::members::StickerScrollingSet::didMoveScroller, true);
    } else if (!s.truth(gamelib::members::StickerScrollingSet::isScrollingToPanel) && speed != 0) {
        // The cap comes before the decay: with a cap of 40 and a decay of 0.9, a speed of 50
        // becomes 40 and then 36.
        const double cap = s.num(gamelib::members::StickerScrollingSet::maxFreeScrollSpeed);
        if (std::fabs(speed) > cap)
            speed = speed > 0 ? cap : -cap;
        speed *= s.num(gamelib::members::StickerScrollingSet::scrollDecay);
        // Multiplying alone would only creep towards zero, so a speed of 1 or less ends the fling.
        // The zero is stored before stoppedScrolling is called, so that method finds the strip at
        // rest.
        if (std::fabs(speed) <= 1) {
            speed = 0;
            s.put(gamelib::members::StickerScrollingSet::scrollSpeed, speed);
            s.call(gamelib::members::StickerScrollingSet::stoppedScrolling);
        }
    }
    s.put(gamelib::members::StickerScrollingSet::scrollSpeed, speed);
    // Position.
    const bool toPanel = s.truth(gamelib::members::StickerScrollingSet::isScrollingToPanel);
    // The flag was copied beforehand and stays true here even if the scroll arrives in this
    // update, so the recycling below still covers the last move in both directions.
    if (toPanel) {
        const double target = s.num(gamelib::members::StickerScrollingSet::scrollToPanelTargetX);
        const double d = target - x;
        // Each update covers a third of what is left, so a gap of 90 shrinks to 60 and then 40.
        // Once the gap measured before the move is 1 or less, the holder snaps to the target.
        x += d / 3;
        if (std::fabs(d) <= 1) {
            x = target;
            s.putBool(gamelib::members::StickerScrollingSet::isScrollingToPanel, false);
            s.putBool(gamelib::members::StickerScrollingSet::isScrolling, false);
            speed = 0;
            s.put(gamelib::members::StickerScrollingSet::scrollSpeed, speed);
        }
        holder.put("x", x);
    } else if (!dragging) {
        x += speed;
        // This also runs at speed 0, which is how an opening offset beyond boundsLeft gets
        // corrected. The tests are strict, so a holder resting exactly on a bound does not report
        // a stop on each update.
        if (x > s.num(gamelib::members::StickerScrollingSet::boundsRight)
            || x < s.num(gamelib::members::StickerScrollingSet::boundsLeft)) {
            x = x > s.num(gamelib::members::StickerScrollingSet::boundsRight)
                ? s.num(gamelib::members::StickerScrollingSet::boundsRight)
                : s.num(gamelib::members::StickerScrollingSet::boundsLeft);
            speed = 0;
            s.put(gamelib::members::StickerScrollingSet::scrollSpeed, speed);
            holder.put("x", x);
            s.call(gamelib::members::StickerScrollingSet::stoppedScrolling);
        } else {
            holder.put("x", x);
        }
    }
    // Recycling and the "new" marks.
    const std::vector<progress_strip::Sorter> order = progress_strip::sortedByX(s);
    progress_strip::storeSorters(s, order);
    const double n = s.num(gamelib::members::StickerScrollingSet::numPanels),
                 perColumn = s.num(gamelib::members::StickerScrollingSet::panelsPerColumn);
    const double spacingX = s.num(gamelib::members::StickerScrollingSet::panelSpacingX),
                 spacingY = s.num(gamelib::members::StickerScrollingSet::panelSpacingY);
    const double viewWidth = s.num(gamelib::members::StickerScrollingSet::viewWidth);
    // The width of all the columns together, 1000 for five columns 200 apart. Shifting a panel by
    // this much puts it directly beside the column at the other end.
    const double stripWidth = std::floor(n / perColumn) * spacingX;
    const double clipX = s.clip().num("x");
    const size_t count = std::min(order.size(), size_t(std::max(0.0, n)));
    bool movedRight = false;
    const auto rowY = [&](double pos) {
        // fmod keeps the sign of its first operand, and positions before the start of the list are
        // negative: -3 with two rows gives -1, which becomes row 1.
        double r = std::fmod(pos, perColumn);
        if (r < 0)
            r += perColumn;
        return s.num(gamelib::members::StickerScrollingSet::panelStartY) + r * spacingY;
    };
    for (size_t j = 0; j < count; ++j) {
        // The walk begins on the side the strip is moving towards when speed is positive, and from
        // the left otherwise.
        const progress_strip::Sorter& rec = speed <= 0 ? order[j] : order[count - 1 - j];
        const double k = rec.idx;
        const Obj panel = s.thumb(k);
        const Obj pclip = panel.at(gamelib::members::any::clip);
        // The panel's left edge in the coordinates of the set's container, made of its place in
        // the holder, the scroll offset and the clip's own x.
        double p = pclip.num("x") + x + clipX;
        // A badge counts as viewed only when its whole column is inside the view, and not while
        // the strip is scrolling itself to a panel, when badges merely pass by.
        if (!toPanel && panel.truth(gamelib::members::StickerScrollingPanel::isNew) && p >= 0
            && p <= viewWidth - spacingX)
            panel.call(gamelib::members::StickerScrollingPanel::markAsViewed);
        if (speed > 0 || p_force || toPanel) {
            // In the example above, slot 9 holds position 15 at x 1410. With the holder at -600
            // its edge is at 810, so it moves to x 410 and takes position 5. The loop repeats
            // because one large jump may need more than one strip width.
            while (p >= viewWidth) {
                // The panel's x property is the one the shift is computed from, and the clip
                // follows it, so both have to change together.
                panel.put("x", panel.num("x") - stripWidth);
                pclip.put("x", panel.num("x"));
                const double old = s.position(k);
                const double now = old - n;
                pclip.put("y", rowY(now));
                s.setPosition(k, now);
                s.log({ s.text("Panel "), s.num(k), s.text(" OFF RIGHT: Switch from "), s.num(old),
                    s.text(" to "), s.num(now) });
                s.call(gamelib::members::StickerScrollingSet::updatePanel, { s.num(k), kFalseAtom });
                movedRight = true;
                p = pclip.num("x") + x + clipX;
            }
        }
    }
    // A panel just moved left may already meet the test of the second pass. With a view of 700 and
    // a strip of 1000, an edge at 800 lands on -200, and the second pass would send it straight
    // back to 800. Returning prevents that within one update.
    if (movedRight)
        return;
    if (speed < 0 || toPanel) {
        for (size_t j = 0; j < count; ++j) {
            const progress_strip::Sorter& rec = speed <= 0 ? order[j] : order[count - 1 - j];
            const double k = rec.idx;
            const Obj panel = s.thumb(k);
            const Obj pclip = panel.at(gamelib::members::any::clip);
            double p = pclip.num("x") + x + clipX;
            // The mirror of the first pass: a panel leaves once a full column spacing lies beyond
            // the left edge. With the holder at -810, slot 0 at x 610 has its edge at -200, so it
            // moves to x 1610 and from position 6 to 16.
            while (p <= -spacingX) {
                panel.put("x", panel.num("x") + stripWidth);
                pclip.put("x", panel.num("x"));
                const double old = s.position(k);
                const double now = old + n;
                pclip.put("y", rowY(now));
                s.setPosition(k, now);
                s.log({ s.text("Panel "), s.num(k), s.text(" OFF LEFT: Switch from "), s.num(old),
                    s.text(" to "), s.num(now) });
                s.call(gamelib::members::StickerScrollingSet::updatePanel, { s.num(k), kFalseAtom });
                p = pclip.num("x") + x + clipX;
            }
        }
    }
}

void StickerScrollingSet_updatePanel(ScriptObject* self, double p_slot, bool p_deselect, MethodEnv*)
{
    const Strip s(self);
    // Written as a negated range test so that NaN is turned away too.
    if (!(p_slot >= 0 && p_slot < s.slotCount()))
        return;
    const double pos = s.position(p_slot);
    const Obj data(s.t, game::construct(s.t, "Object"));
    const bool inList = pos >= 0 && pos < s.entries();
    // A position outside the list sends badgeIndex -1, which makes the panel hide itself.
    data.put("badgeIndex", inList ? s.entry(pos) : s.num(-1));
    // Selection is compared by position and not by slot, so the highlight stays with its badge
    // when panels are recycled.
    const bool selected
        = inList && pos == s.num(gamelib::members::StickerScrollingSet::selectedPanelIndex) && !p_deselect;
    // The position is handed over as the panel's index, which scrollToPanel and getSelectedIndex
    // later read back.
    s.thumb(p_slot).call(gamelib::members::any::updateContent,
        { data.me, s.num(pos), selected ? kTrueAtom : kFalseAtom, kFalseAtom });
}

void StickerScrollingSet_clickScroller(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    const Strip s(self);
    // A press is ignored while a drag is under way or the strip is scrolling itself to a panel.
    if (s.truth(gamelib::members::StickerScrollingSet::isScrolling)
        || s.truth(gamelib::members::StickerScrollingSet::isScrollingToPanel))
        return;
    const Obj holder = s.holder();
    // This is the holder's x at the press, not the mouse's. Later tests against clickX therefore
    // measure how far the strip has moved.
    s.put(gamelib::members::StickerScrollingSet::clickX, holder.num("x"));
    s.put(gamelib::members::StickerScrollingSet::lastScrollX, holder.num("x"));
    s.putBool(gamelib::members::StickerScrollingSet::isScrolling, true);
    s.putBool(gamelib::members::StickerScrollingSet::didMoveScroller, false);
    const double left = s.num(gamelib::members::StickerScrollingSet::boundsLeft);
    // A rectangle of zero height limits the drag to the horizontal. With boundsLeft at -1310 it
    // starts there and is 1310 wide, so the holder cannot be dragged past either end.
    const Atom rect = game::construct(s.t, "vexa.geom.Rectangle",
        { s.num(left), s.num(holder.num("y")),
            s.num(s.num(gamelib::members::StickerScrollingSet::boundsRight) - left), s.num(0) });
    holder.call("startDrag", { kFalseAtom, rect });
    // The release is listened for on the game object and not on the strip, as the pointer may have
    // left the strip by then.
    Obj(s.t, s.module()).listen("mouseUp", s.handler(gamelib::members::StickerScrollingSet::releaseScroller));
}

void StickerScrollingSet_releaseScroller(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    const Strip s(self);
    if (!s.truth(gamelib::members::StickerScrollingSet::isScrolling)
        || s.truth(gamelib::members::StickerScrollingSet::isScrollingToPanel))
        return;
    s.putBool(gamelib::members::StickerScrollingSet::isScrolling, false);
    Obj(s.t, s.module())
        .unlisten("mouseUp", s.handler(gamelib::members::StickerScrollingSet::releaseScroller));
    const Obj holder = s.holder();
    holder.call("stopDrag");
    // A click needs both a small distance now and no larger one seen by updateScrolling during the
    // drag.
    if (std::fabs(holder.num("x") - s.num(gamelib::members::StickerScrollingSet::clickX))
            < s.num(gamelib::members::StickerScrollingSet::clickThreshold)
        && !s.truth(gamelib::members::StickerScrollingSet::didMoveScroller)) {
        // The mouse position is taken in the holder's coordinates, the same ones the panel clips
        // are placed in, so no scroll offset has to be added.
        s.call(gamelib::members::StickerScrollingSet::selectNearestThumb,
            { holder["mouseX"], holder["mouseY"] });
        // What speed the tap gave the strip is cut to a quarter, so selecting a panel hardly moves
        // the list.
        s.put(gamelib::members::StickerScrollingSet::scrollSpeed,
            s.num(gamelib::members::StickerScrollingSet::scrollSpeed) * 0.25);
    } else if (std::fabs(s.num(gamelib::members::StickerScrollingSet::scrollSpeed)) <= 3) {
        // A release at a speed of 3 or less stops the strip at once. A faster one leaves
        // scrollSpeed as it is, and updateScrolling carries on with it as a fling.
        s.put(gamelib::members::StickerScrollingSet::scrollSpeed, 0.0);
        s.put(gamelib::members::StickerScrollingSet::lastScrollX, holder.num("x"));
        s.call(gamelib::members::StickerScrollingSet::stoppedScrolling);
    }
}

void StickerScrollingSet_selectNearestThumb(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    const Strip s(self);
    try {
        double best = 999999, closest = -1;
        // A panel is hit only within a circle around its centre. With spacing 200 the radius is
        // 100, so a press 80 across and 70 down from the centre, about 106 away, misses it.
        const double limit = s.num(gamelib::members::StickerScrollingSet::panelSpacingX) * 0.5;
        const double n = s.slotCount();
        for (double i = 0; i < n; ++i) {
            const Obj panel = s.thumb(i);
            if (panel.null())
                continue;
            const Obj clip = panel.at(gamelib::members::any::clip);
            const double dx = std::fabs(
                p_x - (clip.num("x") + s.num(gamelib::members::StickerScrollingSet::panelSizeX) * 0.5));
            const double dy = std::fabs(
                p_y - (clip.num("y") + s.num(gamelib::members::StickerScrollingSet::panelSizeY) * 0.5));
            const double dist = std::sqrt(dx * dx + dy * dy);
            const double pos = s.position(i);
            // The range tests stand before entry(), which must not be given a position outside the
            // list. Entries reading "disabled" cannot be chosen.
            if (dist < best && dist < limit && pos >= 0 && pos < s.entries()
                && !badgeparts::isText(s.entry(pos), "disabled")) {
                closest = i;
                best = dist;
            }
        }
        // A press that hits nothing leaves the present selection alone and plays no sound.
        if (closest == -1)
            return;
        album::playSound(s.t, s.module(), "buttonclick.wav");
        for (double i = 0; i < n; ++i) {
            const Obj panel = s.thumb(i);
            if (i == closest) {
                // The position is stored and not the slot, so updatePanel can highlight the badge
                // again after its panel has been reused.
                s.put(gamelib::members::StickerScrollingSet::selectedPanelIndex, s.position(i));
                panel.call(gamelib::members::StickerScrollingPanel::selectThumb);
                s.call(gamelib::members::StickerScrollingSet::selectedThumb, { s.num(i) });
            } else {
                panel.call(gamelib::members::StickerScrollingPanel::deselectThumb);
            }
        }
    } catch (const ScriptException& e) {
        // An ordinary script error ends the selection without a message, and steps already taken
        // are not undone.
        if (e.isUncatchable())
            throw;
    }
}

void StickerScrollingSet_selectedThumb(ScriptObject* self, double p_slot, MethodEnv*)
{
    const Strip s(self);
    // The slot is tested first, because position() reads the list without a check.
    if (!(p_slot < s.at(gamelib::members::StickerScrollingSet::panelIndexes).num("length"))
        || s.position(p_slot) == -1)
        return;
    const Atom value = s.entry(s.position(p_slot));
    s.log({ s.text("CLICKED "), value });
    // The event carries the badge index, not the slot or the position: if slot 3 is at position 13
    // and workingArray[13] is 42, listeners receive 42.
    const Atom event = game::construct(s.t, "verodIred.events.ValueEvent",
        { s.text("stickerPanel"), kFalseAtom, kFalseAtom, s.num(album::toNumber(s.t, value)) });
    game::call(s.t, game::get(s.t, s.module(), gamelib::members::any::apiHelper), "dispatchEvent", { event });
}

void StickerScrollingSet_scrollToPanel(ScriptObject* self, double p_badgeIndex, MethodEnv*)
{
    const Strip s(self);
    // The caller gives a badge index, while everything below works with its position in
    // workingArray.
    const double pos = game::positionOf(s.t, s.working(), s.num(p_badgeIndex));
    s.putBool(gamelib::members::StickerScrollingSet::isScrolling, false);
    s.put(gamelib::members::StickerScrollingSet::scrollSpeed, 0.0);
    const double n = s.slotCount();
    for (double i = 0; i < n; ++i) {
        const Obj panel = s.thumb(i);
        // Only the panels that exist now are marked here. If the badge is further along, its panel
        // gets the highlight from selectedPanelIndex when recycling brings it in.
        panel.call(panel.num("index") == pos ? gamelib::members::any::selectThumb
                                             : gamelib::members::any::deselectThumb);
    }
    s.put(gamelib::members::StickerScrollingSet::selectedPanelIndex, pos);
    const double targetX = s.num(gamelib::members::StickerScrollingSet::panelStartX)
        + std::floor(pos / s.num(gamelib::members::StickerScrollingSet::panelsPerColumn))
            * s.num(gamelib::members::StickerScrollingSet::panelSpacingX);
    // The holder positions at which the column is fully in view with a margin of 5. For position
    // 13, the column is at x 1210; with a boundsWidth of 700 the range is -1205 to -715.
    const double low = 5 - targetX;
    const double high = s.num(gamelib::members::StickerScrollingSet::boundsWidth) - targetX - 5
        - s.num(gamelib::members::StickerScrollingSet::panelSpacingX);
    const double x = s.holder().num("x");
    const Atom head = game::join(s.t,
        { s.text("Need to scroll to panel "), s.num(pos), s.text(" (Badge Index "), s.num(p_badgeIndex),
            s.text(")  Target X: "), s.num(targetX), s.text(".  Range: "), s.num(low), s.text(" - "),
            s.num(high) })
                          ->toAtom();
    if (low <= x && x <= high) {
        s.log({ head, s.text(" ... Already on screen, OK!") });
        return;
    }
    s.log({ head, s.text(" ... Needs to scroll!") });
    // Aiming for the middle of the range, -960 in that example, centres the column, and near the
    // ends the bounds take over. std::clamp needs its low bound not to exceed the high one, which
    // setupScreen ensures by holding boundsLeft at 0 or below.
    const double target
        = std::clamp((low + high) / 2, s.num(gamelib::members::StickerScrollingSet::boundsLeft),
            s.num(gamelib::members::StickerScrollingSet::boundsRight));
    s.put(gamelib::members::StickerScrollingSet::scrollToPanelTargetX, target);
    // Nothing moves yet: the flag makes the following updateScrolling calls carry the holder to
    // the target.
    s.putBool(gamelib::members::StickerScrollingSet::isScrollingToPanel, true);
}

bool StickerScrollingSet_isMoving(ScriptObject* self, MethodEnv*)
{
    const Strip s(self);
    return s.truth(gamelib::members::StickerScrollingSet::isScrolling)
        || s.num(gamelib::members::StickerScrollingSet::scrollSpeed) != 0;
}

// Everything in view at once has no end to scroll to: the ball rests at the
// start.
double StickerScrollingSet_getPercent(ScriptObject* self, MethodEnv*)
{
    const Strip s(self);
    const double left = s.num(gamelib::members::StickerScrollingSet::boundsLeft);
    // Both values are zero or negative inside the scroll range, so the result runs from 0 to 1:
    // -655 out of -1310 gives 0.5. The test for 0 also avoids a division by zero.
    return left == 0 ? 0 : s.holder().num("x") / left;
}

// Searches only the panels that exist and returns the selected one's position in the list. A
// result of 0 can mean the first entry or that no panel is marked as selected.
double StickerScrollingSet_getSelectedIndex(ScriptObject* self, MethodEnv*)
{
    const Strip s(self);
    const double n = s.slotCount();
    for (double i = 0; i < n; ++i) {
        const Obj panel = s.thumb(i);
        if (panel.truth(gamelib::members::StickerScrollingPanel::isSelected))
            return panel.num("index");
    }
    return 0;
}

void StickerScrollingSet_stoppedScrolling(ScriptObject*, MethodEnv*)
{
}

double StickerScrollingSet_sortByIndex(ScriptObject* self, Atom p_a, Atom p_b, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double a = badgeparts::numberOf(t, p_a, "idx"), b = badgeparts::numberOf(t, p_b, "idx");
    return a < b ? -1 : a > b ? 1 : 0;
}

// The same order as sortedByX, by x and then by y, in the form of a script comparison function.
double StickerScrollingSet_sortByX(ScriptObject* self, Atom p_a, Atom p_b, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double ax = badgeparts::numberOf(t, p_a, "x"), bx = badgeparts::numberOf(t, p_b, "x");
    if (ax != bx)
        return ax < bx ? -1 : 1;
    const double ay = badgeparts::numberOf(t, p_a, "y"), by = badgeparts::numberOf(t, p_b, "y");
    return ay < by ? -1 : ay > by ? 1 : 0;
}

void StickerScrollingSet_destroy(ScriptObject* self, MethodEnv*)
{
    const Strip s(self);
    // The listeners are removed first, while the clip and the game object can still be reached.
    if (!s.clip().null())
        s.clip().unlisten("mouseDown", s.handler(gamelib::members::StickerScrollingSet::clickScroller));
    if (!atomIsNullOrUndefined(s.module()))
        Obj(s.t, s.module())
            .unlisten("mouseUp", s.handler(gamelib::members::StickerScrollingSet::releaseScroller));
    const Obj thumbs = s.at(gamelib::members::StickerScrollingSet::thumbs);
    if (!thumbs.null())
        for (double i = thumbs.num("length") - 1; i >= 0; --i) {
            // Going from the end keeps slot i the last element, so the pop removes the very panel
            // that was just destroyed.
            s.thumb(i).call(gamelib::members::any::destroy);
            thumbs.call("pop");
        }
    for (const char* list : { gamelib::members::any::sorters, gamelib::members::any::panelIndexes }) {
        const Obj l = s.at(list);
        if (!l.null())
            l.put("length", 0.0);
        s.put(list, kNullAtom);
    }
    // From here on updateScrolling returns at once, as it tests thumbs before anything else.
    s.put(gamelib::members::StickerScrollingSet::thumbs, kNullAtom);
    s.put(gamelib::members::StickerScrollingSet::workingArray, kNullAtom);
    const Obj holder = s.holder();
    if (!holder.null()) {
        // The panels have already detached their own clips from the holder by this point.
        holder.detach();
        holder.at("graphics").call("clear");
    }
    s.put(gamelib::members::StickerScrollingSet::holder, kNullAtom);
    s.clip().detach();
    s.put(gamelib::members::StickerScrollingSet::clip, kNullAtom);
    s.put(gamelib::members::StickerScrollingSet::container, kNullAtom);
    s.put(gamelib::members::StickerScrollingSet::gameObj, kNullAtom);
}

} // namespace tvmplus
