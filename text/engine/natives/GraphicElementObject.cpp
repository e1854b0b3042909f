// text/engine/natives/GraphicElementObject.cpp
#include "text/engine/natives/GraphicElementObject.h"

#include "gen/platform/Sprite.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// The code unit a graphic stands as in the raw text.
constexpr char16_t kGraphicUnit = 0xFDEF;

// Rotation code c turns (360 - 90c) mod 360 degrees clockwise.
constexpr double kDegreesOfCode[4] = { 0, 270, 180, 90 };

} // namespace

GraphicElementObject::~GraphicElementObject()
{
    releaseFieldOfDying(this, &m_graphic);
    releaseFieldOfDying(this, &m_graphicHolder);
}

bool GraphicElementObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ContentElementObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_graphic);
    gc->traceObjectPointer(m_graphicHolder);
    return false;
}

DisplayObjectObject* GraphicElementObject::graphicHolder()
{
    if (!m_graphicHolder) {
        Atom argv[1] = { kNullObjectAtom };
        const Atom made = platformlib::Sprite_new<ClassClosure>(toplevel(), 0, argv);
        storeCountedField(gc(), this, &m_graphicHolder, atomPointer<ScriptObject>(made));
    }
    return static_cast<DisplayObjectObject*>(m_graphicHolder);
}

// The holder shows the new graphic in place of the old one; the lines
// laid out keep their places (the element's size alone is laid out). An
// old graphic script has moved elsewhere stays where it is now.
void GraphicElementObject::setGraphic(DisplayObjectObject* value)
{
    auto* holder = static_cast<ContainerObject*>(graphicHolder());
    if (m_graphic && m_graphic->getParent() == holder)
        holder->removeChild(m_graphic);
    storeCountedField(gc(), this, &m_graphic, value);
    if (value)
        holder->addChild(value);
}

// The size is what the line lays out, so the line holding it changes.
void GraphicElementObject::setElementWidth(double value)
{
    m_elementWidth = value;
    invalidateOver(getTextBlockBeginIndex(), 1);
}

void GraphicElementObject::setElementHeight(double value)
{
    m_elementHeight = value;
    invalidateOver(getTextBlockBeginIndex(), 1);
}

String* GraphicElementObject::rawText()
{
    return core()->newStringUTF16(&kGraphicUnit, 1);
}

String* GraphicElementObject::text()
{
    return core()->emptyString();
}

void GraphicElementObject::placeGraphic(int32_t x, int32_t y, int32_t lineRotation, double alpha)
{
    DisplayObjectObject* holder = graphicHolder();
    holder->setX(x / 2048.0);
    holder->setY(y / 2048.0);
    holder->setRotation(kDegreesOfCode[(lineRotation + textRotationCode()) & 3]);
    holder->setAlpha(alpha);
}

} // namespace tvmplus
