// game/core/tests/ControlsOnStage.h: the controls a screen shows, found by
// walking the display list as a person's pointer meets it: every shown
// object that hears a press, click or touch, or is a button, with where it
// lies on the stage and whether the pointer reaches it at its centre.
#pragma once

#include "game/core/ScriptCalls.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/display/natives/SpriteObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tvmplus::gametest::onstage {

// The screens the shell's letterbox gives the game.
struct ScreenShape {
    int width, height;
};
constexpr ScreenShape kScreenShapes[] = { { 1136, 640 }, { 960, 640 }, { 2436, 1125 } };

// The events by which a control hears the pointer.
constexpr const char* kPointerEvents[]
    = { "click", "mouseDown", "mouseUp", "touchBegin", "touchEnd", "touchTap" };

// A rectangle of stage pixels.
struct Box {
    double x, y, width, height;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    Box within(const Box& window) const
    {
        const double l = std::max(x, window.x), t = std::max(y, window.y);
        return { l, t, std::max(0.0, std::min(right(), window.right()) - l),
            std::max(0.0, std::min(bottom(), window.bottom()) - t) };
    }
    bool empty() const { return width <= 0 || height <= 0; }
};

// What the screen shows only part of at a time, by name: lists longer
// than the screen that scroll through it (the help pages' topics and page,
// the cookbook's side list, the album's sticker strip, the shop's and the
// lobby's item strips), the ticket rail's pull-down panel, closed above
// the stage with its lower edge showing, and the lobby editor's inventory
// drawer and colour palette, closed below it. Of these and what they hold,
// only the part on the stage is a control now.
constexpr const char* kPartlyShown[] = { "tabholder", "mainpanel", "scrollarea", "panelholder",
    "scrollholder", "toppanel", "panel", "palette" };

struct Control {
    std::string path; // names from the stage down
    Box box; // what of it its scroll windows and masks let show
    bool reachedAtCentre;
    bool field; // spans the stage's width or height
};

class ControlWalk {
public:
    ControlWalk(Toplevel* t, HostSession& session)
        : m_t(t)
        , m_session(session)
    {
    }
    // Only the controls under within (a screen's own object), and none
    // under its children of those names.
    ControlWalk& only(Atom within, std::vector<std::string> leftOut = {})
    {
        m_within = within;
        m_leftOut = std::move(leftOut);
        return *this;
    }

    // The controls under the stage, in display order.
    std::vector<Control> controls()
    {
        std::vector<Control> found;
        DisplayList* list = m_session.player()->mainDisplayList();
        m_stage = list->top()->scriptObject()->toAtom();
        const Box everywhere { -1e9, -1e9, 2e9, 2e9 };
        for (SObject* child = list->top()->firstChild(); child; child = child->nextSibling())
            walk(child, "", true, everywhere, found);
        return found;
    }

    // The controls that lie partly or wholly off the visible stage or that
    // the pointer misses at their centre, one line each ("" when none).
    // An outline's stroke may reach slack pixels past the edge (half of it
    // lies outside the box it outlines). A control as wide or as tall as the
    // stage is a field of presses (a catcher of presses anywhere, a
    // minigame's play area), not something aimed at: it need only be
    // reached at the centre of what the stage shows of it.
    std::string misplaced(double slack)
    {
        const double w = m_session.stageWidth(), h = m_session.stageHeight();
        std::string lines;
        for (const Control& c : controls()) {
            const Box& b = c.box;
            if (c.field && c.reachedAtCentre)
                continue;
            const bool inside
                = b.x >= -slack && b.y >= -slack && b.right() <= w + slack && b.bottom() <= h + slack;
            if (inside && c.reachedAtCentre)
                continue;
            char where[160];
            std::snprintf(where, sizeof where, " at %.0f,%.0f %.0fx%.0f on %.0fx%.0f%s%s\n", b.x, b.y,
                b.width, b.height, w, h, inside ? "" : " (off the visible stage)",
                c.reachedAtCentre ? "" : " (another object takes its centre)");
            lines += c.path + where;
        }
        return lines;
    }

private:
    std::string nameOf(ScriptObject* object)
    {
        const Atom name = game::get(m_t, object->toAtom(), "name");
        return StringUtf8Copy(m_t->core()->atomToString(name)).c_str();
    }

    bool hears(ScriptObject* object)
    {
        auto* dispatcher = dynamic_cast<EventDispatcherObject*>(object);
        if (!dispatcher)
            return false;
        for (const char* type : kPointerEvents)
            if (dispatcher->hasEventListener(game::text(m_t, type)))
                return true;
        auto* sprite = dynamic_cast<SpriteObject*>(object);
        return sprite && sprite->getButtonMode();
    }

    // Whether node lies under the object the walk is kept to.
    bool inside(SObject* node)
    {
        if (atomIsNullOrUndefined(m_within))
            return true;
        for (; node; node = node->parent())
            if (node->scriptObject() && node->scriptObject()->toAtom() == m_within)
                return true;
        return false;
    }

    bool within(SObject* node, SObject* ancestor)
    {
        for (; node; node = node->parent())
            if (node == ancestor)
                return true;
        return false;
    }

    Box boundsOf(Atom object)
    {
        const Atom bounds = game::call(m_t, object, "getBounds", { m_stage });
        const auto at
            = [&](const char* name) { return m_t->core()->atomToNumber(game::get(m_t, bounds, name)); };
        return { at("x"), at("y"), at("width"), at("height") };
    }

    // A point of the object's own space on the stage.
    std::pair<double, double> onStage(Atom object, double x, double y)
    {
        const Atom point = game::call(m_t, object, "localToGlobal",
            { game::construct(
                m_t, "vexa.geom.Point", { m_t->core()->doubleToAtom(x), m_t->core()->doubleToAtom(y) }) });
        return { m_t->core()->atomToNumber(game::get(m_t, point, "x")),
            m_t->core()->atomToNumber(game::get(m_t, point, "y")) };
    }

    // What of the stage the object lets its content show in: its scroll
    // window (the rectangle's size at the object's place, whatever its
    // content's extent) and its mask.
    Box windowOf(Atom object, const Box& window)
    {
        Box shown = window;
        const Atom scroll = game::get(m_t, object, "scrollRect");
        if (!atomIsNullOrUndefined(scroll)) {
            const auto at
                = [&](const char* name) { return m_t->core()->atomToNumber(game::get(m_t, scroll, name)); };
            const auto [left, top] = onStage(object, 0, 0);
            const auto [right, bottom] = onStage(object, at("width"), at("height"));
            shown = shown.within({ std::min(left, right), std::min(top, bottom), std::fabs(right - left),
                std::fabs(bottom - top) });
        }
        const Atom mask = game::get(m_t, object, "mask");
        if (!atomIsNullOrUndefined(mask))
            shown = shown.within(boundsOf(mask));
        return shown;
    }

    void walk(SObject* node, const std::string& parentPath, bool pointerReaches, const Box& parentWindow,
        std::vector<Control>& found)
    {
        ScriptObject* object = node->scriptObject();
        auto* display = dynamic_cast<DisplayObjectObject*>(object);
        if (!display)
            return;
        if (game::get(m_t, object->toAtom(), "visible") != kTrueAtom)
            return;
        for (const std::string& name : m_leftOut)
            if (nameOf(object) == name)
                return;
        const std::string path = parentPath + "/" + nameOf(object);
        auto* interactive = dynamic_cast<InteractiveObject*>(object);
        const bool reaches = pointerReaches && interactive && interactive->getMouseEnabled();
        Box window = windowOf(object->toAtom(), parentWindow);
        for (const char* name : kPartlyShown)
            if (nameOf(object) == name)
                window = window.within(
                    { 0, 0, double(m_session.stageWidth()), double(m_session.stageHeight()) });
        // Scrolled out of its window: not shown, so not a control now.
        Box shown = boundsOf(object->toAtom()).within(window);
        const Box stage { 0, 0, double(m_session.stageWidth()), double(m_session.stageHeight()) };
        // Parked a whole stage or more beyond its edge (the minigame host's
        // buttons while a game runs): put out of sight on purpose, with
        // what it holds.
        if (shown.right() < -stage.width || shown.x > 2 * stage.width || shown.bottom() < -stage.height
            || shown.y > 2 * stage.height)
            return;
        const bool field = shown.width >= stage.width || shown.height >= stage.height;
        if (field)
            shown = shown.within(stage);
        if (reaches && hears(object) && !shown.empty() && inside(node)) {
            Control c { path, shown, false, field };
            int32_t cx = int32_t(std::lround(shown.x + shown.width / 2)),
                    cy = int32_t(std::lround(shown.y + shown.height / 2));
            m_session.stageToView(cx, cy);
            DisplayList* list = m_session.player()->mainDisplayList();
            SObject* hit = list->hitTestMouse(SPOINT { cx, cy }, 0);
            c.reachedAtCentre = within(hit, node);
            if (!c.reachedAtCentre && hit && hit->scriptObject())
                c.path += " (under " + nameOf(hit->scriptObject()) + ")";
            found.push_back(c);
        }
        auto* container = dynamic_cast<ContainerObject*>(object);
        const bool childrenReached = pointerReaches && (!container || container->getMouseChildren());
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            walk(child, path, childrenReached, window, found);
    }

    Toplevel* m_t;
    HostSession& m_session;
    Atom m_stage = kUndefinedAtom;
    Atom m_within = kUndefinedAtom;
    std::vector<std::string> m_leftOut;
};

} // namespace tvmplus::gametest::onstage
