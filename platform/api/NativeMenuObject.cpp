// platform/api/NativeMenuObject.cpp
#include "platform/api/NativeMenuObject.h"

#include <algorithm>

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {
// Keeps a menu's items as counted references in insertion order and installs the creator that
// builds such menus. NativeMenuClass hands createMenu to its instance vtable, so construction
// through that vtable meets the player check before a NativeMenuObject exists. From then on
// addItem, getItemAt, gcTrace and the destructor all work on the same vector.
constexpr int32_t kIndexOutOfBounds = 2006;
constexpr int32_t kNullParameter = 2007;

ScriptObject* createMenu(ScriptObject* classObject)
{
    PlayerTvmCore* core = PlayerTvmCore::of(classObject->core());
    // A core that is absent, or has no player, skips the refusal and goes on to creation.
    if (core && !core->isMainPlayer() && core->player())
        core->player()->throwScriptError3731();
    return ClassClosure::createNativeInstance<NativeMenuObject>(classObject);
}
} // namespace

NativeMenuClass::NativeMenuClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    if (VTable* iv = ivtable())
        iv->setCreateInstanceProc(createMenu);
}

NativeMenuObject::NativeMenuObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    m_items.reserve(kInitialCapacity);
}

NativeMenuObject::~NativeMenuObject()
{
    // The loop variable is a reference to the slot, because the release works on the field's
    // address.
    for (EventDispatcherObject*& item : m_items)
        releaseFieldOfDying(this, &item);
}

bool NativeMenuObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    for (EventDispatcherObject* item : m_items)
        gc->traceObjectPointer(item);
    return false;
}

EventDispatcherObject* NativeMenuObject::addItem(EventDispatcherObject* item)
{
    if (!item)
        toplevel()->throwTypeError(kNullParameter, "item");
    if (std::find(m_items.begin(), m_items.end(), item) != m_items.end())
        return item;
    m_items.push_back(nullptr);
    // The null pushed first gives the counted store an initialised field to fill.
    storeCountedField(gc(), this, &m_items.back(), item);
    return item;
}

EventDispatcherObject* NativeMenuObject::getItemAt(int32_t index)
{
    // With two items, 0 and 1 pass while -1 and 2 raise; an empty menu refuses every index.
    if (index < 0 || size_t(index) >= m_items.size())
        toplevel()->throwRangeError(kIndexOutOfBounds);
    return m_items[size_t(index)];
}

void NativeMenuObject::display(StageObject*, double, double)
{
    // No native menu exists here: the request is accepted and shows nothing.
    m_showing = false;
}

} // namespace tvmplus
