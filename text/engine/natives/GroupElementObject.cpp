// text/engine/natives/GroupElementObject.cpp
#include "text/engine/natives/GroupElementObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/GroupElement.h"
#include "gen/platform/TextElement.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/engine/natives/ElementFormatObject.h"
#include "text/engine/natives/GraphicElementObject.h"
#include "text/engine/natives/TextElementObject.h"
#include "text/engine/natives/TextEngineNames.h"

#include <unordered_set>

namespace tvmplus {

namespace {

ContentElementObject* elementOf(Atom value)
{
    if (!atomIsObject(value) || atomIsNull(value))
        return nullptr;
    return dynamic_cast<ContentElementObject*>(atomPointer<ScriptObject>(value));
}

uint32_t lengthOf(ObjectVectorObject* elements)
{
    return elements ? elements->getLength() : 0;
}

} // namespace

GroupElementObject::~GroupElementObject()
{
    releaseFieldOfDying(this, &m_elements);
}

bool GroupElementObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ContentElementObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_elements);
    return false;
}

void GroupElementObject::throwOutOfBounds()
{
    toplevel()->throwRangeError(kIndexOutOfBounds);
}

ObjectVectorObject* GroupElementObject::newVector()
{
    Toplevel* top = toplevel();
    auto* vectorClass = static_cast<VectorClass*>(top->builtinClass(builtinlib::classes::Vector));
    return static_cast<ObjectVectorObject*>(
        vectorClass->newTypedVector(platformlib::ContentElement_class(top), 0));
}

ContentElementObject* GroupElementObject::child(uint32_t index)
{
    return elementOf(m_elements->getUintProperty(index));
}

int32_t GroupElementObject::getElementCount() const
{
    return int32_t(lengthOf(m_elements));
}

ContentElementObject* GroupElementObject::getElementAt(int32_t index)
{
    if (index < 0 || !m_elements || uint32_t(index) >= m_elements->getLength())
        throwOutOfBounds();
    return child(uint32_t(index));
}

// A group found is answered as itself, not searched.
ContentElementObject* GroupElementObject::getElementAtCharIndex(int32_t charIndex)
{
    if (charIndex < 0 || !m_elements)
        throwOutOfBounds();
    int32_t sum = 0;
    for (uint32_t i = 0; i < m_elements->getLength(); ++i) {
        ContentElementObject* element = child(i);
        if (!element)
            continue;
        sum += element->textLength();
        if (charIndex < sum)
            return element;
    }
    throwOutOfBounds();
}

bool GroupElementObject::acceptable(ObjectVectorObject* elements)
{
    const uint32_t count = lengthOf(elements);
    std::unordered_set<ContentElementObject*> met;
    bool rotatedText = false;
    for (uint32_t i = 0; i < count; ++i) {
        ContentElementObject* element = elementOf(elements->getUintProperty(i));
        if (!element || element == this || encloses(element))
            return false;
        const bool kind = dynamic_cast<TextElementObject*>(element)
            || dynamic_cast<GraphicElementObject*>(element) || dynamic_cast<GroupElementObject*>(element);
        // An element with a block and no parent is that block's content.
        if (!kind || element->getGroupElement() || element->textBlock() || !met.insert(element).second)
            return false;
        rotatedText = rotatedText || element->holdsRotatedText();
    }
    return !rotatedText || (textRotationCode() == 0 && !underRotatedGroup());
}

// A group above this one would come to hold itself.
bool GroupElementObject::encloses(const ContentElementObject* element) const
{
    for (const GroupElementObject* group = getGroupElement(); group; group = group->getGroupElement()) {
        if (group == element)
            return true;
    }
    return false;
}

void GroupElementObject::attach(ContentElementObject* element)
{
    element->setGroupElement(this);
    if (textBlock())
        element->setTextBlock(textBlock());
}

void GroupElementObject::setElements(ScriptObject* value)
{
    auto* elements = static_cast<ObjectVectorObject*>(value);
    if (!acceptable(elements))
        toplevel()->throwArgumentError(kInvalidParameter);
    if (!elements) {
        releaseCountedField(&m_elements);
        return;
    }
    if (elements->getLength() == 0)
        return;
    ObjectVectorObject* copy = newVector();
    for (uint32_t i = 0; i < elements->getLength(); ++i) {
        const Atom element = elements->getUintProperty(i);
        copy->push(&element, 1);
        attach(elementOf(element));
    }
    storeCountedField(gc(), this, &m_elements, copy);
    if (textLength() != 0)
        invalidateToEnd(getTextBlockBeginIndex());
}

ObjectVectorObject* GroupElementObject::splice(
    int32_t begin, int32_t end, ObjectVectorObject* replacement, bool detach)
{
    ObjectVectorObject* removed = newVector();
    ObjectVectorObject* result = newVector();
    const uint32_t count = m_elements->getLength();
    for (uint32_t i = 0; i < count; ++i) {
        const Atom element = m_elements->getUintProperty(i);
        if (i < uint32_t(begin) || i >= uint32_t(end)) {
            result->push(&element, 1);
            continue;
        }
        removed->push(&element, 1);
        ContentElementObject* gone = elementOf(element);
        if (detach && gone) {
            gone->setGroupElement(nullptr);
            gone->setTextBlock(nullptr);
        }
    }
    // The new ones go where the removed ones were.
    ObjectVectorObject* spliced = newVector();
    for (uint32_t i = 0; i < uint32_t(begin); ++i) {
        const Atom element = result->getUintProperty(i);
        spliced->push(&element, 1);
    }
    for (uint32_t i = 0; i < lengthOf(replacement); ++i) {
        const Atom element = replacement->getUintProperty(i);
        if (ContentElementObject* added = elementOf(element))
            attach(added);
        spliced->push(&element, 1);
    }
    for (uint32_t i = uint32_t(begin); i < result->getLength(); ++i) {
        const Atom element = result->getUintProperty(i);
        spliced->push(&element, 1);
    }
    storeCountedField(gc(), this, &m_elements, spliced);
    return removed;
}

ScriptObject* GroupElementObject::replaceElements(
    int32_t beginIndex, int32_t endIndex, ScriptObject* newElements)
{
    auto* elements = static_cast<ObjectVectorObject*>(newElements);
    if (!acceptable(elements))
        toplevel()->throwArgumentError(kInvalidParameter);
    if (!m_elements) {
        if (beginIndex != 0 || endIndex != 0)
            throwOutOfBounds();
        setElements(elements);
        return nullptr;
    }
    if (beginIndex == endIndex && lengthOf(elements) == 0)
        return nullptr;
    const int32_t count = getElementCount();
    if (beginIndex < 0 || beginIndex > count || endIndex < 0 || endIndex > count || endIndex < beginIndex)
        throwOutOfBounds();
    // The lines change from where the first removed or added element
    // stands, read before the splice moves anything.
    const int32_t from = textBlock() && (endIndex > beginIndex || lengthOf(elements) > 0)
        ? getTextBlockBeginIndex()
            + (beginIndex < count ? lengthBefore(child(uint32_t(beginIndex))) : textLength())
        : -1;
    ObjectVectorObject* removed = splice(beginIndex, endIndex, elements, true);
    if (from >= 0)
        invalidateToEnd(from);
    return removed;
}

// The elements move into a new group made through its constructor, which
// attaches them to it; the new group then takes their place here.
GroupElementObject* GroupElementObject::groupElements(int32_t beginIndex, int32_t endIndex)
{
    const int32_t count = getElementCount();
    if (endIndex < beginIndex || !m_elements || beginIndex < 0 || beginIndex >= count || endIndex < 0
        || endIndex > count)
        throwOutOfBounds();
    ObjectVectorObject* moved = newVector();
    for (int32_t i = beginIndex; i < endIndex; ++i) {
        const Atom element = m_elements->getUintProperty(uint32_t(i));
        moved->push(&element, 1);
        // Free again, so the new group's checks take it.
        if (ContentElementObject* free = elementOf(element)) {
            free->setGroupElement(nullptr);
            free->setTextBlock(nullptr);
        }
    }
    Atom argv[2] = { kNullObjectAtom, moved->toAtom() };
    auto* group = static_cast<GroupElementObject*>(
        atomPointer<ScriptObject>(platformlib::GroupElement_new(toplevel(), 1, argv)));
    ObjectVectorObject* replacement = newVector();
    const Atom made = group->toAtom();
    replacement->push(&made, 1);
    splice(beginIndex, endIndex, replacement, false);
    return group;
}

// The group leaves this one; its children take its place. Its own list
// still names them.
void GroupElementObject::ungroupElements(int32_t groupIndex)
{
    if (!m_elements || groupIndex < 0 || groupIndex >= getElementCount())
        throwOutOfBounds();
    auto* group = dynamic_cast<GroupElementObject*>(child(uint32_t(groupIndex)));
    if (!group)
        toplevel()->throwArgumentError(kInvalidParameter);
    if (group->getElementCount() == 0)
        return;
    splice(groupIndex, groupIndex + 1, group->m_elements, true);
}

TextElementObject* GroupElementObject::mergeTextElements(int32_t beginIndex, int32_t endIndex)
{
    const int32_t count = getElementCount();
    if (!m_elements || beginIndex < 0 || beginIndex >= count || endIndex < 0 || endIndex > count
        || endIndex < beginIndex)
        throwOutOfBounds();
    if (beginIndex == endIndex) {
        auto* only = dynamic_cast<TextElementObject*>(child(uint32_t(beginIndex)));
        if (!only)
            toplevel()->throwArgumentError(kInvalidParameter);
        return only;
    }
    TvmCore* c = core();
    String* merged = c->emptyString();
    for (int32_t i = beginIndex; i < endIndex; ++i) {
        auto* element = dynamic_cast<TextElementObject*>(child(uint32_t(i)));
        if (!element)
            toplevel()->throwArgumentError(kInvalidParameter);
        if (String* part = element->text())
            merged = c->concatStrings(merged, part);
    }
    auto* first = static_cast<TextElementObject*>(child(uint32_t(beginIndex)));
    splice(beginIndex + 1, endIndex, nullptr, true);
    first->setText(merged);
    return first;
}

// The new element before the split one takes the first characters and
// the same format; the split one keeps the rest, and is answered.
TextElementObject* GroupElementObject::splitTextElement(int32_t elementIndex, int32_t splitIndex)
{
    if (!m_elements || elementIndex < 0 || elementIndex >= getElementCount())
        throwOutOfBounds();
    auto* element = dynamic_cast<TextElementObject*>(child(uint32_t(elementIndex)));
    if (!element)
        toplevel()->throwArgumentError(kInvalidParameter);
    String* whole = element->text();
    if (!whole || splitIndex < 0 || splitIndex >= whole->length())
        throwOutOfBounds();
    ElementFormatObject* format = element->getElementFormat();
    Atom argv[3] = { kNullObjectAtom, whole->substring(0, splitIndex)->toAtom(),
        format ? format->toAtom() : kNullObjectAtom };
    const Atom made = platformlib::TextElement_new(toplevel(), 2, argv);
    element->storeText(whole->substring(splitIndex, whole->length()));
    ObjectVectorObject* replacement = newVector();
    replacement->push(&made, 1);
    splice(elementIndex, elementIndex, replacement, false);
    return element;
}

void GroupElementObject::setTextBlock(ScriptObject* block)
{
    ContentElementObject::setTextBlock(block);
    for (uint32_t i = 0; i < lengthOf(m_elements); ++i) {
        if (ContentElementObject* element = child(i))
            element->setTextBlock(block);
    }
}

int32_t GroupElementObject::textLength()
{
    int32_t sum = 0;
    for (uint32_t i = 0; i < lengthOf(m_elements); ++i) {
        if (ContentElementObject* element = child(i))
            sum += element->textLength();
    }
    return sum;
}

String* GroupElementObject::rawText()
{
    return joined(&ContentElementObject::rawText);
}

String* GroupElementObject::text()
{
    return joined(&ContentElementObject::text);
}

// An empty part adds nothing, so skipping the empty raw texts and adding
// every text come to the same.
String* GroupElementObject::joined(String* (ContentElementObject::*part)())
{
    if (!m_elements)
        return nullptr;
    TvmCore* c = core();
    String* all = c->emptyString();
    for (uint32_t i = 0; i < m_elements->getLength(); ++i) {
        ContentElementObject* element = child(i);
        if (String* piece = element ? (element->*part)() : nullptr)
            all = c->concatStrings(all, piece);
    }
    return all;
}

bool GroupElementObject::holdsRotatedText()
{
    for (uint32_t i = 0; i < lengthOf(m_elements); ++i) {
        ContentElementObject* element = child(i);
        if (element && element->holdsRotatedText())
            return true;
    }
    return false;
}

int32_t GroupElementObject::lengthBefore(const ContentElementObject* target)
{
    int32_t sum = 0;
    for (uint32_t i = 0; i < lengthOf(m_elements); ++i) {
        ContentElementObject* element = child(i);
        if (element == target)
            break;
        if (element)
            sum += element->textLength();
    }
    return sum;
}

} // namespace tvmplus
