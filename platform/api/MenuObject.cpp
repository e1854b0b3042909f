// platform/api/MenuObject.cpp
#include "platform/api/MenuObject.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/events/natives/EventObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {
ScriptObject* createMenu(ScriptObject* classObject)
{
    PlayerTvmCore* core = PlayerTvmCore::of(classObject->core());
    if (core && !core->isMainPlayer() && core->player())
        core->player()->throwScriptError3731();
    return ClassClosure::createNativeInstance<MenuObject>(classObject);
}
} // namespace

MenuClass::MenuClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    if (VTable* iv = ivtable())
        iv->setCreateInstanceProc(createMenu);
}

MenuObject::MenuObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

MenuObject::~MenuObject()
{
    if (m_platformMenu)
        m_platformMenu->setOwner(nullptr);
}

PlatformMenu* MenuObject::platformMenu()
{
    if (!m_platformMenu) {
        m_platformMenu = std::make_unique<PlatformMenu>();
        m_platformMenu->setOwner(this);
    }
    return m_platformMenu.get();
}

bool MenuObject::redispatchSelect(EventObject* event)
{
    if (!event)
        return false;
    bool prevented = false;
    if (hasListeners(event->getType(), true)) {
        event->setCurrentTarget(this);
        invokeListeners(event, false);
        prevented = event->isDefaultPrevented();
    }
    // Only stopPropagation ends the climb: a listener that stopped the
    // rest of this menu's listeners still lets the parent hear it.
    PlatformMenu* parentMenu = platformMenu()->parentMenu();
    MenuObject* parent = fromPlatformMenu(parentMenu);
    if (parent && !event->propagationStopped())
        parent->redispatchSelect(event);
    return prevented;
}

void MenuObject::onSelectListenerChange(String* type)
{
    if (!type || m_selectPropagationDone || !type->equalsLatin1("select"))
        return;
    // Each item's submenu would get its script object here and be walked
    // in turn; the device's platform menus hold no items to walk.
    m_selectPropagationDone = true;
}

} // namespace tvmplus
