// media/video/frames/VideoFrameSource.h
//
// VideoFrameSource: the base of everything that produces video pictures for
// a display node (the software decoders of timeline video and video
// messages, the camera's picture source). Per picture it decides where the
// picture goes: into the node's 32-bit bitmap, or into no bitmap at all
// (direct sampling: the rasteriser reads the decoded planes through the
// source's reads, converting only the pixels it shows). It keeps the
// playback gate of timeline video, owes the Video object one "renderState"
// notice, and owns the colour settings of its pictures.
//
// In GPU mode the picture goes into neither: the view's display context
// makes a video texture, the node's core becomes a proxy without pixels,
// and the GPU walk asks for the texture (videoTextureFor), which takes the
// decoded planes as they are and converts them as it draws.
//
// The node a StageVideo presents (its placeholder) is shown on a plane of
// the source's own, made through the view and attached to that StageVideo:
// each drawn frame hands the plane the current picture (presentOnPlane),
// and the stage draws the plane under its content. No view here offers a
// hardware decoder for the codecs of frame sources.
//
// Counted: the creator or the first attach takes the first reference, the
// last release destroys the source. All operations run on the player's
// thread; a whole-picture conversion may run bands on the job threads and
// waits for them before it returns.
#pragma once

#include "media/video/VideoColourSettings.h"
#include "player/core/GPUListener.h"
#include "player/core/PlayerVideoList.h"
#include "render/bitmap/core/FrameSource.h"

#include <cstdint>
#include <memory>
#include <string>

class CorePlayer;
class DisplayContext;
class PixelSurface;
class SBitmapCore;
class IVideoPlane;
class SObject;
struct PicturePlanes;
struct StageVideoEntry;
struct StageVideoState;
struct VideoCodecContext;
struct VideoMessage;

class VideoFrameSource : public FrameSource, public PlayerVideo {
public:
    // Pictures larger than this in either dimension get no targets.
    static constexpr int32_t kLargestSide = 32766;

    // The playback gate's states: 0 and 1 hold one count of the player's
    // active video, 2 and 3 none.
    enum GateState : int32_t { kWaitingForKey = 0, kPlaying = 1, kStopped = 2, kStoppedShown = 3 };

    explicit VideoFrameSource(CorePlayer* player);
    VideoFrameSource(const VideoFrameSource&) = delete;
    VideoFrameSource& operator=(const VideoFrameSource&) = delete;

    // The codec id for variant 0 and of the alpha stream for variant 1; -1
    // for none.
    virtual int32_t codecId(int32_t variant) const = 0;
    // One video message of a stream for node.
    virtual bool decodeMessage(SObject* node, const VideoMessage& message, bool allowDirect, bool decodeOnly)
        = 0;
    // One frame payload of node's timeline video stream.
    virtual bool decodeData(SObject* node, const uint8_t* data, int32_t length) = 0;
    virtual bool isKeyFrame(SObject* node, const uint8_t* data, int32_t length) = 0;
    // The handle holding the current decoded picture, or null.
    virtual VideoCodecContext* codecContext() const = 0;
    // The current picture's width and height as its handle holds them, 0
    // without a handle; and the handle itself, null while the picture's
    // planes are not made yet (nothing decoded into it).
    int32_t frameWidth() const;
    int32_t frameHeight() const;
    VideoCodecContext* currentFrame() const;
    // Writes the codec description; false (text unchanged) when there is
    // none.
    virtual bool describe(std::string* /*text*/) const { return false; }

    void addRef() { ++m_references; }
    // At zero the source deletes itself.
    void release() override;
    void retain() override { addRef(); }
    int32_t referenceCount() const { return m_references; }
    VideoFrameSource* frameSource() { return this; }

    // The GPU target a renderer draws node's picture from, the current
    // picture uploaded into it; null when the source has none (the
    // picture is then in the node's bitmap, or sampled). The source owns
    // the target.
    PixelSurface* videoSurfaceFor(SObject* node);
    PixelSurface* videoTextureFor(SObject* node);
    void requestBitmap(SObject* /*node*/) { m_bitmapRequested = true; }
    void releaseVideoSurface();
    void releaseVideoTexture();
    // The intrinsic size stage video uses when the node has no bitmap size.
    int32_t videoWidth() const { return 0; }
    int32_t videoHeight() const { return 0; }

    // Giving up the hardware decoder: the planes that showed node's
    // pictures are detached.
    void fallBackToSoftware(SObject* node);
    // The own plane given up and detached from the StageVideos that show
    // it (node no longer takes this source's pictures); a later picture
    // may make a plane again.
    void detachPlanes(SObject* node);
    // Each drawn frame, for a node a StageVideo presents: the targets set
    // up and a new picture handed to the own plane, its rectangle redrawn.
    void presentOnPlane(SObject* node);
    // The stage video presenting node (its placeholder), or null.
    static StageVideoEntry* findStageVideo(SObject* node);
    IVideoPlane* videoPlane() const { return m_videoPlane; }
    bool planeFailed() const { return m_planeFailed; }
    void dropHardwareDecoder(SObject* node);
    void releaseHardwareDecoder() { m_hardwareDecoder = nullptr; }
    bool hardwareActive() const { return m_hardwareDecoder != nullptr; }

    // The decoder a node's timeline video stream needs (codec ids 2 to 6),
    // attached to the node, which holds its first reference; null for any
    // other codec or a node that is not a video.
    static VideoFrameSource* createForVideoStream(SObject* node, CorePlayer* player);
    // Looks for a hardware decoder for node's codec and logs the choice.
    void chooseDecoder(SObject* node, int32_t codecId);
    // Prepares node's targets for a width x height picture; allowDirect:
    // the picture need not be converted into the bitmap. pixelFormat is
    // the bitmap's format when one is made (5, 32-bit).
    void prepareTarget(
        SObject* node, int32_t width, int32_t height, bool allowDirect, bool hasAlpha, int32_t pixelFormat);
    // Whether a width x height picture is sampled directly: true when it
    // covers more than 110 % of the view's pixels. Stored.
    bool decideDirectSampling(int32_t width, int32_t height, SObject* node);
    bool directSampling() const { return m_directSampling; }
    // The "renderState" notice owed to node's Video object.
    void sendRenderState(SObject* node);
    bool renderStatePending() const { return m_renderStatePending; }

    // The playback gate.
    void gateSetPlaying(bool play, bool fromResume);
    // Whether the timeline frame may be decoded now.
    bool gateAdmit(SObject* node, const uint8_t* data, int32_t length);
    void gateFrameShown(bool shown);
    void gateSuspend();
    // Only a suspended gate resumes: one the life cycle never stopped
    // keeps its state (a stopped timeline video stays stopped).
    void gateResume();
    bool gateSuspended() const { return m_gateSuspended; }
    // The player's life cycle: stopping suspends the gate, running again
    // resumes it.
    void setRunning(bool running) override;
    int32_t gateState() const { return m_gateState; }

    // Colour settings (handed to GPU planes and textures).
    void setColourSpace(int32_t space, bool fullRange) { m_colour.setColourSpace(space, fullRange); }
    const VideoColourSettings& colourSettings() const { return m_colour; }

    // The current picture into a locked 32-bit core (in bands on the
    // player's job threads when tall); false without a picture.
    bool convertToBitmap32(SBitmapCore* core);
    // The current picture into a locked 16-bit (5-6-5) core.
    bool convertToBitmap16(SBitmapCore* core);
    // One band: picture rows [firstRow, endRow) into pixels rowBytes apart
    // (zero or negative: a bottom-up bitmap).
    static void convertRows(uint8_t* pixels, int32_t rowBytes, int32_t width, VideoCodecContext* picture,
        int32_t firstRow, int32_t endRow);

    // The rasteriser's reads of the current picture; false (nothing
    // written) without one.
    bool readRun16(int32_t x, int32_t y, int32_t count, uint16_t* out, bool rgb565);
    bool readRun16(int32_t x, int32_t y, int32_t count, uint16_t* out) override;
    bool readRun32(int32_t x, int32_t y, int32_t count, uint32_t* out) override;
    uint32_t readPixel32(int32_t x, int32_t y) override;
    uint16_t readPixel16(int32_t x, int32_t y) override;
    bool describeFrame(void* player, void* node, VideoFrameSize* out) override;

    // Shows frame (a placement's ratio) of node's timeline stream: the
    // frames after the last one shown are decoded in order up to it, each
    // admitted by the gate; an earlier frame starts again from the first.
    bool showTimelineFrame(SObject* node, int32_t frame);

    int32_t framesDecoded() const { return m_framesDecoded; }
    CorePlayer* player() const { return m_player; }

    // Where the "renderState" notice goes: the Video class's native half
    // registers the dispatch to the node's script object (status
    // "software" or "accelerated"; codecInfo null when the content may not
    // see it).
    using RenderStateSink = void (*)(SObject* node, const char* status, const std::string* codecInfo);
    static void setRenderStateSink(RenderStateSink sink);

protected:
    virtual ~VideoFrameSource();
    // After every successfully decoded picture.
    void noteFrameDecoded() { ++m_framesDecoded; }
    // The current picture's planes and strides (the base reads the
    // handle); false without a handle.
    virtual bool picturePlanes(
        PicturePlanes* planes, int32_t* lumaStride, int32_t* chromaStride, int32_t* alphaStride) const;
    // The node's bitmap core, made with the node's first picture.
    static SBitmapCore* nodeCore(SObject* node);
    // Whether node's player composites without a GPU interface.
    bool softwareMode(SObject* node) const;
    // After a picture was decoded into codecContext(): node's targets set
    // up for it (sampled directly when allowDirect and the software rule
    // agree) and, when the bitmap holds pixels, the picture converted in.
    bool showPicture(SObject* node, bool hasAlpha, bool allowDirect);

private:
    void setGateState(int32_t state);
    // prepareTarget's plane step: the own plane made or resized for a
    // width x height picture and attached to stageVideo.
    void prepareOwnPlane(SObject* node, StageVideoEntry* stageVideo, int32_t width, int32_t height);
    // Detaches the own plane from every stage video that shows it and
    // gives it up.
    void releaseOwnPlane();
    // The announcement of a changed presentation to stageVideo.
    void announcePresentation(SObject* node, StageVideoEntry* stageVideo);
    // prepareTarget's GPU step: true when node is drawn from a target.
    bool prepareGPUTarget(SObject* node, SBitmapCore* core, int32_t width, int32_t height, bool hasAlpha);
    // The target asked for, the picture uploaded into it when it has not
    // been yet.
    PixelSurface* targetFor(SObject* node, PixelSurface* const* target);

    // A GL display context releasing its GPU resources takes the targets
    // it made with them: they are made again at the next picture or draw.
    class TargetReleaseListener final : public GPUListener {
    public:
        explicit TargetReleaseListener(VideoFrameSource& source)
            : m_source(source)
        {
        }
        void gpuReleased() override;
        void gpuRebuilt() override { }

    private:
        VideoFrameSource& m_source;
    };

    int32_t m_gateState = kPlaying;
    int32_t m_savedGateState = kPlaying;
    bool m_gateSuspended = false;
    PixelSurface* m_videoSurface = nullptr;
    PixelSurface* m_videoTexture = nullptr;
    // The display context the targets were made by: another one (the
    // view made a new context) drops them.
    DisplayContext* m_targetContext = nullptr;
    // framesDecoded when the picture went into the target last; -1 none.
    int32_t m_uploadedFrame = -1;
    TargetReleaseListener m_targetRelease { *this };
    bool m_hearsGPURelease = false;
    int32_t m_references = 0;
    int32_t m_framesDecoded = 0;
    CorePlayer* m_player = nullptr;
    bool m_bitmapRequested = false;
    bool m_gpuTargetsUnavailable = false;
    bool m_targetsDropped = true;
    VideoColourSettings m_colour;
    bool m_renderStatePending = true;
    void* m_hardwareDecoder = nullptr;
    bool m_directSampling = false;
    int32_t m_lastTimelineFrame = -1;
    IVideoPlane* m_videoPlane = nullptr;
    // The list of the view the plane was made by: the plane is detached
    // from its entries through it, while it exists.
    std::weak_ptr<StageVideoState> m_planeState;
    int32_t m_planeWidth = 0;
    int32_t m_planeHeight = 0;
    // framesDecoded when the plane took the picture last; -1 none.
    int32_t m_planeFrame = -1;
    bool m_planeFailed = false;
    bool m_presentationChanged = false;
};

// Registers the display list's video-node hooks: a placed video node gets
// the decoder its stream needs and shows the frames its ratio names.
void installVideoNodeHooks();
