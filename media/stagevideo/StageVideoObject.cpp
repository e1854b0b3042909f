// media/stagevideo/StageVideoObject.cpp
#include "media/stagevideo/StageVideoObject.h"

#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Point.h"
#include "gen/platform/Rectangle.h"
#include "gen/platform/StageVideoEvent.h"
#include "media/capture/CameraInstance.h"
#include "media/capture/natives/CameraObject.h"
#include "media/stream/decode/MediaDecoder.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/natives/NetStreamObject.h"
#include "net/access/SecurityContext.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/input/StageVideoHooks.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "render/gpu/device/display/StagePlane.h"
#include "render/software/surfaces/DisplayContext.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/CountedRefs.h"

#include <algorithm>
#include <cmath>

namespace tvmplus {

namespace {

// Keeps the script-visible state of each stage video and carries it to the view, the stream's
// decoder or a camera. Setters check script values, store them in the entry shared with the view
// and mark the view's stage videos for a new layout. When the view lays a video out, the stored
// viewport rectangle, pan and zoom become a crop of the decoded picture. One traced pointer and a
// camera flag describe the attached source, so the old source has to be detached before a new one
// is stored. installStageVideoObjects registers the functions through which the view and the
// streams reach these objects.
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
constexpr int32_t kPermissionErrorClass = 158; // vexa.errors.PermissionError
constexpr int32_t kPermissionRequired = 3800;
// Above this version a "renderState" event carries the codec info.
constexpr int32_t kLastVersionWithoutCodecInfo = 12;

// Indexed by colour-space code. The table must keep kNoColourSpace + 1 entries, because
// colorSpaceName reads any index up to and including 21; the null in the last place means "no
// name".
constexpr const char* kColourSpaceNames[22]
    = { "BT.601", "BT.709", "SMP240M", "USFCC", "Custom", "Unknown", "RGB", "Unknown", "Unknown", "Unknown",
          "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "BT.601 full range",
          "BT.709 full range", "SMP240M full range", "USFCC full range", "Custom full range", nullptr };
// The order must match RenderStatus, whose values are used as indexes.
constexpr const char* kRenderStatusNames[3] = { "unavailable", "software", "accelerated" };

PlayerToplevel* playerToplevelOf(ScriptObject* object)
{
    return static_cast<PlayerToplevel*>(object->toplevel());
}

// Both ends are allowed, and a NaN is out of range because it fails both comparisons.
bool inRange(double value, double low, double high)
{
    return value >= low && value <= high;
}

// Returns null when the player has no script core or stage yet, or when the StageVideo class
// cannot be found. The class comes from the stage's own toplevel.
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
    // Replaces the private entry the constructor made. Without this, the setters would write to an
    // entry the view never lays out.
    object->setEntry(entry);
    return object;
}

void layoutStageVideo(ScriptObject* object, const SRECT* clip)
{
    if (auto* video = dynamic_cast<StageVideoObject*>(object))
        video->layoutVideo(clip);
}

void sendStageVideoRenderState(
    ScriptObject* object, int32_t status, int32_t colourSpace, const char* codecInfo)
{
    if (auto* video = dynamic_cast<StageVideoObject*>(object))
        video->sendRenderStateEvent(status, colourSpace, codecInfo);
}

// The StageVideo of the stream's player that shows the stream hears of its
// decoding path.
bool stageVideoRenderState(::NetStream* stream, int32_t status, int32_t colourSpace)
{
    CorePlayer* player = stream ? stream->player() : nullptr;
    DisplayList* list = player ? player->mainDisplayList() : nullptr;
    if (!list)
        return false;
    // Only the first video showing the stream is told. The walk ends right after the dispatch, so
    // listeners that change the list cannot upset it.
    for (StageVideoEntry* e = list->view().stageVideo().head; e; e = e->next)
        if (auto* video = dynamic_cast<StageVideoObject*>(e->object);
            video && video->attachedStream() == stream) {
            video->dispatchRenderState(status, colourSpace);
            return true;
        }
    return false;
}

// A product of a picture size and a scale, truncated, kept in range.
int32_t truncated(double value)
{
    // A NaN would pass through the clamp, and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. Clamping first
    // keeps the value within what int32_t can hold.
    return int32_t(std::clamp(value, -2147483648.0, 2147483647.0));
}

} // namespace

StageVideoObject::StageVideoObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
    , m_entry(std::make_shared<StageVideoEntry>())
{
}

StageVideoObject::~StageVideoObject() = default;

// The two members traced here are bare pointers to collected objects. Another such member must be
// added here too, or its object could be collected while still in use.
bool StageVideoObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_source);
    gc->traceObjectPointer(m_colorSpaceCache);
    return false;
}

const char* StageVideoObject::colorSpaceName(int32_t index)
{
    const auto unsignedIndex = uint32_t(index);
    if (unsignedIndex > uint32_t(kNoColourSpace))
        return "Unknown";
    return kColourSpaceNames[unsignedIndex];
}

CorePlayer* StageVideoObject::player() const
{
    PlayerTvmCore* vm = const_cast<StageVideoObject*>(this)->playerCore();
    return vm ? vm->player() : nullptr;
}

void StageVideoObject::throwRangeOrArgumentError(int32_t id)
{
    PlayerToplevel* toplevel = playerToplevelOf(this);
    const SecurityContext* caller = toplevel->currentSecurityContext();
    const CorePlayer* player = playerCore() ? playerCore()->player() : nullptr;
    // The calling code's version decides, then the player's current version, and 0 if there is
    // neither. Version 12 therefore gets an ArgumentError and 13 a RangeError, while an unknown
    // version counts as old content.
    const int32_t version = caller ? caller->qmvVersion() : (player ? player->currentQMVVersion() : 0);
    if (version > kLastArgumentErrorVersion)
        toplevel->throwRangeError(id);
    toplevel->throwArgumentError(id);
}

void StageVideoObject::invalidate()
{
    // The view is found through the placeholder node. With no placeholder, or one that is on no
    // display list, the new values simply stay in the entry.
    SObject* node = m_entry ? m_entry->placeholder : nullptr;
    DisplayList* list = node ? node->displayList() : nullptr;
    if (!list)
        return;
    // The planes are laid out again only when the view's stage videos are
    // marked: a viewport, pan, zoom or depth change must reach them.
    list->view().stageVideo().dirty = true;
    list->view().setNeedsDisplay(false);
}

// Works out the crop by scaling and zooming the picture size, centring the result and moving it by
// the pan. For a 1920 x 1080 picture, scale 1, zoom 2 and pan 0, the size is 960 x 540 and the
// margins are 480 and 270, so the crop is 480 to 1440 across and 270 to 810 down.
bool StageVideoObject::cropFor(int32_t w, int32_t h, const SRECT& stageRect, const SRECT& dest, bool ownPlane,
    const double pan[2], const double zoom[2], int32_t crop[4])
{
    // The display scales what the decoder gives into dest: the decoder
    // gives as much more of the picture as the video's rectangle is larger.
    double sx = 1.0;
    double sy = 1.0;
    if (!ownPlane) {
        // Widened to 64 bits before subtracting, so that far-apart edges cannot overflow.
        const int64_t destWidth = dest.isEmpty() ? 0 : int64_t(dest.xmax) - dest.xmin;
        const int64_t destHeight = dest.isEmpty() ? 0 : int64_t(dest.ymax) - dest.ymin;
        // Leaves before the divisions below could divide by zero. The caller's crop is not touched
        // in this case.
        if (destWidth <= 0 || destHeight <= 0)
            return false;
        // A rectangle 640 wide of which 320 remain after clipping gives a scale of 2.
        sx = double(int64_t(stageRect.xmax) - stageRect.xmin) / double(destWidth);
        sy = double(int64_t(stageRect.ymax) - stageRect.ymin) / double(destHeight);
    }
    // Truncated twice, once after scaling and again after zooming. A width of 853 at scale 1 and
    // zoom 2 gives 426.
    const int32_t cw = truncated(double(truncated(sx * w)) / zoom[0]);
    const int32_t ch = truncated(double(truncated(sy * h)) / zoom[1]);
    // Pan -1 shows the left (top) edge, +1 the right (bottom) one.
    const int32_t mx = int32_t((int64_t(w) - cw) / 2);
    const int32_t my = int32_t((int64_t(h) - ch) / 2);
    // The pan is a fraction of the margin. With a margin of 480, pan 1 gives left 960, so a crop
    // 960 wide ends at 1920, the right edge; pan -1 gives left 0.
    const int32_t left = mx + truncated(pan[0] * mx);
    const int32_t top = my + truncated(pan[1] * my);
    crop[0] = left;
    crop[1] = int32_t(int64_t(left) + cw);
    crop[2] = top;
    crop[3] = int32_t(int64_t(top) + ch);
    return true;
}

void StageVideoObject::layoutOnStream(
    ::NetStream* stream, const StageVideoEntry& entry, const SRECT* clip, int32_t videoRect[4])
{
    // 1. The video's rectangle, clipped.
    const SRECT& stageRect = entry.pixelRect;
    // The clipped rectangle only feeds the scale in cropFor. A decoder on its own plane is given
    // the whole, unclipped stageRect as its destination further down.
    SRECT dest = stageRect;
    if (clip && !dest.isEmpty())
        dest = clip->isEmpty() ? SRECT {}
                               : SRECT { std::max(dest.xmin, clip->xmin), std::min(dest.xmax, clip->xmax),
                                     std::max(dest.ymin, clip->ymin), std::min(dest.ymax, clip->ymax) };
    // 2. Only a hardware decoder is handed a crop.
    MediaDecoder* decoder = stream ? stream->hardwareDecoder() : nullptr;
    // videoRect keeps the crop of the last layout here, as it does when cropFor fails.
    if (!decoder)
        return;
    // 3. to 5. The crop of the decoded picture.
    const bool ownPlane = decoder->presentationMode() == MediaDecoder::kPresentsOnOwnPlane;
    int32_t crop[4];
    if (!cropFor(stream->codecs().videoWidth, stream->codecs().videoHeight, stageRect, dest, ownPlane,
            entry.pan, entry.zoom, crop))
        return;
    // 6. A decoder on its own plane is told where and what, when either
    // changed.
    if (ownPlane) {
        const int32_t width = stageRect.isEmpty() ? 0 : int32_t(int64_t(stageRect.xmax) - stageRect.xmin);
        const int32_t height = stageRect.isEmpty() ? 0 : int32_t(int64_t(stageRect.ymax) - stageRect.ymin);
        const int32_t destination[4] = { stageRect.isEmpty() ? 0 : stageRect.xmin,
            stageRect.isEmpty() ? 0 : stageRect.ymin, width, height };
        // videoRect must still hold the previous crop at this point, so it is overwritten only at
        // the end. The previous destination is remembered by the stream, not by this object.
        if (!std::equal(crop, crop + 4, videoRect)
            || !std::equal(destination, destination + 4, stream->displayRect())) {
            // The crop is ordered left, right, top, bottom, but the decoder is given left, top,
            // width, height: 480, 1440, 270, 810 becomes 480, 270, 960, 540.
            const int32_t shown[4] = { crop[0], crop[2], crop[1] - crop[0], crop[3] - crop[2] };
            decoder->setDisplayRect(destination, shown);
            // Remembered so that the next frame with the same crop and destination does not call
            // the decoder again.
            stream->setDisplayRect(destination);
        }
    }
    // 7. What was laid out.
    std::copy(crop, crop + 4, videoRect);
}

// A camera or any other source without a native stream gives a null stream, for which nothing is
// laid out.
void StageVideoObject::layoutVideo(const SRECT* clip)
{
    if (m_entry)
        layoutOnStream(attachedStream(), *m_entry, clip, m_videoRect);
}

ScriptObject* StageVideoObject::getViewPort()
{
    // The entry stores edges (left, top, right, bottom), not a position and a size.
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
    // This has to come before the bounds checks: a NaN width makes every later comparison false
    // and would end up stored.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
        throwRangeOrArgumentError(kInvalidParameter);
    // 3. Its edges and size must lie within the bounds a viewport may have.
    const double right = x + width, bottom = y + height;
    if (!inRange(x, kMinEdge, kMaxEdge) || !inRange(y, kMinEdge, kMaxEdge) || right - x > kMaxSize
        || bottom - y > kMaxSize)
        throwRangeOrArgumentError(kOutOfBounds);
    // 4. A width or height of 0 is accepted.
    for (double edge : { x, y, right, bottom })
        if (edge == kEmptyMarker)
            throwRangeOrArgumentError(kInvalidParameter);
    // Catches negative sizes, which the bounds check lets through because it limits the size only
    // from above. An x of 100 with width -10 gives right 90 and raises 2004.
    if (x > right || y > bottom)
        throwRangeOrArgumentError(kInvalidParameter);
    // 5. A new viewport is stored and redrawn; the same one changes nothing.
    double* v = m_entry->viewport;
    if (v[0] == x && v[1] == y && v[2] == right && v[3] == bottom)
        return;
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
    storePoint(m_entry->pan, point, "pan", -kPanLimit, kPanLimit);
}

ScriptObject* StageVideoObject::getZoom()
{
    return atomPointer<ScriptObject>(playerToplevelOf(this)->newPoint(m_entry->zoom[0], m_entry->zoom[1]));
}

void StageVideoObject::setZoom(ScriptObject* point)
{
    // The lower limit of 1 also keeps zeros out of the stored zoom, by which cropFor divides.
    storePoint(m_entry->zoom, point, "zoom", kMinZoom, kMaxZoom);
}

// Shared by pan and zoom. Both coordinates pass every check before either is written, so a
// rejected point leaves the old pair whole.
void StageVideoObject::storePoint(
    double stored[2], ScriptObject* point, const char* name, double low, double high)
{
    playerToplevelOf(this)->checkNull(point, name);
    platformlib::PointSlotsAccess<> p(point);
    const double x = p.x(), y = p.y();
    // Tested apart from the range so that NaN and infinity raise 2004; inRange would reject them
    // as well, but with 2006.
    if (!std::isfinite(x) || !std::isfinite(y))
        throwRangeOrArgumentError(kInvalidParameter);
    if (!inRange(x, low, high) || !inRange(y, low, high))
        throwRangeOrArgumentError(kOutOfBounds);
    // Setting the same pair again costs no new layout or redraw.
    if (stored[0] == x && stored[1] == y)
        return;
    stored[0] = x;
    stored[1] = y;
    invalidate();
}

int32_t StageVideoObject::getDepth()
{
    return m_entry->depth;
}

// Any integer is accepted, negative ones included; there is no range check as for pan and zoom.
void StageVideoObject::setDepth(int32_t depth)
{
    if (m_entry->depth == depth)
        return;
    m_entry->depth = depth;
    invalidate();
}

::NetStream* StageVideoObject::attachedStream() const
{
    if (!m_source || m_sourceIsCamera)
        return nullptr;
    // The source may be any script object, so its type is checked here. A NetStreamObject can
    // still have no native stream, and callers must expect null.
    auto* stream = dynamic_cast<NetStreamObject*>(m_source);
    return stream ? stream->stream() : nullptr;
}

namespace {

// The placeholder node is the camera's display itself when it has no
// display object (the view places it without one).
SObject* placeholderNode(const void* display)
{
    return static_cast<SObject*>(const_cast<void*>(display));
}

} // namespace

// Must run while the placeholder is still in the entry, because the camera is told to let go of
// exactly that display.
void StageVideoObject::detachSource()
{
    // The camera shown until now stops drawing into the placeholder.
    if (m_sourceIsCamera && m_source && m_entry && m_entry->placeholder)
        if (CameraInstance* instance = static_cast<CameraObject*>(m_source)->findInstance()) {
            // Makes the same choice as attachCamera: the display object if the placeholder has
            // one, otherwise the node itself. The two must stay in step, or the camera would be
            // asked to release a display it was not given.
            if (auto* shown = dynamic_cast<DisplayObjectObject*>(m_entry->placeholder->scriptObject()))
                instance->detachDisplay(shown);
            else
                instance->detachDisplay(static_cast<const void*>(m_entry->placeholder));
        }
    // Goes through the write barrier, like every later change of this field, so that the collector
    // learns of the new value.
    gc()->writeBarrier(this, &m_source, nullptr);
    m_sourceIsCamera = false;
}

void StageVideoObject::attachNetStream(Atom stream)
{
    // Null, undefined and plain values such as numbers all become a null object, which detaches
    // the current source.
    ScriptObject* object = atomIsObject(stream) ? atomPointer<ScriptObject>(stream) : nullptr;
    // 1. and 2. With a placeholder the source changes only when it is
    // another one: the same stream twice attaches once.
    if (m_entry && m_entry->placeholder && object == m_source && !m_sourceIsCamera)
        return;
    // If a camera was attached, this is what stops it drawing before the stream takes its place.
    detachSource();
    // 3. Kept whatever it is; only a NetStream with a native stream plays
    // here (StageVideoPlayback finds it through attachedStream).
    gc()->writeBarrier(this, &m_source, object);
    m_sourceIsCamera = false;
}

void StageVideoObject::attachCamera(CameraObject* camera)
{
    // 1. The permission is checked before anything changes.
    CorePlayer* owner = player();
    const int version = owner ? owner->currentQMVVersion() : 0;
    // Applies to a null camera too, so detaching by this route also needs the permission. When it
    // throws, the current source stays attached.
    if (PermissionManager::getInstance().status(PermissionManager::Camera, version)
        != PermissionManager::kGranted)
        playerToplevelOf(this)->throwPlatformError(
            kPermissionErrorClass, kPermissionRequired, core()->newStringUTF8OrEmpty("Camera"));
    // 2. The source changes.
    detachSource();
    gc()->writeBarrier(this, &m_source, static_cast<ScriptObject*>(camera));
    m_sourceIsCamera = camera != nullptr;
    // 3. A running camera draws into the placeholder; one that is not
    // running attaches nothing.
    if (camera && m_entry && m_entry->placeholder)
        if (CameraInstance* instance = camera->findInstance()) {
            // Whichever form is registered here is the one detachSource later has to hand back.
            if (auto* shown = dynamic_cast<DisplayObjectObject*>(m_entry->placeholder->scriptObject()))
                instance->attachDisplay(shown);
            else
                instance->attachDisplay(m_entry->placeholder, &placeholderNode);
        }
}

int32_t StageVideoObject::getVideoWidth()
{
    // 1. Without a placeholder there is no video.
    if (!m_entry || !m_entry->placeholder)
        return 0;
    // 2. A stream's decoded size.
    if (::NetStream* stream = attachedStream()) {
        // A width of 0 counts as not yet known. The decoder is asked for and its result dropped;
        // the width is then read again in case the call has made it available.
        if (stream->videoWidth() == 0)
            stream->currentVideoDecoder();
        if (stream->videoWidth() != 0)
            return stream->videoWidth();
    }
    // 4. The plane's size.
    if (auto* shown = dynamic_cast<StagePlane*>(m_entry->plane))
        return shown->getContentWidth();
    return 0;
}

// Follows the same steps as getVideoWidth, but tests the height on its own.
int32_t StageVideoObject::getVideoHeight()
{
    if (!m_entry || !m_entry->placeholder)
        return 0;
    if (::NetStream* stream = attachedStream()) {
        if (stream->videoHeight() == 0)
            stream->currentVideoDecoder();
        if (stream->videoHeight() != 0)
            return stream->videoHeight();
    }
    // Reached with no stream, or with one whose height is still 0. A plane of another type than
    // StagePlane gives 0.
    if (auto* shown = dynamic_cast<StagePlane*>(m_entry->plane))
        return shown->getContentHeight();
    return 0;
}

ScriptObject* StageVideoObject::getColorSpaces()
{
    PlayerToplevel* toplevel = playerToplevelOf(this);
    // 1. One Vector for every read.
    if (!m_colorSpaceCache) {
        auto* vectors = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
        storeCountedField(gc(), this, &m_colorSpaceCache,
            vectors->newTypedVector(toplevel->builtinClass(builtinlib::classes::String), 0));
    }
    auto* cache = static_cast<ObjectVectorObject*>(m_colorSpaceCache);
    // The same Vector is emptied and refilled, so one that script code kept from an earlier read
    // changes with the next read.
    cache->setLength(0);
    // 2. From the plane, else from the view's display context.
    SObject* node = m_entry ? m_entry->placeholder : nullptr;
    DisplayList* list = node ? node->displayList() : nullptr;
    auto* shown = m_entry ? dynamic_cast<StagePlane*>(m_entry->plane) : nullptr;
    DisplayContext* context = list ? list->view().displayContext() : nullptr;
    // Off the display list, or with neither a StagePlane nor a display context to ask, the result
    // is an empty Vector rather than null.
    if (!list || (!shown && !context))
        return cache;
    // 3. The named ones, in the enumeration's order.
    for (uint32_t i = 0;; ++i) {
        // The loop has no bound of its own; it ends when the plane or context reports that index i
        // is not listed.
        int32_t code = 0;
        const bool listed = shown ? shown->getSupportedColourSpace(i, code)
                                  : context->getSupportedColourSpace(int32_t(i), &code);
        if (!listed)
            break;
        // Code 21 has no name and is left out without ending the loop. Codes above it are added as
        // "Unknown", and repeated names are not filtered.
        if (const char* name = colorSpaceName(code)) {
            const Atom text = core()->internStringLatin1(name)->toAtom();
            cache->push(&text, 1);
        }
    }
    return cache;
}

IVideoPlane* StageVideoObject::plane() const
{
    return m_entry ? m_entry->plane : nullptr;
}

bool StageVideoObject::videoShown() const
{
    return m_entry && m_entry->shown;
}

// The entry holds the plane as a bare pointer, so whoever destroys a plane has to clear it here
// first; the size and colour-space getters would otherwise use a dead object.
void StageVideoObject::setPlane(IVideoPlane* plane)
{
    if (!m_entry)
        return;
    m_entry->plane = plane;
    // Setting a plane does not yet mark the video as shown; that waits for setVideoShown.
    if (plane)
        return;
    // Redraws only if video was showing, so that the view stops leaving the viewport transparent.
    if (m_entry->shown) {
        m_entry->shown = false;
        invalidate();
    }
    SObject* node = m_entry->placeholder;
    DisplayList* list = node ? node->displayList() : nullptr;
    // Tells the view last, when the entry already has no plane and is no longer marked as shown.
    if (list)
        list->view().detachStageVideo(m_entry.get());
}

void StageVideoObject::setVideoShown(bool shown)
{
    if (!m_entry || m_entry->shown == shown)
        return;
    m_entry->shown = shown;
    invalidate();
}

void StageVideoObject::dispatchRenderState(int32_t status, int32_t colourSpace)
{
    // Must outlive the call at the end, which is given a pointer into this string.
    std::string codec;
    bool haveCodec = false;
    CorePlayer* owner = player();
    if (owner && owner->isRootURLOnVendorDomain())
        if (::NetStream* stream = attachedStream())
            if (MediaDecoder* decoder = stream->currentVideoDecoder())
                haveCodec = decoder->getCodecName(codec) && !codec.empty();
    sendRenderStateEvent(status, colourSpace, haveCodec ? codec.c_str() : nullptr);
}

void StageVideoObject::sendRenderStateEvent(int32_t status, int32_t colourSpace, const char* codecInfo)
{
    String* type = core()->internStringLatin1("renderState");
    // Checked first, so that no event object is built when nobody listens.
    if (!hasListeners(type, false))
        return;
    PlayerToplevel* toplevel = playerToplevelOf(this);
    // A status outside 0 to 2 is reported as "unavailable" instead of reading past the table.
    const char* statusText = status >= 0 && status <= 2 ? kRenderStatusNames[status] : kRenderStatusNames[0];
    const char* spaceText = colorSpaceName(colourSpace);
    ClassClosure* eventClass = toplevel->platformClass(platformlib::classes::StageVideoEvent);
    // The class itself takes the first place and is not counted, which is why construct is given 5
    // for an array of 6. A colour space of 21 has no name and is sent as "Unknown", although
    // getColorSpaces leaves it out.
    Atom argv[6] = { eventClass->toAtom(), type->toAtom(), kFalseAtom, kFalseAtom,
        core()->internStringLatin1(statusText)->toAtom(),
        core()->internStringLatin1(spaceText ? spaceText : "Unknown")->toAtom() };
    auto* event = atomPointer<EventObject>(eventClass->construct(5, argv));
    CorePlayer* owner = player();
    // The version of the root movie decides here, not that of the calling code: 12 gets no codec
    // info, 13 does.
    if (codecInfo && owner && owner->rootMovieVersion() > kLastVersionWithoutCodecInfo)
        platformlib::StageVideoEventSlotsAccess<>(event).setM_codecInfo(
            core()->newStringUTF8OrEmpty(codecInfo));
    dispatchEventFunction(event);
}

void StageVideoObject::reset()
{
    // Sent first, while the stream is still attached, because dispatchRenderState reads the codec
    // name from that stream's decoder.
    dispatchRenderState(kUnavailable, kUnknownColourSpace);
    // The source goes before the plane, so a camera is released before the view is told to detach
    // this video.
    detachSource();
    setPlane(nullptr);
}

void installStageVideoObjects()
{
    // The view holds these objects as plain ScriptObject pointers, so the layout and render-state
    // hooks cast back and ignore an object of any other type.
    StageVideoScriptHooks hooks;
    hooks.create = makeStageVideo;
    hooks.layoutVideo = layoutStageVideo;
    hooks.renderState = sendStageVideoRenderState;
    setStageVideoScriptHooks(hooks);
    ::NetStream::setStageVideoRenderState(stageVideoRenderState);
}

} // namespace tvmplus
