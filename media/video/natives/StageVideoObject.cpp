// media/video/natives/StageVideoObject.cpp
#include "media/video/natives/StageVideoObject.h"

#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Point.h"
#include "gen/platform/Rectangle.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/StageVideoHooks.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"

#include <cmath>

namespace tvmplus {

namespace {

constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kOutOfBounds = 2006;
// From this version on bad ranges raise RangeError, before it ArgumentError.
constexpr int32_t kLastArgumentErrorVersion = 12;
// Viewport edges and sizes stay inside the 14-bit signed pixel range.
constexpr double kMinEdge = -8192;
constexpr double kMaxEdge = 8191;
constexpr double kMaxSize = 8191;
constexpr double kEmptyMarker = 134217727; // 0x7ffffff
constexpr double kPanLimit = 1;
constexpr double kMinZoom = 1;
constexpr double kMaxZoom = 16;

PlayerToplevel* playerToplevelOf(ScriptObject* object)
{
    return static_cast<PlayerToplevel*>(object->toplevel());
}

bool inRange(double value, double low, double high)
{
    // Both ends are included. NaN fails both comparisons and counts as out of range, so callers
    // test for finite values first to raise the right error.
    return value >= low && value <= high;
}

// Returns null when the player has no VM, no stage or no StageVideo class yet. The class is taken
// from the stage's own toplevel, so the new object belongs to the same one.
ScriptObject* makeStageVideo(CorePlayer* player, const std::shared_ptr<StageVideoEntry>& entry)
{
    CorePlayer::VMBinding* binding = player ? player->vmBinding() : nullptr;
    PlayerTvmCore* core = binding && binding->vmCore() ? PlayerTvmCore::of(binding->vmCore()) : nullptr;
    ScriptObject* stage = core ? core->stage() : nullptr;
    if (!stage)
        return nullptr;
    auto* type = static_cast<StageVideoClass*>(
        playerToplevelOf(stage)->platformClass(platformlib::classes::StageVideo));
    if (!type)
        return nullptr;
    Atom receiver = kUndefinedAtom;
    const Atom made
        = type->constructNative(ClassClosure::createNativeInstance<StageVideoObject>, 0, &receiver);
    auto* object = static_cast<StageVideoObject*>(atomPointer<ScriptObject>(made));
    // The constructor gave the object a private entry. Replacing it with the view's makes both
    // sides work on the same state; without this step the setters would change values the view
    // never reads.
    object->setEntry(entry);
    return object;
}

} // namespace

// The private entry keeps m_entry non-null from the start, which the getters and setters rely on:
// they dereference it unchecked.
StageVideoObject::StageVideoObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
    , m_entry(std::make_shared<StageVideoEntry>())
{
}

StageVideoObject::~StageVideoObject() = default;

void StageVideoObject::throwRangeOrArgumentError(int32_t id)
{
    PlayerToplevel* toplevel = playerToplevelOf(this);
    const SecurityContext* caller = toplevel->currentSecurityContext();
    const CorePlayer* player = playerCore() ? playerCore()->player() : nullptr;
    // The calling code's version decides, then the player's current one, and 0 when neither is
    // known, which selects ArgumentError. Version 12 still gets ArgumentError, 13 gets RangeError.
    const int32_t version = caller ? caller->qmvVersion() : (player ? player->currentQMVVersion() : 0);
    if (version > kLastArgumentErrorVersion)
        toplevel->throwRangeError(id);
    toplevel->throwArgumentError(id);
}

void StageVideoObject::invalidate()
{
    // Without a placeholder on a display list there is no view to mark. The value just stored
    // stays in the entry all the same.
    SObject* node = m_entry ? m_entry->placeholder : nullptr;
    DisplayList* list = node ? node->displayList() : nullptr;
    if (!list)
        return;
    // The planes are laid out again only when the view's stage videos are
    // marked: a viewport, pan, zoom or depth change must reach them.
    list->view().stageVideo().dirty = true;
    list->view().setNeedsDisplay(false);
}

ScriptObject* StageVideoObject::getViewPort()
{
    // The entry holds edges (left, top, right, bottom), not a width and height, so they go to the
    // bounds form of the rectangle maker.
    const double* v = m_entry->viewport;
    return atomPointer<ScriptObject>(
        playerToplevelOf(this)->newRectangleFromBounds({ v[0], v[1], v[2], v[3] }));
}

void StageVideoObject::setViewPort(ScriptObject* rect)
{
    // 1. The rectangle must not be null.
    playerToplevelOf(this)->checkNull(rect, "rect");
    // 2. Its fields must be finite.
    platformlib::RectangleSlotsAccess<> r(rect);
    const double x = r.x(), y = r.y(), width = r.width(), height = r.height();
    // This has to precede the range test: NaN would fail that test as well and be reported as 2006
    // instead of 2004.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
        throwRangeOrArgumentError(kInvalidParameter);
    // 3. Its edges and size must lie within the bounds a viewport may have.
    const double right = x + width, bottom = y + height;
    // Only sizes that are too large are caught here. A negative one passes and fails the edge
    // order test further down: x 10 with width -5 gives right 5, and 10 > 5 raises 2004.
    if (!inRange(x, kMinEdge, kMaxEdge) || !inRange(y, kMinEdge, kMaxEdge) || right - x > kMaxSize
        || bottom - y > kMaxSize)
        throwRangeOrArgumentError(kOutOfBounds);
    // 4. A width or height of 0 is accepted.
    for (double edge : { x, y, right, bottom })
        if (edge == kEmptyMarker)
            throwRangeOrArgumentError(kInvalidParameter);
    if (x > right || y > bottom)
        throwRangeOrArgumentError(kInvalidParameter);
    // 5. A new viewport is stored and redrawn; the same one changes nothing.
    double* v = m_entry->viewport;
    if (v[0] == x && v[1] == y && v[2] == right && v[3] == bottom)
        return;
    // Nothing is written until every check has passed, so a rejected rectangle leaves the old
    // viewport in place. A rectangle at (10, 20) sized 100 by 50 is stored as 10, 20, 110, 70.
    v[0] = x;
    v[1] = y;
    v[2] = right;
    v[3] = bottom;
    invalidate();
}

ScriptObject* StageVideoObject::getPan()
{
    return atomPointer<ScriptObject>(playerToplevelOf(this)->newPoint(m_entry->pan[0], m_entry->pan[1]));
}

void StageVideoObject::setPan(ScriptObject* point)
{
    // The entry's own array is passed, so storePoint() writes straight into the state shared with
    // the view. Each axis may run from -1 to 1.
    storePoint(m_entry->pan, point, "pan", -kPanLimit, kPanLimit);
}

ScriptObject* StageVideoObject::getZoom()
{
    // The point is built from copies of the two numbers, so changing it has no effect on the zoom
    // until it is passed to setZoom().
    return atomPointer<ScriptObject>(playerToplevelOf(this)->newPoint(m_entry->zoom[0], m_entry->zoom[1]));
}

void StageVideoObject::setZoom(ScriptObject* point)
{
    storePoint(m_entry->zoom, point, "zoom", kMinZoom, kMaxZoom);
}

void StageVideoObject::storePoint(
    double stored[2], ScriptObject* point, const char* name, double low, double high)
{
    // The null check must come before the slot access below, which reads the fields of the point.
    playerToplevelOf(this)->checkNull(point, name);
    platformlib::PointSlotsAccess<> p(point);
    const double x = p.x(), y = p.y();
    if (!std::isfinite(x) || !std::isfinite(y))
        throwRangeOrArgumentError(kInvalidParameter);
    if (!inRange(x, low, high) || !inRange(y, low, high))
        throwRangeOrArgumentError(kOutOfBounds);
    // Setting the same pair again skips the redraw; a change in either coordinate is enough to go
    // on.
    if (stored[0] == x && stored[1] == y)
        return;
    // Both coordinates are validated before either is stored. A pan of (0.5, 2) raises 2006 and
    // leaves the previous pan whole.
    stored[0] = x;
    stored[1] = y;
    invalidate();
}

int32_t StageVideoObject::getDepth()
{
    return m_entry->depth;
}

void StageVideoObject::setDepth(int32_t depth)
{
    // Depth has no range check: any 32-bit value is stored, negative ones included, and only a
    // changed value marks the view.
    if (m_entry->depth == depth)
        return;
    m_entry->depth = depth;
    invalidate();
}

void installStageVideoObjects()
{
    StageVideoScriptHooks hooks;
    // makeStageVideo is local to this source, so the view can reach it only through this hook. It
    // must be installed before the view needs script objects for its entries.
    hooks.create = makeStageVideo;
    setStageVideoScriptHooks(hooks);
}

} // namespace tvmplus
