// player/display/natives/BitmapObject.cpp
#include "player/display/natives/BitmapObject.h"
#include "player/display/BitmapNodeHooks.h"

#include <algorithm>

#include "gen/platform/Bitmap.h"
#include "player/core/vm/BitmapDataHooks.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

constexpr int32_t kInvalidBitmapData = 2015;
constexpr int32_t kNotABitmapCharacter = 2079;
constexpr int32_t kOutOfMemory = 1000;
// The tag code of a character no tag defined.
constexpr uint16_t kMadeByScriptTag = 255;

const EnumNameRow kPixelSnappingNames[] = { { "never", 0 }, { "always", 1 }, { "auto", 2 }, { nullptr, 0 } };

// 0..size twips, or size..0 for a size at or below zero, saturated.
void spanFor(int32_t size, int32_t* low, int32_t* high)
{
    const int64_t twips = std::clamp<int64_t>(int64_t(size) * 20, INT32_MIN, INT32_MAX);
    *low = size > 0 ? 0 : int32_t(twips);
    *high = size > 0 ? int32_t(twips) : 0;
}

// What the renderer draws a Bitmap node's pixels from.
bool shownBitmap(SObject* node, BitmapNodeSource* out)
{
    auto* object = dynamic_cast<BitmapObject*>(node->scriptObject());
    if (!object || !object->bitmapCore())
        return false;
    out->bitmap = object->bitmapCore()->shownPixels();
    out->pixelSnapping = object->pixelSnappingMode();
    out->smoothing = object->getSmoothing();
    return true;
}

bool takenPixelChange(SObject* node, SRECT* out)
{
    auto* object = dynamic_cast<BitmapObject*>(node->scriptObject());
    return object && object->takePixelChange(out);
}

const BitmapNodeHooks kBitmapNodeHooks { shownBitmap, takenPixelChange };

} // namespace

SRECT BitmapObject::boundsForBitmapSize(int32_t width, int32_t height)
{
    SRECT r;
    spanFor(width, &r.xmin, &r.xmax);
    spanFor(height, &r.ymin, &r.ymax);
    return r;
}

BitmapObject::BitmapObject(VTable* vtable, ScriptObject* delegate)
    : DisplayObjectObject(vtable, delegate)
{
    BitmapNodeHooks::install(&kBitmapNodeHooks);
    // A timeline may bind only a bitmap display character to a Bitmap; the
    // script constructor raises the error (constructors of native halves
    // do not throw).
    if (node() && node()->characterType() != CharacterDefinition::kBitmapShape) {
        node()->setScriptObject(nullptr);
        detachSObject();
        m_wrongCharacter = true;
    } else if (node()) {
        showTimelineBitmap();
    }
}

void BitmapObject::showTimelineBitmap()
{
    const CharacterDefinition* shape = node()->character();
    const CharacterDefinition* bitmap = shape ? shape->bitmapFill : nullptr;
    if (!bitmap || !bitmap->bitmapCore)
        return;
    m_timelineCore = bitmap->bitmapCore;
    m_core = m_timelineCore.get();
    if (ClassClosure* linked = playerToplevel()->classForCharacter(bitmap))
        slotStoreRC(this, &m_linkedClass, linked);
    // The node may outlive its movie (a loaded image's Bitmap, its movie
    // freed by the next load): it keeps a character of its own, which
    // shows the core rather than the movie's record.
    m_character = std::make_unique<CharacterDefinition>(*shape);
    m_character->flags |= CharacterDefinition::kPrivateCopy;
    m_character->bitmapFill = nullptr;
    node()->setCharacter(m_character.get());
    referenceShownBitmap();
}

Atom BitmapObject::getBitmapData()
{
    if (!m_bitmapData && m_timelineCore && m_core == m_timelineCore.get()) {
        // A new BitmapData around the character's own core; the Bitmap
        // then shows it, so that drawing into it shows here.
        // The bitmap's linked class makes it, as a 1 x 1 bitmap that its
        // link fills; otherwise a plain BitmapData.
        const BitmapDataHooks* hooks = BitmapDataHooks::get();
        PlayerTvmCore* vm = playerCore();
        ScriptObject* made = nullptr;
        if (m_linkedClass) {
            Atom argv[3] = { m_linkedClass->toAtom(), intToAtom(1), intToAtom(1) };
            const Atom instance = m_linkedClass->construct(2, argv);
            made = atomIsObject(instance) ? atomPointer<ScriptObject>(instance) : nullptr;
        } else if (hooks && hooks->newBitmapDataShowing && vm) {
            made = hooks->newBitmapDataShowing(playerToplevel(), vm->player(), m_timelineCore);
        }
        bool hasPixels = false;
        SBitmapCore* core = made ? hooks->bitmapOf(made, &hasPixels) : nullptr;
        if (core) {
            m_reference.reset();
            slotStoreRC(this, &m_bitmapData, made);
            m_core = core;
            referenceShownBitmap();
        }
    }
    return m_bitmapData ? m_bitmapData->toAtom() : kNullObjectAtom;
}

BitmapObject::~BitmapObject()
{
    releaseFieldOfDying(this, &m_bitmapData);
    releaseFieldOfDying(this, &m_linkedClass);
}

bool BitmapObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    DisplayObjectObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_bitmapData);
    gc->traceObjectPointer(m_linkedClass);
    return false;
}

void BitmapObject::showLinkedBitmap()
{
    PlayerToplevel* toplevel = playerToplevel();
    CharacterDefinition* character = toplevel->findCharacterForClass(traits(), -1);
    if (!character)
        return;
    if (character->kind != CharacterDefinition::kBitmap)
        toplevel->raiseBuiltinError(kClassTypeError, kNotABitmapCharacter);
    const BitmapDataHooks* hooks = BitmapDataHooks::get();
    PlayerTvmCore* vm = playerCore();
    ScriptObject* made = hooks && hooks->newBitmapDataShowing && vm && character->bitmapCore
        ? hooks->newBitmapDataShowing(toplevel, vm->player(), character->bitmapCore)
        : nullptr;
    bool hasPixels = false;
    SBitmapCore* core = made ? hooks->bitmapOf(made, &hasPixels) : nullptr;
    if (!core || !hasPixels)
        toplevel->raiseBuiltinError(kClassError, kOutOfMemory);
    showBitmap(core, made);
}

void BitmapObject::ctor(Atom bitmapData, String* pixelSnapping, bool smoothing)
{
    // A Bitmap subclass linked to a library bitmap shows it from the start.
    if (!node())
        showLinkedBitmap();
    // A timeline's bitmap already shows its character's bitmap.
    const bool timelineBitmap = node() && !m_character;
    if (!atomIsNullOrUndefined(bitmapData) || (!m_core && !timelineBitmap))
        setBitmapData(bitmapData);
    setPixelSnapping(pixelSnapping);
    setSmoothing(smoothing);
}

void BitmapObject::setBitmapData(Atom value)
{
    if (atomIsNullOrUndefined(value)) {
        showBitmap(nullptr, nullptr);
        return;
    }
    // Only a BitmapData that still has pixels can be shown.
    const BitmapDataHooks* hooks = BitmapDataHooks::get();
    ScriptObject* object = atomIsObject(value) ? atomPointer<ScriptObject>(value) : nullptr;
    bool hasPixels = false;
    SBitmapCore* core = hooks && object ? hooks->bitmapOf(object, &hasPixels) : nullptr;
    if (!core || !hasPixels)
        playerToplevel()->raiseBuiltinError(kClassArgumentError, kInvalidBitmapData);
    showBitmap(core, object);
}

void BitmapObject::showBitmap(SBitmapCore* core, ScriptObject* holder)
{
    // The old bitmap no longer shows on the node.
    m_reference.reset();
    if (!core) {
        if (!m_emptyCore)
            m_emptyCore = std::make_unique<SBitmapCore>();
        core = m_emptyCore.get();
    }
    // Counted: the shown BitmapData lives as long as the Bitmap shows it.
    slotStoreRC(this, &m_bitmapData, holder);
    m_core = core;
    // A new bitmap reference: snapping and smoothing start afresh.
    m_pixelSnapping = 2;
    m_smoothing = false;
    if (!node()) {
        m_character = std::make_unique<CharacterDefinition>();
        m_character->kind = CharacterDefinition::kBitmapShape;
        m_character->id = 0xFFFF;
        m_character->tagCode = kMadeByScriptTag;
        m_character->flags = CharacterDefinition::kPrivateCopy;
        updateCharacterBounds();
        PlayerTvmCore* vm = playerCore();
        SObject* made
            = vm ? vm->createDisplayObjectFor(this, m_character.get(), nullptr, playerToplevel()) : nullptr;
        attachSObject(made);
        referenceShownBitmap();
        return;
    }
    // A timeline's character is shared by every instance of it: the node
    // takes a copy of its own before its bounds follow the new bitmap.
    if (!m_character) {
        m_character = std::make_unique<CharacterDefinition>(*node()->character());
        m_character->flags |= CharacterDefinition::kPrivateCopy;
        node()->setCharacter(m_character.get());
    }
    node()->invalidate(SObject::kContentChanged);
    node()->freeEdges();
    updateCharacterBounds();
    referenceShownBitmap();
}

void BitmapObject::referenceShownBitmap()
{
    // A bitmap that keeps a table of the nodes showing it hears of this
    // node through the reference, and tells it which pixels changed.
    if (node() && m_core != m_emptyCore.get())
        m_reference = std::make_unique<BitmapReference>(m_core, node(), m_character.get());
}

bool BitmapObject::takePixelChange(SRECT* out)
{
    if (!m_reference || !m_core)
        return false;
    SRECT& pending = m_reference->pendingChange;
    *out = SRECT();
    if (!pending.isEmpty()) {
        // The record is grown a pixel past what changed: kept to the bitmap.
        const SRECT bitmap { 0, m_core->getWidth(), 0, m_core->getHeight() };
        out->xmin = std::max(pending.xmin, bitmap.xmin);
        out->xmax = std::min(pending.xmax, bitmap.xmax);
        out->ymin = std::max(pending.ymin, bitmap.ymin);
        out->ymax = std::min(pending.ymax, bitmap.ymax);
        if (out->xmin >= out->xmax || out->ymin >= out->ymax)
            *out = SRECT();
    }
    pending = SRECT();
    return true;
}

void BitmapObject::updateCharacterBounds()
{
    const SRECT r = boundsForBitmapSize(m_core->getWidth(), m_core->getHeight());
    m_character->bounds = r;
    m_character->edgeBounds = r;
    if (node()) {
        node()->bounds = r;
        node()->edgeBounds = r;
    }
}

String* BitmapObject::getPixelSnapping()
{
    return playerToplevel()->enumArgumentName(kPixelSnappingNames, "pixelSnapping", m_pixelSnapping);
}

void BitmapObject::setPixelSnapping(String* value)
{
    const int32_t mode = playerToplevel()->enumArgumentValue(kPixelSnappingNames, "pixelSnapping", value);
    if (mode == m_pixelSnapping)
        return;
    m_pixelSnapping = uint8_t(mode);
    if (node())
        node()->invalidate(SObject::kContentChanged);
}

void BitmapObject::setSmoothing(bool value)
{
    if (!node() || value == m_smoothing)
        return;
    m_smoothing = value;
    node()->invalidate(SObject::kContentChanged);
}

void Bitmap_construct(
    BitmapObject* self, Atom p_bitmapData, String* p_pixelSnapping, bool p_smoothing, MethodEnv* env)
{
    if (self->placedOnWrongCharacter())
        static_cast<PlayerToplevel*>(self->toplevel())
            ->raiseBuiltinError(kClassTypeError, kNotABitmapCharacter);
    callSuperConstructor(env, objectToAtom(self), 0, nullptr);
    self->ctor(p_bitmapData, p_pixelSnapping, p_smoothing);
}

} // namespace tvmplus
