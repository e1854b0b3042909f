// player/input/natives/MouseEventDelivery.cpp
#include "player/input/natives/MouseEventDelivery.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/display/natives/ContainerObject.h"
#include "player/events/natives/EventDispatcherObject.h"

namespace tvmplus {

namespace {

EventDispatcherObject* dispatcherOf(SObject* node)
{
    return node ? EventDispatcherObject::of(node->scriptObject()) : nullptr;
}

} // namespace

MouseEventDelivery::MouseEventDelivery(PlayerTvmCore* core)
    : m_core(core)
{
    if (CorePlayer* player = m_core->player())
        player->setInputScriptHooks(this);
}

MouseEventDelivery::~MouseEventDelivery()
{
    if (CorePlayer* player = m_core->player(); player && player->inputScriptHooks() == this)
        player->setInputScriptHooks(nullptr);
}

InputScriptHooks::Interactive MouseEventDelivery::interactiveOf(SObject* node)
{
    Interactive settings;
    // Containers keep mouseChildren; the other settings keep their class's
    // start values until InteractiveObject stores them.
    if (auto* container = dynamic_cast<ContainerObject*>(node ? node->scriptObject() : nullptr))
        settings.mouseChildren = container->getMouseChildren();
    return settings;
}

bool MouseEventDelivery::dispatchMouseEvent(SObject* node, const char* type, bool bubbles, bool cancelable,
    SObject* related, int32_t clickCount, double x, double y, bool movement, bool* prevented)
{
    EventDispatcherObject* target = dispatcherOf(node);
    if (prevented)
        *prevented = false;
    if (!target)
        return false;
    bool delivered = false;
    const bool stopped = target->dispatchMouseEvent(m_core->internStringLatin1(type), bubbles, cancelable,
        related ? related->scriptObject() : nullptr, 0, clickCount, &delivered, x, y, movement);
    if (prevented)
        *prevented = stopped;
    return delivered;
}

bool MouseEventDelivery::isOnStage(SObject* node)
{
    EventDispatcherObject* target = dispatcherOf(node);
    return target && target->isOnStage();
}

void MouseEventDelivery::propagationPath(SObject* node, std::vector<SObject*>& out)
{
    if (EventDispatcherObject* target = dispatcherOf(node))
        target->buildPropagationPath(out);
}

} // namespace tvmplus
