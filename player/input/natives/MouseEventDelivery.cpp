// player/input/natives/MouseEventDelivery.cpp
#include "player/input/natives/MouseEventDelivery.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/RectangleConversion.h"
#include "player/display/SObject.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/SimpleButtonObject.h"
#include "player/display/natives/SpriteObject.h"
#include "player/display/natives/StageObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/InputEventRecords.h"
#include "player/input/TouchInput.h"

#include <cstdint>
#include <memory>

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
        settings.needsSoftKeyboard = interactive->getNeedsSoftKeyboard();
        if (ScriptObject* area = interactive->getSoftKeyboardInputAreaOfInterest()) {
            settings.hasAreaOfInterest = true;
            settings.areaOfInterest = rectangleToIntegerRect(area);
        }
    }
    if (auto* container = dynamic_cast<ContainerObject*>(object))
        settings.mouseChildren = container->getMouseChildren();
    if (auto* sprite = dynamic_cast<SpriteObject*>(object)) {
        settings.buttonMode = sprite->getButtonMode();
        settings.useHandCursor = sprite->getUseHandCursor();
        if (SpriteObject* area = sprite->getHitArea())
            settings.hitArea = area->node();
    }
    if (auto* clip = dynamic_cast<MovieClipObject*>(object))
        settings.enabled = clip->getEnabled();
    if (auto* button = dynamic_cast<SimpleButtonObject*>(object)) {
        settings.useHandCursor = button->getUseHandCursor();
        settings.enabled = button->getEnabled();
        if (DisplayObjectObject* state = button->getHitTestState())
            settings.hitTestState = state->node();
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

bool MouseEventDelivery::dispatchTouchEvent(SObject* node, const char* type, bool bubbles, bool cancelable,
    SObject* related, const ::TouchEventData& record, double x, double y, bool* prevented)
{
    if (prevented)
        *prevented = false;
    EventDispatcherObject* target = dispatcherOf(node);
    if (!target)
        return false;
    TouchEventData event;
    event.touchPointID = record.id;
    event.isPrimaryTouchPoint = record.primaryPoint;
    event.x = x;
    event.y = y;
    event.sizeX = record.contactX;
    event.sizeY = record.contactY;
    event.pressure = record.pressure;
    event.time = record.timestamp;
    event.flags = (record.auxFlags & ::TouchEventData::kPen) ? TouchEventData::kPen
        : (record.auxFlags & ::TouchEventData::kEraser)      ? TouchEventData::kEraser
                                                             : 0;
    event.pressedButtons = record.buttonsDown;
    // The builder takes the samples over: each event gets its own copy.
    if (record.samples && record.samplesLength > 0) {
        event.samples = std::make_unique<float[]>(record.samplesLength);
        std::copy(record.samples, record.samples + record.samplesLength, event.samples.get());
        event.sampleCount = record.samplesLength;
    }
    bool delivered = false;
    const bool stopped = target->dispatchTouchEvent(m_core->internStringLatin1(type), bubbles, cancelable,
        event, related ? related->scriptObject() : nullptr, &delivered);
    if (prevented)
        *prevented = stopped;
    return delivered;
}

bool MouseEventDelivery::dispatchGestureEvent(SObject* node, const ::GestureEventData& record, double x,
    double y, double tapX, double tapY, bool* prevented)
{
    if (prevented)
        *prevented = false;
    EventDispatcherObject* target = dispatcherOf(node);
    if (!target || !record.type)
        return false;
    GestureEventData event;
    event.phases = record.phase;
    event.isTransform = record.isTransform != 0;
    event.x = x;
    event.y = y;
    event.tapX = tapX;
    event.tapY = tapY;
    event.scaleX = record.scaleX;
    event.scaleY = record.scaleY;
    event.rotation = record.rotation;
    event.offsetX = record.offsetX;
    event.offsetY = record.offsetY;
    event.velocity = record.velocity;
    bool delivered = false;
    const bool stopped = target->dispatchGestureEvent(
        m_core->internStringLatin1(record.type), true, false, event, &delivered);
    if (prevented)
        *prevented = stopped;
    return delivered;
}

bool MouseEventDelivery::dispatchKeyboardEvent(SObject* node, const char* type, bool bubbles, bool cancelable,
    uint32_t charCode, uint32_t keyCode, uint32_t keyLocation, bool* prevented)
{
    if (prevented)
        *prevented = false;
    EventDispatcherObject* target = dispatcherOf(node);
    if (!target)
        return false;
    bool delivered = false;
    const bool stopped = target->dispatchKeyboardEvent(
        m_core->internStringLatin1(type), bubbles, cancelable, charCode, keyCode, keyLocation, &delivered);
    if (prevented)
        *prevented = stopped;
    return delivered;
}

bool MouseEventDelivery::dispatchEventOfType(
    SObject* node, const char* type, bool bubbles, bool cancelable, bool* prevented)
{
    if (prevented)
        *prevented = false;
    EventDispatcherObject* target = dispatcherOf(node);
    if (!target)
        return false;
    const bool stopped = target->dispatchEventOfType(m_core->internStringLatin1(type), bubbles, cancelable);
    if (prevented)
        *prevented = stopped;
    return stopped;
}

bool MouseEventDelivery::dispatchTextInput(SObject* node, uint32_t code, bool* prevented)
{
    if (prevented)
        *prevented = false;
    EventDispatcherObject* target = dispatcherOf(node);
    if (!target)
        return false;
    const char16_t unit = char16_t(code & 0xFFFF);
    const bool stopped = target->dispatchTextEvent(
        m_core->internStringLatin1("textInput"), true, true, m_core->newStringUTF16(&unit, 1), nullptr);
    if (prevented)
        *prevented = stopped;
    return stopped;
}

bool MouseEventDelivery::dispatchIMEText(SObject* node, std::u16string_view text, uint32_t)
{
    // A listener that confirms text of its own while this one is delivered
    // sends nothing more.
    static bool s_delivering = false;
    EventDispatcherObject* target = dispatcherOf(node);
    if (!target || s_delivering || text.size() > size_t(INT32_MAX))
        return false;
    s_delivering = true;
    struct Done {
        ~Done() { s_delivering = false; }
    } done;
    return target->dispatchTextEvent(m_core->internStringLatin1("textInput"), true, true,
        m_core->newStringUTF16(text.data(), int32_t(text.size())), nullptr);
}

bool MouseEventDelivery::dispatchSoftKeyboardEvent(
    SObject* node, const char* type, bool cancelable, SObject* related, const char* trigger)
{
    EventDispatcherObject* target = dispatcherOf(node);
    if (!target)
        return false;
    return target->dispatchSoftKeyboardEvent(m_core->internStringLatin1(type), true, cancelable,
        related ? related->scriptObject() : nullptr, m_core->internStringLatin1(trigger));
}

void MouseEventDelivery::setSoftKeyboardRect(const SRECT& pixels)
{
    if (auto* stage = dynamic_cast<StageObject*>(m_core->stage()))
        stage->setSoftKeyboardRect(double(pixels.xmin), double(pixels.ymin),
            double(int64_t(pixels.xmax) - pixels.xmin), double(int64_t(pixels.ymax) - pixels.ymin));
}

bool MouseEventDelivery::dispatchStageOrientationEvent(
    const char* type, bool cancelable, const char* before, const char* after)
{
    EventDispatcherObject* stage = EventDispatcherObject::of(m_core->stage());
    if (!stage)
        return false;
    return stage->dispatchStageOrientationEvent(m_core->internStringLatin1(type), false, cancelable,
        m_core->internStringLatin1(before), m_core->internStringLatin1(after));
}

void MouseEventDelivery::dispatchFullScreenEvent(bool fullScreen, bool interactive)
{
    if (ScriptObject* stage = m_core->stage())
        m_core->dispatchFullScreenEvent(stage, fullScreen, interactive);
}

} // namespace tvmplus
