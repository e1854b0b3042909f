// render/bitmap/bitmapdata/BitmapDataObject.cpp: the object, its shared
// checks and the simple natives (construction, copying, size, single
// pixels, lock, dispose).
#include "render/bitmap/bitmapdata/BitmapDataObject.h"

#include "gen/platform/BitmapData.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/RectangleConversion.h"
#include "player/display/NodeRegions.h"
#include "player/display/VectorDrawing.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataErrors.h"
#include "render/software/raster/PixelOps.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/MemoryListener.h"

namespace tvmplus {

// Implements the script object that holds one counted use of a BitmapDataCore in m_core.
// attachCore takes that use over and the destructor gives it back. ctor makes a core or adopts the
// one newOverNewCore left waiting, while wrapCore and clone build a 1 x 1 object and then swap its
// core. Most natives reach the core through requireCore, which raises error 2015 when there is
// nothing to work on.
BitmapDataObject::BitmapDataObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

BitmapDataObject::~BitmapDataObject()
{
    if (BitmapDataCore* core = m_core) {
        m_core = nullptr;
        // Ownership and accounting are settled while the object's use still holds the core;
        // removeUser comes last because the core may be gone after it.
        core->setScriptOwned(false);
        core->updateMemoryAccounting();
        core->removeUser(nullptr);
    }
}

uint64_t BitmapDataObject::memorySize() const
{
    const uint64_t own = EventDispatcherObject::memorySize();
    if (!m_core)
        return own;
    if (const uint64_t reported = m_core->reportedBytes())
        return own + reported;
    // Pixels not made yet count as the 32-bit surface they will be, for a
    // listener that asks estimates.
    if (!VHgc::asksDeepSizes(VHgc::GC::getGC(this)->memoryListener()))
        return own;
    const int32_t width = m_core->getWidth();
    const int32_t height = m_core->getHeight();
    // Widened before multiplying, so large sizes do not overflow: 100 x 50 counts as 20000 bytes.
    return width > 0 && height > 0 ? own + uint64_t(width) * uint64_t(height) * 4 : own;
}

void BitmapDataObject::visitOwnedBuffers(OwnedBufferVisitor& visitor) const
{
    // Reports only the bytes the core accounts for, without the estimate memorySize may add.
    if (m_core)
        visitor.visit(m_core, size_t(m_core->reportedBytes()));
    EventDispatcherObject::visitOwnedBuffers(visitor);
}

PlayerToplevel* BitmapDataObject::playerToplevel()
{
    return static_cast<PlayerToplevel*>(toplevel());
}

// Takes over a use the caller already holds and adds none itself. wrapCore therefore calls addUser
// first, while ctor and clone pass on the use from construction. core must not be null.
void BitmapDataObject::attachCore(BitmapDataCore* core)
{
    if (BitmapDataCore* old = m_core) {
        m_core = nullptr;
        old->setScriptOwned(false);
        old->updateMemoryAccounting();
        old->removeUser(nullptr);
    }
    m_core = core;
    core->setScriptOwned(true);
    core->updateMemoryAccounting();
}

namespace {

// While a maker builds a plain object whose core it then replaces.
struct CreationReportedByMaker {
    bool& flag;
    // The earlier value is put back rather than false, so makers can nest.
    const bool was;
    explicit CreationReportedByMaker(bool& f)
        : flag(f)
        , was(f)
    {
        flag = true;
    }
    ~CreationReportedByMaker() { flag = was; }
};

} // namespace

// Adds a use for the object, so the caller keeps its own and must release it if it is no longer
// wanted.
BitmapDataObject* BitmapDataObject::wrapCore(PlayerToplevel* toplevel, BitmapDataCore* core)
{
    // A plain object with a 1 x 1 core, whose core is then replaced.
    Atom argv[3] = { kNullObjectAtom, intToAtom(1), intToAtom(1) };
    BitmapDataObject* object;
    {
        // Without the flag, ctor would report the 1 x 1 placeholder, and the id it took would stop
        // the report of the real size below.
        const CreationReportedByMaker maker(t_creationReportedByMaker);
        object = static_cast<BitmapDataObject*>(
            atomPointer<ScriptObject>(platformlib::BitmapData_new(toplevel, 2, argv)));
    }
    core->addUser(nullptr);
    object->attachCore(core);
    object->reportCreation();
    return object;
}

// Passes a core from newOverNewCore to the next ctor on this thread; null at other times.
thread_local BitmapDataCore* BitmapDataObject::t_adoptedCore = nullptr;
thread_local bool BitmapDataObject::t_creationReportedByMaker = false;

void BitmapDataObject::reportCreation()
{
    // A non-zero id means the creation was already handled, so repeated calls do nothing.
    if (m_telemetryId != 0 || !m_core)
        return;
    telemetry::PlayerTelemetry* metrics = recordingMetrics(m_core->player());
    if (!metrics)
        return;
    // The id is taken even when no event is written, so the object has one from here on.
    m_telemetryId = metrics->nextBitmapDataId();
    if (metrics->displayObjectsActive())
        metrics->writeBitmapDataCreated(m_telemetryId, m_core->getWidth(), m_core->getHeight());
}

// Consumes the caller's use of core: the new object takes it over, or the guard releases it. This
// differs from wrapCore, which adds a use.
BitmapDataObject* BitmapDataObject::newOverNewCore(PlayerToplevel* toplevel, BitmapDataCore* core)
{
    // The constructor runs no script before its ctor, so the core waiting
    // is taken by this object's; should construction raise before, the core
    // is let go here, never left for another object.
    struct Adoption {
        BitmapDataCore* core;
        explicit Adoption(BitmapDataCore* c)
            : core(c)
        {
            t_adoptedCore = c;
        }
        ~Adoption()
        {
            // ctor empties the slot when it adopts, so finding the core still here means no object
            // took it.
            if (t_adoptedCore == core) {
                t_adoptedCore = nullptr;
                core->removeUser(nullptr);
            }
        }
    } adoption(core);
    Atom argv[3] = { kNullObjectAtom, intToAtom(1), intToAtom(1) };
    return static_cast<BitmapDataObject*>(
        atomPointer<ScriptObject>(platformlib::BitmapData_new(toplevel, 2, argv)));
}

// dispose leaves m_core set, so the pixels have to be asked about as well as the pointer.
bool BitmapDataObject::isDisposed() const
{
    return !m_core || !m_core->hasPixels();
}

BitmapReference* BitmapDataObject::newBitmapReference(SObject* node)
{
    if (isDisposed())
        return nullptr;
    auto* reference = new BitmapReference(m_core, node, nullptr);
    if (!node) {
        // A reference without a node still holds the core.
        reference->setNode(nullptr);
    }
    return reference;
}

// With a backing and commit false, the core is returned at once, which is enough for size and lock
// calls. Otherwise a surface must exist, or error 2015 is raised, so callers get a non-null core.
BitmapDataCore* BitmapDataObject::requireCore(bool commit)
{
    if (!m_core)
        raiseInvalidBitmapData(playerToplevel());
    if (m_core->backing()) {
        if (!commit)
            return m_core;
        m_core->commitChanges();
    }
    if (!m_core->surface())
        raiseInvalidBitmapData(playerToplevel());
    return m_core;
}

void BitmapDataObject::ctor(int32_t width, int32_t height, bool transparent, uint32_t fillColor)
{
    if (BitmapDataCore* adopted = t_adoptedCore) {
        // Cleared before attaching, so the guard in newOverNewCore does not release a core this
        // object now owns.
        t_adoptedCore = nullptr;
        attachCore(adopted);
        reportCreation();
        return;
    }
    PlayerTvmCore* vm = playerCore();
    CorePlayer* player = vm ? vm->player() : nullptr;
    if (!player)
        raiseInvalidBitmapData(playerToplevel());
    // A class bound to a library bitmap shows that bitmap; the size and
    // colour arguments are then ignored.
    CharacterDefinition* character = playerToplevel()->findCharacterForClass(traits(), -1);
    auto* core = character && character->kind == CharacterDefinition::kBitmap
        ? new BitmapDataCore(player, character->bitmapCore)
        : new BitmapDataCore(player, width, height, transparent, fillColor, true);
    if (!core->hasPixels()) {
        // Nothing else holds the new core yet, so it is released before the raise.
        core->removeUser(nullptr);
        raiseInvalidBitmapData(playerToplevel());
    }
    attachCore(core);
    if (!t_creationReportedByMaker)
        reportCreation();
}

BitmapDataObject* BitmapDataObject::clone()
{
    // Committed first, so the copy includes pending changes.
    BitmapDataCore* source = requireCore(true);
    Atom argv[3] = { kNullObjectAtom, intToAtom(1), intToAtom(1) };
    BitmapDataObject* object;
    {
        const CreationReportedByMaker maker(t_creationReportedByMaker);
        object = static_cast<BitmapDataObject*>(
            atomPointer<ScriptObject>(platformlib::BitmapData_new(playerToplevel(), 2, argv)));
    }
    // Made after the object exists, so a raise during construction leaves no copy to release.
    auto* copy = new BitmapDataCore(source->player(), source, true);
    if (!copy->hasPixels()) {
        copy->removeUser(nullptr);
        raiseInvalidBitmapData(playerToplevel());
    }
    object->attachCore(copy);
    object->reportCreation();
    return object;
}

int32_t BitmapDataObject::getWidth()
{
    return requireCore(false)->getWidth();
}

int32_t BitmapDataObject::getHeight()
{
    return requireCore(false)->getHeight();
}

bool BitmapDataObject::getTransparent()
{
    return requireCore(false)->transparent();
}

uint32_t BitmapDataObject::getPixel32(int32_t x, int32_t y)
{
    return requireCore(true)->getPixel32(x, y);
}

// Drops alpha: 0x80FF0000 reads as 0x00FF0000.
uint32_t BitmapDataObject::getPixel(int32_t x, int32_t y)
{
    return getPixel32(x, y) & 0x00FFFFFFu;
}

namespace {

// The upper bounds are exclusive: at width 10, x 9 is inside and 10 is not.
bool inside(const BitmapDataCore* core, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < core->getWidth() && y < core->getHeight() && core->pixelsValid();
}

} // namespace

void BitmapDataObject::setPixel32(int32_t x, int32_t y, uint32_t color)
{
    storeScriptPixel(x, y, color, false);
}

void BitmapDataObject::setPixel(int32_t x, int32_t y, uint32_t color)
{
    storeScriptPixel(x, y, color, true);
}

// An invalid bitmap raises, but a point outside it is silently ignored.
void BitmapDataObject::storeScriptPixel(int32_t x, int32_t y, uint32_t color, bool keepAlpha)
{
    BitmapDataCore* core = requireCore(true);
    if (!inside(core, x, y))
        return;
    uint32_t* at = core->pixelAt(x, y);
    uint32_t value = color | 0xFF000000u;
    // Transparent bitmaps store premultiplied colour. From setPixel32, 0x80FF0000 is first made
    // opaque and then scaled to alpha 0x80 with red near 0x80. setPixel scales by the alpha
    // already stored, so a fully transparent pixel stays transparent.
    if (core->transparent())
        value = scalePixelByAlpha(value, keepAlpha ? *at >> 24 : color >> 24);
    *at = value;
    core->widenInk(x, x + 1, y, y + 1);
    // The script members' own shortcut: no notification while locked or
    // before any node showed the bitmap.
    if (!core->locked() && core->hasUsersTable())
        core->markChanged({ x, x + 1, y, y + 1 }, true);
}

void BitmapDataObject::lock()
{
    requireCore(false)->setLocked(true);
}

void BitmapDataObject::unlock(ScriptObject* changeRect)
{
    BitmapDataCore* core = requireCore(false);
    // Cleared before marking, so the change is announced on an unlocked core. Without a rectangle
    // the whole bitmap counts as changed.
    core->setLocked(false);
    if (changeRect)
        core->markChanged(rectangleToIntegerRect(changeRect), false);
    else
        core->markWholeChanged(false);
}

void BitmapDataObject::dispose()
{
    if (!m_core)
        raiseInvalidBitmapData(playerToplevel());
    // Marked while the pixels still exist. The core itself stays attached until the destructor or
    // a later attachCore.
    m_core->markWholeChanged(true);
    m_core->destroyLevels();
    m_core->dispose();
}

ScriptObject* BitmapData_get_rect(BitmapDataObject* self, MethodEnv* /*env*/)
{
    auto* toplevel = static_cast<PlayerToplevel*>(self->toplevel());
    // The size getters raise for an invalid bitmap, so no rectangle is made for one.
    const int32_t width = self->getWidth();
    const int32_t height = self->getHeight();
    return atomPointer<ScriptObject>(toplevel->newRectangle(0, 0, width, height));
}

void BitmapData_construct(BitmapDataObject* self, int32_t p_width, int32_t p_height, bool p_transparent,
    uint32_t p_fillColor, MethodEnv* env)
{
    // Nothing that constructs another BitmapData may run before ctor, as it would take the core
    // waiting in t_adoptedCore.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->ctor(p_width, p_height, p_transparent, p_fillColor);
}

} // namespace tvmplus
