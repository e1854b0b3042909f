// platform/api/MenuItemObject.cpp
#include "platform/api/MenuItemObject.h"

#include "gen/platform/Event.h"
#include "platform/api/MenuObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

namespace {

PlatformMenuItemFactory* g_factory = nullptr;

// The player an item's entries run in, when it can run script now.
CorePlayer* livePlayerOf(ScriptObject* object)
{
    PlayerTvmCore* core = PlayerTvmCore::of(object->core());
    CorePlayer* player = core ? core->player() : nullptr;
    if (!player || player->isShuttingDown() || player->cleanedUp() || !player->vmBinding())
        return nullptr;
    return player;
}

} // namespace

void PlatformMenuItemListener::itemSelected(bool userAction)
{
    CorePlayer* player = m_owner ? livePlayerOf(m_owner) : nullptr;
    if (!player)
        return;
    // The user's choice counts as the user's event for the listeners'
    // work, as input does; the flag is put back as it was.
    const bool wasUserEvent = player->userEventActive();
    if (userAction)
        player->setUserEventActive(true);
    struct Restore {
        CorePlayer* player;
        bool flag;
        bool changed;
        ~Restore()
        {
            if (changed)
                player->setUserEventActive(flag);
        }
    } restore { player, wasUserEvent, userAction };
    m_owner->dispatchSelect();
}

MenuItemObject::~MenuItemObject()
{
    // The platform item goes first: nothing it reports may reach the
    // listener once its owner is gone.
    m_platformItem.reset();
    if (m_listener)
        m_listener->setOwner(nullptr);
    releaseFieldOfDying(this, &m_slots.m_label);
}

bool MenuItemObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_label);
    return false;
}

void MenuItemObject::setPlatformItemFactory(PlatformMenuItemFactory* factory)
{
    g_factory = factory;
}

PlatformMenuItem* MenuItemObject::platformItem()
{
    if (m_platformItem)
        return m_platformItem.get();
    if (!m_listener) {
        m_listener = std::make_unique<PlatformMenuItemListener>();
        m_listener->setOwner(this);
    }
    platformlib::NativeMenuItemSlotsAccess<> fields(this);
    m_platformItem = g_factory ? g_factory->makeItem(m_listener.get(), fields.isSeparator())
                               : std::make_unique<PlatformMenuItem>();
    if (!m_platformItem)
        m_platformItem = std::make_unique<PlatformMenuItem>();
    if (String* label = fields.label()) {
        std::u16string text;
        text.reserve(size_t(label->length()));
        for (int32_t i = 0; i < label->length(); ++i)
            text.push_back(char16_t(label->charCodeAt(i)));
        m_platformItem->setLabel(text);
    }
    return m_platformItem.get();
}

MenuObject* MenuItemObject::menu()
{
    return MenuObject::fromPlatformMenu(platformItem()->menu());
}

bool MenuItemObject::dispatchSelect()
{
    return deliverSelection([this] {
        Atom argv[4]
            = { kNullObjectAtom, core()->internStringLatin1("select")->toAtom(), kFalseAtom, kFalseAtom };
        return static_cast<EventObject*>(
            atomPointer<ScriptObject>(platformlib::Event_new(toplevel(), 3, argv)));
    });
}

bool MenuItemObject::deliverSelection(const std::function<EventObject*()>& makeEvent)
{
    CorePlayer* player = livePlayerOf(this);
    if (!player)
        return false;
    bool prevented = false;
    enterPlayer(player, [&] {
        PlayerTvmCore* core = PlayerTvmCore::of(this->core());
        // A report from inside running script (a listener that made the
        // platform choose an item) would run listeners inside listeners.
        if (core->currentMethodFrame())
            return;
        auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
        CodeContextFrameGuard frame(core, toplevel->codeContext());
        const bool finished = runReportingErrors(core, toplevel, this, [&] {
            EventObject* event = makeEvent();
            if (willTrigger(event->getType()))
                prevented = !dispatchEventFunction(event);
            else
                event->setTarget(eventTarget());
            MenuObject* menu = this->menu();
            if (menu && !event->propagationStopped())
                menu->redispatchSelect(event);
        });
        if (!finished)
            prevented = false;
    });
    return prevented;
}

} // namespace tvmplus
