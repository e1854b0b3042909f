// media/capture/CameraInstance.cpp
#include "media/capture/CameraInstance.h"

#include <algorithm>
#include <cmath>

#include "media/capture/CameraFrameSource.h"
#include "media/capture/CoreCamera.h"
#include "media/capture/LegacyCaptureNatives.h"
#include "media/stream/netstream/NetStream.h"
#include "media/video/frames/VideoDecoders.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"

namespace {

// The pixel format of the 32-bit bitmaps a Video shows the camera in.
constexpr int32_t kBitmap32 = 5;

// The node lookup for the typed attachDisplay overload. The cast is unchecked, so it may be paired
// only with pointers attached as DisplayObjectObject.
SObject* nodeOfDisplayObject(const void* video)
{
    return static_cast<const tvmplus::DisplayObjectObject*>(video)->node();
}

} // namespace

// Slot 0 of m_refs is the script Camera and the displays start at slot 1; m_sinks and m_nodeOf run
// parallel to it, with slot 0 unused. The root base starts with no memory because m_refs is
// constructed after it, and refsChanged supplies the array at the end.
CameraInstance::CameraInstance(CorePlayer* player, CoreCamera* device, bool isDefault, const void* domain)
    : VHgc::GCRoot(player->gc(), nullptr, 0)
    , m_player(player)
    , m_device(device)
    , m_legacyRoot(player->gc(), &m_legacyCamera, sizeof(m_legacyCamera))
    , m_isDefault(isDefault)
    , m_domain(domain)
    , m_refs(1, nullptr)
    , m_sinks(1, nullptr)
    , m_nodeOf(1, nullptr)
{
    permissionType = PermissionManager::Camera;
    m_legacyCamera = legacycapture::makeCameraObject(player, this);
    // A new source holds no reference; this one is the instance's.
    m_frameSource = new CameraFrameSource(player);
    m_frameSource->addRef();
    refsChanged();
}

CameraInstance::~CameraInstance()
{
    // Done first, so that a pending request cannot answer to an instance that is going away.
    PermissionManager::getInstance().cancel(this);
    // No displays left: the update lets the device go. The script Camera
    // hears nothing more: the player is tearing down or resetting.
    m_refs.assign(1, nullptr);
    m_sinks.assign(1, nullptr);
    m_nodeOf.assign(1, nullptr);
    refsChanged();
    for (Subscriber& subscriber : m_subscribers) {
        subscriber.stream->publishSourceGone(this);
        if (subscriber.encoder)
            subscriber.encoder->release();
    }
    m_subscribers.clear();
    // With displays and subscribers gone, this takes the unwanted path in processFrame and
    // releases the device. It runs before the legacy camera is released because updateActivity may
    // still use that object.
    update();
    if (m_frameSource)
        m_frameSource->release();
    if (m_localEncoder)
        m_localEncoder->release();
    legacycapture::releaseCaptureObject(m_legacyCamera);
    m_legacyCamera = nullptr;
    m_refs.clear();
    m_sinks.clear();
    m_nodeOf.clear();
    // The vector's storage is freed after this body while the root base still exists, so the root
    // must stop pointing at it first.
    setMemory(nullptr, 0);
}

// Needed after every insert or erase, since either changes the size and an insert can move the
// storage. Overwriting slot 0 in place needs no call.
void CameraInstance::refsChanged()
{
    setMemory(m_refs.data(), m_refs.size() * sizeof(VHgc::GCWeakRef*));
}

// Stretches the change, 100 minus stillness, so that 60 or more counts as full activity: stillness
// 70 gives 30 * 100 / 60 = 50, and stillness 40 or less gives 100. Stillness above 100 is clamped
// to 0.
int32_t CameraInstance::activityFromStillness(int32_t stillness)
{
    const int32_t d = 100 - stillness;
    const int32_t level = std::min(100, d * 100 / 60);
    return level < 0 ? 0 : level;
}

void CameraInstance::attachDisplay(tvmplus::DisplayObjectObject* video)
{
    attachDisplay(video, &nodeOfDisplayObject);
}

// A display already attached, even as a picture sink, keeps its entry unchanged. The three arrays
// are inserted into at the same index, so their slots stay matched and slot 0 remains the script
// Camera.
void CameraInstance::attachDisplay(void* display, DisplayNodeOf nodeOf)
{
    if (!display || !nodeOf)
        return;
    for (size_t i = 1; i < m_refs.size(); ++i)
        if (m_refs[i] && m_refs[i]->peek() == display)
            return;
    // Newest first, as the drawing walks them.
    m_refs.insert(m_refs.begin() + 1, VHgc::GC::getWeakRef(display));
    m_sinks.insert(m_sinks.begin() + 1, nullptr);
    m_nodeOf.insert(m_nodeOf.begin() + 1, nodeOf);
    refsChanged();
}

// Unlike attachDisplay, this converts an existing entry. An entry has either a sink or a node
// lookup, not both, and drawToDisplays and the two detach methods tell the kinds apart by the
// sink.
void CameraInstance::attachPictureSink(tvmplus::ScriptObject* display, PictureSink sink)
{
    for (size_t i = 1; i < m_refs.size(); ++i)
        if (m_refs[i] && m_refs[i]->peek() == display) {
            m_sinks[i] = sink;
            m_nodeOf[i] = nullptr;
            return;
        }
    m_refs.insert(m_refs.begin() + 1, VHgc::GC::getWeakRef(display));
    m_sinks.insert(m_sinks.begin() + 1, sink);
    m_nodeOf.insert(m_nodeOf.begin() + 1, nullptr);
    refsChanged();
}

void CameraInstance::detachPictureSink(const tvmplus::ScriptObject* display)
{
    for (size_t i = 1; i < m_refs.size(); ++i)
        if (m_sinks[i] && m_refs[i] && m_refs[i]->peek() == display) {
            m_refs.erase(m_refs.begin() + ptrdiff_t(i));
            m_sinks.erase(m_sinks.begin() + ptrdiff_t(i));
            m_nodeOf.erase(m_nodeOf.begin() + ptrdiff_t(i));
            refsChanged();
            break;
        }
    // If that was the last user, this lets the device go at once; otherwise it may also take and
    // draw a new frame for those that remain.
    update();
}

void CameraInstance::detachDisplay(tvmplus::DisplayObjectObject* video)
{
    detachDisplay(static_cast<const void*>(video));
}

// Skips sink entries, which detachPictureSink removes. The node is cleaned up before the erase
// because its lookup function is stored in the same slot.
void CameraInstance::detachDisplay(const void* display)
{
    for (size_t i = 1; i < m_refs.size(); ++i)
        if (!m_sinks[i] && m_refs[i] && m_refs[i]->peek() == display) {
            if (SObject* node = m_nodeOf[i] ? m_nodeOf[i](display) : nullptr) {
                // A StageVideo showing the node on the source's plane
                // stops showing it.
                if (m_frameSource && VideoFrameSource::findStageVideo(node))
                    m_frameSource->detachPlanes(node);
                if (SBitmapCore* core = node->videoCoreIfAny())
                    core->releasePixels(true);
                node->invalidate();
            }
            m_refs.erase(m_refs.begin() + ptrdiff_t(i));
            m_sinks.erase(m_sinks.begin() + ptrdiff_t(i));
            m_nodeOf.erase(m_nodeOf.begin() + ptrdiff_t(i));
            refsChanged();
            break;
        }
    update();
}

// Counts picture sinks as well as nodes. A collected display stops counting although its slot
// remains, so a Video that was never detached does not keep the device in use.
int32_t CameraInstance::displayCount() const
{
    int32_t count = 0;
    for (size_t i = 1; i < m_refs.size(); ++i)
        if (m_refs[i] && m_refs[i]->get())
            ++count;
    return count;
}

// Adding a stream twice has no effect, so it is not sent each frame twice. The encoder stays null
// until the stream can first take a frame, and the device is picked up by the next update.
void CameraInstance::addSubscriber(NetStream* stream)
{
    for (const Subscriber& subscriber : m_subscribers)
        if (subscriber.stream == stream)
            return;
    m_subscribers.push_back({ stream, nullptr });
}

void CameraInstance::removeSubscriber(NetStream* stream)
{
    for (auto it = m_subscribers.begin(); it != m_subscribers.end(); ++it)
        if (it->stream == stream) {
            if (it->encoder)
                it->encoder->release();
            m_subscribers.erase(it);
            break;
        }
    update();
}

// Uses the same three conditions as encodeForStreams, so true means that at least one stream would
// be given this frame.
bool CameraInstance::subscriberReady() const
{
    for (const Subscriber& subscriber : m_subscribers)
        if (subscriber.stream->isPublishing() && subscriber.stream->canSendNow()
            && subscriber.stream->streamId() != 0)
            return true;
    return false;
}

// Needs m_frameRecord with its pixels already set. Returns the first stillness other than -1, or
// -1 if no stream's encoder gave one: results of -1, 70 and 20 return 70.
int32_t CameraInstance::encodeForStreams()
{
    int32_t stillness = -1;
    for (Subscriber& subscriber : m_subscribers) {
        NetStream* stream = subscriber.stream;
        if (!stream->isPublishing())
            continue;
        if (!stream->canSendNow()) {
            stream->countDroppedVideoFrame();
            continue;
        }
        if (stream->streamId() == 0)
            continue;
        // A fresh encoder for each stream: its first picture is a key one.
        if (!subscriber.encoder)
            subscriber.encoder = new SorensonVideoEncoder();
        int32_t still = -1;
        std::unique_ptr<MediaMessageBuffer> message = subscriber.encoder->encodeFrame(*m_frameRecord, &still);
        if (stillness == -1)
            stillness = still;
        if (message)
            stream->publishVideo(message->payload(), message->dataSize());
    }
    return stillness;
}

void CameraInstance::setScriptCamera(tvmplus::EventDispatcherObject* camera)
{
    m_refs[0] = camera ? VHgc::GC::getWeakRef(camera) : nullptr;
}

// The reference is weak, so this can turn null between two calls once script drops the Camera;
// callers test the result each time.
tvmplus::EventDispatcherObject* CameraInstance::scriptCamera() const
{
    return m_refs[0] ? m_refs[0]->getAs<tvmplus::EventDispatcherObject>() : nullptr;
}

// Rounds down to a tenth: 14.97 becomes 149.7, then 149, and is returned as 14.9.
double CameraInstance::currentFps() const
{
    double frames = 0, data = 0;
    m_delivered.rates(&frames, &data);
    return std::floor(frames * 10) / 10;
}

// Activity measured from a frame is reported here, after processFrame has returned and its device
// lock is released. When no frame was measured, known stays false and the activity state is left
// alone.
bool CameraInstance::update()
{
    bool known = false;
    bool active = false;
    const bool drawn = processFrame(&known, &active);
    if (known)
        updateActivity(active);
    return drawn;
}

// A motion level of 100 switches detection off, whoever listens. Otherwise a legacy callback or a
// script listener is enough to have frames encoded merely for their stillness.
bool CameraInstance::activityWanted() const
{
    if (m_device->motionLevel() == 100)
        return false;
    if (legacycapture::hasOnActivity(m_legacyCamera))
        return true;
    tvmplus::EventDispatcherObject* camera = scriptCamera();
    return camera && camera->hasEventListener(camera->core()->newStringLatin1("activity"));
}

// Called for each wanted frame, but only the first call adds a use. m_frameRecord exists exactly
// while m_usingDevice is true and copies the size at that moment, which is why a mode change has
// to release the device first.
void CameraInstance::useDevice()
{
    if (m_usingDevice) {
        m_device->addUse(0);
        return;
    }
    m_usingDevice = true;
    m_device->addUse(1);
    m_delivered.clear();
    m_frameRecord = std::make_unique<VideoFrameRecord>();
    m_frameRecord->settings = &m_device->encoderSettings();
    m_frameRecord->width = m_device->width();
    m_frameRecord->height = m_device->height();
    m_frameRecord->frameRate = float(m_device->targetFps());
    m_frameRecord->bottomUp = true;
}

void CameraInstance::releaseDevice()
{
    if (!m_usingDevice)
        return;
    m_usingDevice = false;
    m_device->addUse(-1);
    m_frameRecord.reset();
    m_activityLevel = -1;
    // With the time at 0, the timeout in updateActivity is measured from the clock's start instead
    // of the last active frame, so it has normally run out and the active state ends now.
    m_activityChangedAt = 0;
    // An active state ends with its event.
    updateActivity(false);
}

// Decides whether the device is needed, takes at most one new frame, encodes it if someone needs
// that, and draws it. Returns whether displays were served. The activity outputs are set only when
// a frame was encoded and the motion level is not 100.
bool CameraInstance::processFrame(bool* activityKnown, bool* active)
{
    *activityKnown = false;
    *active = false;
    // Wanted while something shows or publishes the picture.
    const bool wanted = displayCount() > 0 || !m_subscribers.empty();
    if (PlatformCamera* platform = m_device->platform())
        platform->yield();
    std::lock_guard guard(m_device->lock());
    // A new mode: the device restarts with buffers of the new size.
    if (m_modeSerialSeen != m_device->modeSerial()) {
        releaseDevice();
        // Remembered after the release, so useDevice below builds a new frame record from the
        // changed size, once per mode change.
        m_modeSerialSeen = m_device->modeSerial();
    }
    // Nothing wants the picture: the device is let go.
    if (!wanted) {
        releaseDevice();
        return false;
    }
    // This instance holds the device while it takes frames.
    useDevice();
    PlatformCamera* platform = m_device->platform();
    if (!platform)
        return false;
    // A newer frame into the back buffer, which then becomes the front.
    const int32_t back = 1 - m_device->front();
    const CoreCamera::Ticket write = m_device->lockBuffer(true, back);
    // Updates can come more often than pictures: at 60 updates and 15 frames a second, three of
    // four end here because the time is not newer than the last one taken.
    const int64_t newest = m_device->lastFrameTime();
    if (!write.acquired || newest <= m_lastFrameTaken || !m_device->buffer(back)) {
        m_device->unlockBuffer(write);
        return false;
    }
    m_lastFrameTaken = newest;
    platform->copyFrame(m_device->buffer(back));
    // Flipped while the write ticket is still held, so the index changes only once the copy is
    // complete.
    m_device->flipFront();
    m_device->unlockBuffer(write);
    // Everything below reads the front buffer under its read guard.
    const CoreCamera::Ticket read = m_device->lockBuffer(false, m_device->front());
    if (!read.acquired)
        return false;
    const uint8_t* front = m_device->buffer(read.index);
    // The frame is encoded when a display loops it back or a stream can take it, or for activity.
    const bool video = (displayCount() > 0 && m_device->loopback()) || subscriberReady();
    const bool activity = activityWanted();
    // Must come before encoding: it may drop the local encoder and replace the frame source, and
    // the encoded picture below is kept for drawing only if m_loopbackApplied is set.
    applyLoopback();
    std::unique_ptr<MediaMessageBuffer> loopbackFrame;
    bool skipDrawing = false;
    if (!video && !activity) {
        // A stream that could not take this frame counts it dropped.
        for (const Subscriber& subscriber : m_subscribers)
            if (subscriber.stream->isPublishing() && !subscriber.stream->canSendNow()
                && subscriber.stream->streamId() != 0)
                subscriber.stream->countDroppedVideoFrame();
    } else {
        // Each publishing stream's own encoding; its stillness serves
        // the activity.
        m_frameRecord->pixels = front;
        m_frameRecord->bytesPerPixel = m_device->bytesPerPixel();
        int32_t stillness = encodeForStreams();
        // The local encoder gives the loopback picture, and the
        // stillness when no stream gave one.
        int32_t localStillness = -1;
        std::unique_ptr<MediaMessageBuffer> local;
        if (m_frameSource || stillness == -1) {
            if (!m_localEncoder)
                m_localEncoder = new SorensonVideoEncoder();
            local = m_localEncoder->encodeFrame(*m_frameRecord, &localStillness);
        }
        if (stillness == -1)
            stillness = localStillness;
        m_lastStillness = stillness;
        if (m_loopbackApplied)
            loopbackFrame = std::move(local);
        // With loopback on but no encoded picture, the displays keep the previous one. The result
        // is still true, but the frame is not counted as delivered and no videoFrame event is
        // sent.
        if (m_loopbackApplied && !loopbackFrame)
            skipDrawing = true;
        // The activity level from the stillness, measured against the motion level.
        m_activityLevel = activityFromStillness(stillness);
        // Reaching the motion level is enough: at level 50, stillness 70 gives exactly 50 and is
        // active, while 71 gives 29 * 100 / 60 = 48 and is not.
        if (m_device->motionLevel() != 100) {
            *activityKnown = true;
            *active = m_activityLevel >= m_device->motionLevel();
        }
    }
    bool drawn = false;
    if (skipDrawing) {
        drawn = true;
    } else {
        // The frame counts as delivered and goes to every display.
        const uint64_t size = loopbackFrame ? loopbackFrame->dataSize() : 1;
        m_delivered.record(size, m_device->targetFps());
        drawn = drawToDisplays(loopbackFrame.get(), front);
        if (drawn) {
            if (tvmplus::EventDispatcherObject* camera = scriptCamera())
                camera->dispatchEventOfType(camera->core()->newStringLatin1("videoFrame"), false, false);
        }
    }
    m_device->unlockBuffer(read);
    return drawn;
}

// Turns on at once but off only after motionTimeout has passed since the last active frame. With a
// timeout of 2000 and activity last seen at 10000, a quiet frame at 11500 changes nothing and one
// at 12000 ends it. Only a change of state is reported, to the legacy callback or the script
// Camera, never both.
void CameraInstance::updateActivity(bool active)
{
    const int32_t now = m_player->clock();
    const bool was = m_active;
    if (active) {
        m_active = true;
        m_activityChangedAt = now;
    } else if (m_active && now - m_activityChangedAt >= m_device->motionTimeout()) {
        m_active = false;
    }
    if (was == m_active)
        return;
    if (legacycapture::isLegacyContent(m_player)) {
        legacycapture::callOnActivity(m_player, m_legacyCamera, m_active);
        return;
    }
    if (tvmplus::EventDispatcherObject* camera = scriptCamera())
        camera->dispatchActivityEvent(camera->core()->newStringLatin1("activity"), false, false, m_active);
}

void CameraInstance::applyLoopback()
{
    const bool loopback = m_device->loopback();
    if (loopback == m_loopbackApplied)
        return;
    const int32_t wanted = loopback ? m_device->codecId() : m_device->rawSourceKind();
    // The source is replaced only if its codec differs from the one wanted. A new source starts
    // without a reference, so the instance takes its own after releasing the old one.
    if (!m_frameSource || m_frameSource->codecId(0) != wanted) {
        if (m_frameSource)
            m_frameSource->release();
        if (loopback)
            m_frameSource = new SorensonVideoDecoder(m_player);
        else
            m_frameSource = new CameraFrameSource(m_player);
        m_frameSource->addRef();
    }
    // A fresh encoder starts the new picture sequence with a key picture.
    if (m_localEncoder) {
        m_localEncoder->release();
        m_localEncoder = nullptr;
    }
    m_loopbackApplied = loopback;
}

// Returns true if at least one display got the picture. Sinks receive raw pixels even when
// loopback is on; nodes get either the decoded picture or the raw one. A failed decode ends the
// walk with the result so far.
bool CameraInstance::drawToDisplays(const MediaMessageBuffer* loopback, const uint8_t* front)
{
    // The decoder reads the loopback picture as a video message.
    VideoMessage decoded;
    if (loopback) {
        decoded.type = loopback->type();
        decoded.timestamp = loopback->timestamp();
        decoded.payload.assign(loopback->payload(), loopback->payload() + loopback->dataSize());
    }
    PlatformCamera* platform = m_device->platform();
    bool drawn = false;
    for (size_t i = 1; i < m_refs.size(); ++i) {
        if (m_sinks[i]) {
            // The raw picture: a sink has no node for the loopback's decoder.
            void* display = m_refs[i] ? m_refs[i]->get() : nullptr;
            const int32_t w = m_device->width(), h = m_device->height();
            if (!display || w <= 0 || h <= 0)
                continue;
            // One scratch picture serves all sinks, so its pixels hold only during the call. Rows
            // are packed at four bytes a pixel: a width of 320 gives 1280 bytes a row.
            m_sinkPicture.resize(size_t(w) * size_t(h));
            platform->drawFrame(front, m_sinkPicture.data(), w, h, w * 4);
            m_sinks[i](display, reinterpret_cast<const uint8_t*>(m_sinkPicture.data()), w * 4, w, h, 5);
            drawn = true;
            continue;
        }
        void* display = m_refs[i] ? m_refs[i]->get() : nullptr;
        SObject* node = display && m_nodeOf[i] ? m_nodeOf[i](display) : nullptr;
        // A display without a node, or whose node is not a video character, is passed over and
        // does not count as drawn.
        if (!node || !node->character() || node->character()->kind != CharacterDefinition::kVideo)
            continue;
        if (loopback) {
            // The decoder sets up the node's targets for the picture.
            if (!m_frameSource->decodeMessage(node, decoded, false, false))
                return drawn;
        } else {
            m_frameSource->prepareTarget(
                node, m_device->width(), m_device->height(), false, false, kBitmap32);
            // Read after prepareTarget, which sets up the bitmap. The platform is given the
            // bitmap's own width, height and row length, not the camera's.
            SBitmapCore* core = node->videoCoreIfAny();
            if (!core)
                continue;
            core->lockBits(true);
            if (uint8_t* pixels = core->getPixelBuffer())
                platform->drawFrame(front, reinterpret_cast<uint32_t*>(pixels), core->getWidth(),
                    core->getHeight(), core->rowBytes());
            core->unlockBits();
        }
        node->invalidate(1);
        drawn = true;
    }
    return drawn;
}

// The answer arrives in permissionAnswered; the destructor cancels a request still open.
void CameraInstance::requestPermission()
{
    PermissionManager::getInstance().request(PermissionManager::Camera, this, m_player->currentQMVVersion());
}

void CameraInstance::permissionAnswered(int32_t /*type*/, int32_t status)
{
    // Without a live script Camera nobody can receive the event, so the answer is dropped here.
    if (tvmplus::EventDispatcherObject* camera = scriptCamera()) {
        tvmplus::TvmCore* core = camera->core();
        camera->dispatchPermissionEvent(core->newStringLatin1("permissionStatus"), false, false,
            core->newStringLatin1(PermissionManager::statusText(status)));
    }
}
