// media/capture/CameraInstance.h
//
// CameraInstance: what a player holds for one camera it uses. It joins a
// capture device (CoreCamera) to the script Camera and to the Videos that
// show the picture. Once per network step it takes the device's newest
// frame, encodes it (for motion detection, and for loopback), draws the
// picture, raw or encoded and decoded again, into every attached Video,
// and raises the "activity" and "videoFrame" events. It uses the device
// only while it has displays or subscribers.
//
// A GC root over its weak references (the script Camera, the Videos), so
// those references live as long as the instance; their targets do not.
// Everything runs on the main thread under the device's lock, except the
// frame guards it shares with the capture thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/stream/netstream/PublishSources.h"
#include "media/video/FrameRateHistory.h"
#include "media/video/frames/SorensonVideoEncoder.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "runtime/gc/GCRoot.h"

class CoreCamera;
class CorePlayer;
class LegacyScriptObject;
class SObject;
class VideoFrameSource;

namespace VHgc {
class GCWeakRef;
}

namespace tvmplus {
class DisplayObjectObject;
class EventDispatcherObject;
class ScriptObject;
} // namespace tvmplus

class CameraInstance final : public VHgc::GCRoot, public PermissionRequester, public StreamPublishSource {
public:
    // domain: the security domain key of the content that asked.
    CameraInstance(CorePlayer* player, CoreCamera* device, bool isDefault, const void* domain);
    ~CameraInstance() override;

    // The activity of a frame whose stillness is given (-1: none known).
    static int32_t activityFromStillness(int32_t stillness);

    // A Video showing this camera from now on (its node takes the frames).
    void attachDisplay(tvmplus::DisplayObjectObject* video);
    void detachDisplay(tvmplus::DisplayObjectObject* video);
    // The same for a display of another kind (a legacy Video object):
    // nodeOf finds its node whenever a frame is drawn.
    using DisplayNodeOf = SObject* (*)(const void* display);
    void attachDisplay(void* display, DisplayNodeOf nodeOf);
    void detachDisplay(const void* display);
    // A display without a node (a video texture): each processed frame's
    // raw picture is handed to sink as 32-bit BGRA rows, top row first,
    // with colour-space index 5 (no YUV matrix: the capture is RGB). Held
    // weakly as the Videos are; detachPictureSink ends it.
    using PictureSink = void (*)(void* display, const uint8_t* pixels, int32_t rowBytes, int32_t width,
        int32_t height, int32_t colourSpace);
    void attachPictureSink(tvmplus::ScriptObject* display, PictureSink sink);
    void detachPictureSink(const tvmplus::ScriptObject* display);
    // StreamPublishSource: the streams that publish the picture, each
    // with an encoder of its own (its own key pictures and bandwidth).
    void addSubscriber(NetStream* stream) override;
    void removeSubscriber(NetStream* stream) override;
    int32_t subscriberCount() const { return int32_t(m_subscribers.size()); }
    // The newest script Camera made for this instance gets its events.
    void setScriptCamera(tvmplus::EventDispatcherObject* camera);
    tvmplus::EventDispatcherObject* scriptCamera() const;

    // Processes the newest frame; true when one was drawn.
    bool update();
    void requestPermission();

    CoreCamera* device() const { return m_device; }
    CorePlayer* player() const { return m_player; }
    // The legacy Camera object (kind 12) standing for this instance, held
    // while it lives.
    LegacyScriptObject* legacyObject() const { return m_legacyCamera; }
    bool isDefault() const { return m_isDefault; }
    const void* domain() const { return m_domain; }
    int32_t activityLevel() const { return m_activityLevel; }
    bool active() const { return m_active; }
    bool usingDevice() const { return m_usingDevice; }
    int32_t displayCount() const;
    // Frames processed a second, to one decimal.
    double currentFps() const;
    VideoFrameSource* frameSource() const { return m_frameSource; }
    // The encoder's last stillness when the script asked for none (tests).
    int32_t lastStillness() const { return m_lastStillness; }

    // PermissionRequester.
    void permissionAnswered(int32_t type, int32_t status) override;
    CorePlayer* corePlayer() const override { return m_player; }

private:
    bool processFrame(bool* activityKnown, bool* active);
    void updateActivity(bool active);
    void useDevice();
    void releaseDevice();
    void applyLoopback();
    bool drawToDisplays(const MediaMessageBuffer* loopback, const uint8_t* front);
    bool activityWanted() const;
    // The roots' memory follows m_refs.
    void refsChanged();

    CorePlayer* m_player;
    CoreCamera* m_device;
    LegacyScriptObject* m_legacyCamera = nullptr;
    // Its count keeps it from a reap; a root keeps it from the sweep.
    VHgc::GCRoot m_legacyRoot;
    bool m_isDefault;
    const void* m_domain;
    // [0]: the script Camera (or null), then one per attached Video or
    // picture sink.
    std::vector<VHgc::GCWeakRef*> m_refs;
    // Beside m_refs: the sink of each picture-sink display, else null; and
    // how each other display's node is found.
    std::vector<PictureSink> m_sinks;
    std::vector<DisplayNodeOf> m_nodeOf;
    // A frame's picture for the sinks, reused.
    std::vector<uint32_t> m_sinkPicture;
    bool m_usingDevice = false;
    bool m_active = false;
    int32_t m_activityChangedAt = 0;
    int64_t m_lastFrameTaken = 0;
    int32_t m_activityLevel = -1;
    int32_t m_lastStillness = -1;
    FrameRateHistory m_delivered;
    uint64_t m_modeSerialSeen = 0;
    std::unique_ptr<VideoFrameRecord> m_frameRecord;
    VideoFrameSource* m_frameSource = nullptr;
    VideoEncoder* m_localEncoder = nullptr;
    bool m_loopbackApplied = false;
    struct Subscriber {
        NetStream* stream;
        VideoEncoder* encoder;
    };
    std::vector<Subscriber> m_subscribers;
    // Encodes the front buffer for every stream that can take a picture;
    // the first stillness an encoder gave, or -1.
    int32_t encodeForStreams();
    bool subscriberReady() const;
};
