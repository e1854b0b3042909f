// player/input/natives/MouseEventDelivery.cpp
#include "player/input/natives/MouseEventDelivery.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/SimpleButtonObject.h"
#include "player/display/natives/SpriteObject.h"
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
    ScriptObject* object = node ? node->scriptObject() : nullptr;
    if (auto* interactive = dynamic_cast<InteractiveObject*>(object)) {
        settings.mouseEnabled = interactive->getMouseEnabled();
        settings.doubleClickEnabled = interactive->getDoubleClickEnabled();
    }
    if (auto* container = dynamic_cast<ContainerObject*>(object))
        settings.mouseChildren = container->getMouseChildren();
    if (auto* sprite = dynamic_cast<SpriteObject*>(object)) {
        settings.buttonMode = sprite->getButtonMode();
        settings.useHandCursor = sprite->getUseHandCursor();
    }
    if (auto* clip = dynamic_cast<MovieClipObject*>(object))
        settings.enabled = clip->getEnabled();
    if (auto* button = dynamic_cast<SimpleButtonObject*>(object)) {
        settings.useHandCursor = button->getUseHandCursor();
        settings.enabled = button->getEnabled();
    }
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
