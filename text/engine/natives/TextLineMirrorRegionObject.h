// text/engine/natives/TextLineMirrorRegionObject.h
//
// TextLineMirrorRegionObject: the native half of
// vexa.text.engine.TextLineMirrorRegion, one box of a line that shows part
// of an element with an event mirror. Mouse events inside the box reach
// the mirror as well as the line. A region keeps its line, the element
// and the mirror, the box (a Rectangle in the line's pixels) and the
// regions of the same element in the neighbouring lines, and whether the
// mouse is over it (so that the line tells the mirror when it leaves).
//
// Invariants:
//  1. Only a line makes regions; the fields never change afterwards but
//     for the links to the next region and the mouse-over flag.
#pragma once

#include "gen/platform/TextLineMirrorRegion.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ContentElementObject;
class EventDispatcherObject;
class TextLineObject;

class TextLineMirrorRegionObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~TextLineMirrorRegionObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // A region of line for element, delivering to mirror, over bounds.
    static TextLineMirrorRegionObject* create(TextLineObject* line, ContentElementObject* element,
        EventDispatcherObject* mirror, ScriptObject* bounds);

    // --- Natives ------------------------------------------------------------------
    TextLineObject* getTextLine() const { return m_textLine; }
    TextLineMirrorRegionObject* getNextRegion() const { return m_nextRegion; }
    TextLineMirrorRegionObject* getPreviousRegion() const { return m_previousRegion; }
    EventDispatcherObject* getMirror() const { return m_mirror; }
    // The element while the line shows the block as it is; IllegalOperationError
    // 2160 once the line is not "valid".
    ContentElementObject* getElement();
    ScriptObject* getBounds() const { return m_bounds; }

    // --- What the line uses -----------------------------------------------------------
    ContentElementObject* element() const { return m_element; }
    void setNextRegion(TextLineMirrorRegionObject* region);
    void setPreviousRegion(TextLineMirrorRegionObject* region);
    // The box in the line's pixels: left and top inside, right and bottom not.
    bool holds(double x, double y);
    bool mouseOver() const { return m_mouseOver; }
    void setMouseOver(bool over) { m_mouseOver = over; }

private:
    TextLineObject* m_textLine = nullptr; // counted
    TextLineMirrorRegionObject* m_nextRegion = nullptr; // counted
    TextLineMirrorRegionObject* m_previousRegion = nullptr; // counted
    EventDispatcherObject* m_mirror = nullptr; // counted
    ContentElementObject* m_element = nullptr; // counted
    ScriptObject* m_bounds = nullptr; // counted
    bool m_mouseOver = false;
};

class TextLineMirrorRegionClass final : public ClassClosure {
public:
    using InstanceType = TextLineMirrorRegionObject;
    explicit TextLineMirrorRegionClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
