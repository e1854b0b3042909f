// text/engine/natives/ContentElementObject.cpp
#include "text/engine/natives/ContentElementObject.h"

#include "text/engine/natives/TextBlockObject.h"

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "text/engine/natives/ElementFormatObject.h"
#include "text/engine/natives/GroupElementObject.h"
#include "text/engine/natives/TextEngineNames.h"

namespace tvmplus {

ContentElementObject::~ContentElementObject()
{
    releaseFieldOfDying(this, &m_textBlock);
    releaseFieldOfDying(this, &m_elementFormat);
    releaseFieldOfDying(this, &m_eventMirror);
    releaseFieldOfDying(this, &m_groupElement);
    releaseAtomOfDying(this, &m_slots.m_userData);
}

bool ContentElementObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_textBlock);
    gc->traceObjectPointer(m_elementFormat);
    gc->traceObjectPointer(m_eventMirror);
    gc->traceObjectPointer(m_groupElement);
    gc->traceAtom(m_slots.m_userData);
    return false;
}

// Without a parent the element is a block's content (0) or in none (-1);
// inside a group it follows the siblings before it.
int32_t ContentElementObject::getTextBlockBeginIndex()
{
    if (!m_groupElement)
        return m_textBlock ? 0 : -1;
    const int32_t start = m_groupElement->getTextBlockBeginIndex();
    if (start < 0)
        return start;
    return start + m_groupElement->lengthBefore(this);
}

// The format is the element's for good once given: it may no longer change.
void ContentElementObject::setElementFormat(ElementFormatObject* value)
{
    if (const int32_t n = textLength(); n > 0)
        invalidateOver(getTextBlockBeginIndex(), n);
    storeCountedField(gc(), this, &m_elementFormat, value);
    if (value)
        value->lockInUse();
}

void ContentElementObject::setEventMirror(EventDispatcherObject* value)
{
    storeCountedField(gc(), this, &m_eventMirror, value);
}

String* ContentElementObject::getTextRotation()
{
    return enumNameOrNull(this, kTextRotationNames, m_textRotation);
}

// The rotated-group check comes before the value is looked at: under a
// rotated group no rotation may be set at all.
void ContentElementObject::setTextRotation(String* value)
{
    PlayerToplevel* top = playerToplevelOf(this);
    top->checkNull(value, "textRotation");
    if (underRotatedGroup() || (dynamic_cast<GroupElementObject*>(this) && holdsRotatedText()))
        top->throwArgumentError(kInvalidParameter);
    const int32_t code = top->enumArgumentValue(kTextRotationNames, "textRotation", value);
    if (code == kAutoRotation)
        top->throwArgumentErrorName(2008, "textRotation");
    m_textRotation = code;
    if (const int32_t n = textLength(); n > 0)
        invalidateOver(getTextBlockBeginIndex(), n);
}

void ContentElementObject::setTextBlock(ScriptObject* block)
{
    storeCountedField(gc(), this, &m_textBlock, block);
}

void ContentElementObject::setGroupElement(GroupElementObject* group)
{
    storeCountedField(gc(), this, &m_groupElement, group);
}

void ContentElementObject::invalidateOver(int32_t begin, int32_t length)
{
    if (auto* block = static_cast<TextBlockObject*>(m_textBlock))
        block->invalidateRange(begin, length, true);
}

// A position past the content finds no line; the block still lays out
// anew.
void ContentElementObject::invalidateToEnd(int32_t position)
{
    if (auto* block = static_cast<TextBlockObject*>(m_textBlock))
        block->invalidateLines(block->lineAtCharIndex(position, true), block->getLastLine(), true);
}

void ContentElementObject::invalidateWholeBlock()
{
    if (auto* block = static_cast<TextBlockObject*>(m_textBlock))
        block->invalidateAll();
}

bool ContentElementObject::underRotatedGroup() const
{
    for (const GroupElementObject* group = m_groupElement; group; group = group->getGroupElement()) {
        if (group->textRotationCode() != 0)
            return true;
    }
    return false;
}

} // namespace tvmplus
