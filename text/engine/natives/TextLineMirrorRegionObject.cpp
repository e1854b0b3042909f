// text/engine/natives/TextLineMirrorRegionObject.cpp
#include "text/engine/natives/TextLineMirrorRegionObject.h"

#include "gen/platform/Rectangle.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Toplevel.h"
#include "text/engine/natives/ContentElementObject.h"
#include "text/engine/natives/TextLineObject.h"

namespace tvmplus {

namespace {

constexpr int32_t kRegionOfInvalidLine = 2160;

} // namespace

// Gives back the six counted references taken through storeCountedField, by create for the line,
// element, mirror and box, and by the two link setters for the neighbours.
TextLineMirrorRegionObject::~TextLineMirrorRegionObject()
{
    releaseFieldOfDying(this, &m_textLine);
    releaseFieldOfDying(this, &m_nextRegion);
    releaseFieldOfDying(this, &m_previousRegion);
    releaseFieldOfDying(this, &m_mirror);
    releaseFieldOfDying(this, &m_element);
    releaseFieldOfDying(this, &m_bounds);
}

// Reports the same six pointers the destructor releases. A new counted field belongs in both
// lists, or the collector could miss an object this region still points to.
bool TextLineMirrorRegionObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_textLine);
    gc->traceObjectPointer(m_nextRegion);
    gc->traceObjectPointer(m_previousRegion);
    gc->traceObjectPointer(m_mirror);
    gc->traceObjectPointer(m_element);
    gc->traceObjectPointer(m_bounds);
    return false;
}

// Constructs the region through the script class and then fills its fields. Both neighbour links
// stay null here; the line's region walk sets them once it has found the previous region of the
// same element.
TextLineMirrorRegionObject* TextLineMirrorRegionObject::create(
    TextLineObject* line, ContentElementObject* element, EventDispatcherObject* mirror, ScriptObject* bounds)
{
    auto* type = platformlib::TextLineMirrorRegion_class<TextLineMirrorRegionClass>(line->toplevel());
    Atom receiver = kUndefinedAtom;
    const Atom made
        = type->constructNative(ClassClosure::createNativeInstance<TextLineMirrorRegionObject>, 0, &receiver);
    auto* region = static_cast<TextLineMirrorRegionObject*>(atomPointer<ScriptObject>(made));
    storeCountedField(region->gc(), region, &region->m_textLine, line);
    storeCountedField(region->gc(), region, &region->m_element, element);
    storeCountedField(region->gc(), region, &region->m_mirror, mirror);
    storeCountedField(region->gc(), region, &region->m_bounds, bounds);
    return region;
}

ContentElementObject* TextLineMirrorRegionObject::getElement()
{
    // A region without a line counts as one of an invalid line. The other getters, and element()
    // for the line's own use, skip this test.
    if (!m_textLine || m_textLine->validity() != TextLineObject::kValid)
        toplevel()->throwIllegalOperationError(kRegionOfInvalidLine);
    return m_element;
}

void TextLineMirrorRegionObject::setNextRegion(TextLineMirrorRegionObject* region)
{
    storeCountedField(gc(), this, &m_nextRegion, region);
}

void TextLineMirrorRegionObject::setPreviousRegion(TextLineMirrorRegionObject* region)
{
    storeCountedField(gc(), this, &m_previousRegion, region);
}

bool TextLineMirrorRegionObject::holds(double x, double y)
{
    // Without a box the region is never hit.
    if (!m_bounds)
        return false;
    platformlib::RectangleSlotsAccess<> r(m_bounds);
    // With x 10 and width 5, points from 10 up to just below 15 are inside, so two regions that
    // share an edge are not both hit on it. A NaN coordinate fails the comparisons and is outside.
    return r.x() <= x && x < r.x() + r.width() && r.y() <= y && y < r.y() + r.height();
}

} // namespace tvmplus
