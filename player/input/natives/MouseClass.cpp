// player/input/natives/MouseClass.cpp: the static natives of vexa.ui.Mouse,
// the cursor component they ask, and MouseCursorData's native half.
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/input/CursorComponent.h"
#include "player/input/MouseState.h"
#include "player/input/natives/InputClasses.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"

#include <cmath>

namespace tvmplus {

CorePlayer* inputPlayerOf(ScriptObject* object)
{
    return static_cast<PlayerToplevel*>(object->toplevel())->playerCore()->player();
}

MouseClass::MouseClass(VTable* cvtable)
    : ClassClosure(cvtable)
    , m_component(static_cast<PlayerToplevel*>(toplevel())->newPlatformCursorManager())
{
}

void MouseClass::hide()
{
    if (CorePlayer* player = inputPlayerOf(this))
        player->showMouse(false);
}

void MouseClass::show()
{
    if (CorePlayer* player = inputPlayerOf(this))
        player->showMouse(true);
}

bool MouseClass::getSupportsCursor()
{
    return m_component && m_component->supportsCursor(inputPlayerOf(this));
}

String* MouseClass::getCursor()
{
    CorePlayer* player = inputPlayerOf(this);
    if (!player || !player->hasMouseCursor())
        return nullptr;
    int32_t& index = player->mouse().scriptCursor;
    if (index < 0 || index >= kMouseCursorCount)
        index = 0;
    return core()->internStringLatin1(kMouseCursorNames[index]);
}

void MouseClass::setCursor(String* value)
{
    if (m_component)
        m_component->setCursor(inputPlayerOf(this), value);
}

void MouseClass::registerCursor(String* name, MouseCursorDataObject* cursor)
{
    if (m_component)
        m_component->registerCursor(name, cursor);
}

void MouseClass::unregisterCursor(String* name)
{
    if (m_component)
        m_component->unregisterCursor(name);
}

bool MouseClass::getSupportsNativeCursor()
{
    return m_component && m_component->supportsNativeCursor();
}

MouseCursorDataObject::~MouseCursorDataObject()
{
    releaseFieldOfDying(this, &m_data);
}

bool MouseCursorDataObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_data);
    return false;
}

Atom MouseCursorDataObject::getData()
{
    return m_data ? m_data->toAtom() : kNullObjectAtom;
}

void MouseCursorDataObject::setData(Atom data)
{
    storeCountedField(gc(), this, &m_data, atomIsObject(data) ? atomPointer<ScriptObject>(data) : nullptr);
}

ScriptObject* MouseCursorDataObject::getHotSpot()
{
    Atom point = static_cast<PlayerToplevel*>(toplevel())->newPoint(m_hotSpotX, m_hotSpotY);
    return atomPointer<ScriptObject>(point);
}

void MouseCursorDataObject::setHotSpot(ScriptObject* point)
{
    Toplevel* top = toplevel();
    if (!point)
        top->throwTypeError(2007, "hotSpot");
    m_hotSpotX
        = core()->atomToNumber(top->getPublicProperty(point->toAtom(), core()->internStringLatin1("x")));
    m_hotSpotY
        = core()->atomToNumber(top->getPublicProperty(point->toAtom(), core()->internStringLatin1("y")));
}

void MouseCursorDataObject::setFrameRate(double rate)
{
    m_frameRate = rate <= 0 ? 0 : rate;
}

} // namespace tvmplus
