// player/input/natives/MouseClass.cpp: the static natives of vexa.ui.Mouse,
// the cursor component they ask, and MouseCursorData's native half.
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/input/MouseState.h"
#include "player/input/natives/InputClasses.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/StringCopies.h"

#include <cmath>
#include <cstring>

namespace tvmplus {

namespace {

// The player's cursor indexes by name.
constexpr const char* kCursorNames[] = { "auto", "arrow", "button", "hand", "ibeam" };
constexpr int32_t kCursorCount = int32_t(sizeof(kCursorNames) / sizeof(kCursorNames[0]));

} // namespace

CorePlayer* inputPlayerOf(ScriptObject* object)
{
    return static_cast<PlayerToplevel*>(object->toplevel())->playerCore()->player();
}

bool CursorComponent::supportsCursor(CorePlayer* player)
{
    return player && player->hasMouseCursor();
}

void CursorComponent::registerCursor(String* /*name*/, ScriptObject* /*cursor*/)
{
}

void CursorComponent::unregisterCursor(String* /*name*/)
{
}

void CursorComponent::setCursor(CorePlayer* player, String* name)
{
    if (!player || !name)
        return;
    const StringUtf8Copy text(name);
    for (int32_t i = 0; i < kCursorCount; ++i)
        if (std::strcmp(text.c_str(), kCursorNames[i]) == 0)
            player->mouse().scriptCursor = i;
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
    return m_component.supportsCursor(inputPlayerOf(this));
}

String* MouseClass::getCursor()
{
    CorePlayer* player = inputPlayerOf(this);
    if (!player || !player->hasMouseCursor())
        return nullptr;
    int32_t& index = player->mouse().scriptCursor;
    if (index < 0 || index >= kCursorCount)
        index = 0;
    return core()->internStringLatin1(kCursorNames[index]);
}

void MouseClass::setCursor(String* value)
{
    m_component.setCursor(inputPlayerOf(this), value);
}

void MouseClass::registerCursor(String* name, MouseCursorDataObject* cursor)
{
    m_component.registerCursor(name, cursor);
}

void MouseClass::unregisterCursor(String* name)
{
    m_component.unregisterCursor(name);
}

bool MouseClass::getSupportsNativeCursor()
{
    return m_component.supportsNativeCursor();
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
