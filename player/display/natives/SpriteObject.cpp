// player/display/natives/SpriteObject.cpp
#include "player/display/natives/SpriteObject.h"

#include <cmath>

#include "gen/platform/Rectangle.h"
#include "gen/platform/Sprite.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/display/SObjectScriptQueries.h"
#include "player/display/natives/GraphicsObject.h"
#include "player/display/natives/LegacyDisplayProperties.h"
#include "player/display/natives/SpriteDrag.h"
#include "player/input/MouseState.h"
#include "player/input/PlayerDrag.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/StreamSoundState.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

SpriteDragDriver* g_dragDriver = nullptr;

// Whole pixels toward zero; NaN is 0 and the result saturates.
int32_t wholePixels(double value)
{
    return truncateSaturated(value);
}

} // namespace

DragBounds dragBoundsOf(ScriptObject* rectangle)
{
    DragBounds bounds;
    if (!rectangle)
        return bounds;
    platformlib::RectangleSlotsAccess<> r(rectangle);
    bounds.constrained = true;
    bounds.left = wholePixels(r.x());
    bounds.top = wholePixels(r.y());
    bounds.right = wholePixels(r.x() + r.width());
    bounds.bottom = wholePixels(r.y() + r.height());
    return bounds;
}

void setSpriteDragDriver(SpriteDragDriver* driver)
{
    g_dragDriver = driver;
}

SpriteDragDriver* spriteDragDriver()
{
    return g_dragDriver;
}

SpriteObject::SpriteObject(VTable* vtable, ScriptObject* delegate)
    : ContainerObject(vtable, delegate)
{
}

bool SpriteObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ContainerObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_hitArea);
    gc->traceObjectPointer(m_graphics);
    return false;
}

GraphicsObject* SpriteObject::getGraphics()
{
    return GraphicsObject::graphicsOf(this, m_graphics);
}

void SpriteObject::setButtonMode(bool value)
{
    if (getButtonMode() == value)
        return;
    setFlag(kButtonMode, value);
    // The cached target under the pointer and the tracked button were
    // found under the old mode.
    resetMouseTracking();
}

bool SpriteObject::getUseHandCursor()
{
    return readLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::UseHandCursor)
        != LegacyBoolean::False;
}

void SpriteObject::setUseHandCursor(bool value)
{
    // The pointer asks once whether the hand shows; a new answer must be
    // asked for again.
    if (CorePlayer* player = corePlayer())
        player->mouse().handCursorNode = nullptr;
    writeLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::UseHandCursor, value);
}

void SpriteObject::setHitArea(SpriteObject* value)
{
    gc()->writeBarrier(this, &m_hitArea, value);
    resetMouseTracking();
}

void SpriteObject::startDrag(bool lockCenter, ScriptObject* bounds)
{
    SObject* const dragged = node();
    if (!dragged)
        return;
    const DragBounds b = dragBoundsOf(bounds);
    if (SpriteDragDriver* driver = spriteDragDriver())
        driver->startDrag(dragged, lockCenter, b);
    else
        corePlayer()->drag().startDrag(dragged, lockCenter, b.constrained, b.left, b.top, b.right, b.bottom);
}

void SpriteObject::stopDrag()
{
    if (SpriteDragDriver* driver = spriteDragDriver())
        driver->stopDrag();
    else
        corePlayer()->drag().stopDrag();
}

void SpriteObject::startTouchDrag(int32_t touchPointID, bool lockCenter, ScriptObject* bounds)
{
    SObject* const dragged = node();
    if (!dragged)
        return;
    const DragBounds b = dragBoundsOf(bounds);
    if (SpriteDragDriver* driver = spriteDragDriver())
        driver->startTouchDrag(touchPointID, dragged, lockCenter, b);
    else
        corePlayer()->drag().startTouchDrag(
            touchPointID, dragged, lockCenter, b.constrained, b.left, b.top, b.right, b.bottom);
}

void SpriteObject::stopTouchDrag(int32_t touchPointID)
{
    if (SpriteDragDriver* driver = spriteDragDriver())
        driver->stopTouchDrag(touchPointID);
    else
        corePlayer()->drag().stopTouchDrag(touchPointID);
}

DisplayObjectObject* SpriteObject::getDropTarget()
{
    // The slot the drag code set on this sprite's node, not the player's
    // latest drop target: another sprite's drag leaves it as it was.
    return node() ? DisplayObjectObject::of(node()->dropTarget()) : nullptr;
}

// The script's string of a child's name. Names the movie gave are met
// again for every clip made of the symbol, so they are looked up in the
// intern table, which setting the property does anyway, rather than made
// anew; a name with a surrogate unit goes through UTF-8 as it always did.
namespace {

String* scriptName(TvmCore* core, const StringRep16* name)
{
    const char16_t* units = name->getChars();
    const int32_t count = name->length();
    bool plain = true;
    for (int32_t i = 0; i < count && plain; ++i)
        plain = units[i] < 0xD800 || units[i] > 0xDFFF;
    if (plain)
        return core->internStringUTF16(units, count);
    const std::string_view text = name->utf8();
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

} // namespace

void SpriteObject::constructChildren()
{
    PlayerTvmCore* core = playerCore();
    if (node() && core) {
        // Construction runs script code that may change the chain: the
        // children are taken first.
        const std::vector<SObject*> children = node()->childList();
        for (SObject* child : children) {
            if (child->scriptObject() || child->parent() != node())
                continue;
            ScriptObject* made = core->constructTimelineObject(child, false);
            if (!made || child->autoNamed || !child->hasTextName())
                continue;
            toplevel()->setPublicProperty(
                toAtom(), scriptName(this->core(), child->name().resolved().stringValue()), made->toAtom());
        }
    }
    m_flags |= kChildrenConstructed;
}

const SObjectScriptQueries* SpriteObject::scriptQueries()
{
    static const SObjectScriptQueries queries {
        .spriteInButtonMode =
            [](ScriptObject* object) {
                auto* sprite = dynamic_cast<SpriteObject*>(object);
                return sprite && sprite->getButtonMode();
            },
        .mayReach =
            [](ScriptObject* object, ScriptObject* other) {
                auto* from = DisplayObjectObject::of(object);
                auto* to = DisplayObjectObject::of(other);
                const SecurityContext* owner = from ? from->securityContext() : nullptr;
                const SecurityContext* target = to ? to->securityContext() : nullptr;
                return !owner || !target || owner == target || owner->canAccess(target);
            },
        .constructsChildren =
            [](ScriptObject* object) {
                auto* sprite = dynamic_cast<SpriteObject*>(object);
                return sprite && sprite->childrenConstructed();
            },
        .toplevelOf = [](ScriptPlayer* movie) -> PlayerToplevel* {
            CorePlayer::VMBinding* binding = movie->player() ? movie->player()->vmBinding() : nullptr;
            TvmCore* core = binding ? binding->vmCore() : nullptr;
            return core ? PlayerTvmCore::of(core)->getToplevel(movie) : nullptr;
        },
    };
    return &queries;
}

void Sprite_construct(SpriteObject* self, MethodEnv* env)
{
    callSuperConstructor(env, objectToAtom(self), 0, nullptr);
    self->constructChildren();
}

// A copy: changing the object handed out changes nothing until it is set
// back. A sprite without a timeline has the transform that changes
// nothing.
namespace {

// The sprite's own timeline: a node may follow its parent's.
ScriptThread* ownTimeline(SObject* node)
{
    ScriptThread* thread = node ? node->thread() : nullptr;
    return thread && thread->rootObject() == node ? thread : nullptr;
}

} // namespace

SoundTransformObject* SpriteObject::getSoundTransform()
{
    ScriptThread* timeline = ownTimeline(node());
    return SoundTransformObject::create(
        playerToplevel(), timeline ? timeline->getSoundStreamState().transform : SoundXform());
}

void SpriteObject::setSoundTransform(SoundTransformObject* value)
{
    playerToplevel()->checkNull(value, "soundTransform");
    if (ScriptThread* timeline = ownTimeline(node()))
        timeline->getSoundStreamState().transform = value->toXform();
}

} // namespace tvmplus
