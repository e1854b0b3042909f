// text/engine/natives/TextLineObject.cpp
#include "text/engine/natives/TextLineObject.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/engine/natives/TextBlockObject.h"
#include "text/engine/natives/TextEngineNames.h"

namespace tvmplus {

TextLineObject::TextLineObject(VTable* vtable, ScriptObject* delegate)
    : ContainerObject(vtable, delegate)
{
}

TextLineObject::~TextLineObject()
{
    releaseFieldOfDying(this, &m_textBlock);
    releaseFieldOfDying(this, &m_previousLine);
    releaseFieldOfDying(this, &m_nextLine);
}

bool TextLineObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ContainerObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_textBlock);
    gc->traceObjectPointer(m_previousLine);
    gc->traceObjectPointer(m_nextLine);
    return false;
}

TextLineObject* TextLineObject::create(Toplevel* toplevel)
{
    auto* type = platformlib::TextLine_class<TextLineClass>(toplevel);
    Atom receiver = kUndefinedAtom;
    const Atom made = type->constructNative(ClassClosure::createNativeInstance<TextLineObject>, 0, &receiver);
    return static_cast<TextLineObject*>(atomPointer<ScriptObject>(made));
}

String* TextLineObject::getValidity()
{
    return enumNameOrNull(this, kTextLineValidityNames, m_validity);
}

// From script a line only ever gets less valid: a valid line may become
// invalid or static, a possibly invalid one invalid or static, an invalid
// one static; a static line stays as it is.
void TextLineObject::setValidity(String* value)
{
    PlayerToplevel* top = playerToplevelOf(this);
    // A name that is none of the four is refused like a refused change.
    const int32_t wanted = top->enumArgumentValue(kTextLineValidityNames, "validity", value);
    if (wanted == m_validity)
        return;
    const bool allowed = (m_validity == kValid && wanted != kPossiblyInvalid)
        || (m_validity == kPossiblyInvalid && wanted != kValid)
        || (m_validity == kInvalid && wanted == kStatic);
    if (!allowed)
        top->throwArgumentError(2008, core()->newStringLatin1("validity"));
    storeValidity(wanted, true);
}

void TextLineObject::storeValidity(int32_t value, bool notify)
{
    m_validity = value;
    if (value == kStatic && m_textBlock) {
        // The block's first invalid line may have been this one.
        m_textBlock->markFirstInvalidLineDirty();
        setTextBlock(nullptr);
    }
    if (m_textBlock && notify)
        m_textBlock->markFirstInvalidLineDirty();
}

void TextLineObject::setTextBlock(TextBlockObject* block)
{
    storeCountedField(gc(), this, &m_textBlock, block);
}

void TextLineObject::setPreviousLine(TextLineObject* line)
{
    storeCountedField(gc(), this, &m_previousLine, line);
}

void TextLineObject::setNextLine(TextLineObject* line)
{
    storeCountedField(gc(), this, &m_nextLine, line);
}

void TextLineObject::fillFromLayout(TextBlockObject* block, const Layout& layout)
{
    setTextBlock(block);
    m_beginIndex = layout.beginIndex;
    m_rawTextLength = layout.endIndex - layout.beginIndex;
    m_specifiedWidth = layout.specifiedWidth;
    m_forceFit = layout.forceFit;
    m_startPosition = layout.startPosition;
    m_endPosition = layout.endPosition;
    m_contentEndPosition = layout.contentEndPosition;
    m_unjustifiedWidth = layout.result.naturalWidth;
    m_textWidth = layout.result.finalWidth;
    m_hasTabs = layout.hasTabs;
    m_lineState = false;
    m_metrics = layout.metrics;
    m_validity = kValid;
}

} // namespace tvmplus
