// media/video/frames/VideoFrameSource.cpp: the frame source's targets,
// playback gate, render-state notice and software conversion.
#include "media/video/frames/VideoFrameSource.h"

#include "media/video/VideoCodecContext.h"
#include "media/video/frames/PictureBands.h"
#include "media/video/frames/ScreenVideoDecoder.h"
#include "media/video/frames/VideoDecoders.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/LogFiles.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/VideoNodeHooks.h"
#include "player/input/StageVideoHooks.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <cstring>

namespace {

VideoFrameSource::RenderStateSink g_renderStateSink = nullptr;

// What a target is asked for: a video texture, whose luma carries alpha
// for pictures with alpha.
constexpr uint32_t kTextureTarget = 0x1000;
constexpr uint32_t kLumaAlphaTarget = 0x8000;

// Content of this version or later may read the codec description.
constexpr int kFirstCodecInfoVersion = 13;

} // namespace

void VideoFrameSource::setRenderStateSink(RenderStateSink sink)
{
    g_renderStateSink = sink;
}

VideoFrameSource::VideoFrameSource(CorePlayer* player)
    : m_player(player)
{
    // The gate starts playing and counts the player's active video.
    if (m_player)
        m_player->setStreamActive(true);
    // On the player's video list while it exists.
    addPlayerVideo(m_player, this);
    // Without a GPU compositing interface the rasteriser may sample the
    // planes directly.
    DisplayList* list = player ? player->mainDisplayList() : nullptr;
    m_directSampling = !list || !list->getGPUCompositing();
    setColourSpace(0, false);
}

VideoFrameSource::~VideoFrameSource()
{
    removePlayerVideo(m_player, this);
    if (m_hearsGPURelease && m_player)
        m_player->removeGPUListener(&m_targetRelease);
    releaseVideoSurface();
    releaseVideoTexture();
    releaseOwnPlane();
    m_planeFailed = true;
    releaseHardwareDecoder();
    // Stopping gives back the active-video count a playing gate holds.
    m_gateSuspended = false;
    gateSetPlaying(false, false);
}

void VideoFrameSource::release()
{
    if (--m_references <= 0)
        delete this;
}

PixelSurface* VideoFrameSource::videoSurfaceFor(SObject* node)
{
    return targetFor(node, &m_videoSurface);
}

PixelSurface* VideoFrameSource::videoTextureFor(SObject* node)
{
    return targetFor(node, &m_videoTexture);
}

PixelSurface* VideoFrameSource::targetFor(SObject* node, PixelSurface* const* kept)
{
    if (m_gpuTargetsUnavailable)
        return nullptr;
    m_bitmapRequested = false;
    // The set-up drops targets of a context the view no longer has.
    SBitmapCore* core = node ? node->videoCoreIfAny() : nullptr;
    if (core)
        prepareTarget(
            node, core->getWidth(), core->getHeight(), true, core->isTransparent(), SBitmapCore::kFormat32);
    PixelSurface* target = *kept;
    const VideoTargetHooks* hooks = videoTargetHooks();
    if (!target || !core || !hooks || m_uploadedFrame == m_framesDecoded)
        return target;
    // Each decoded picture goes in once, as its planes.
    PicturePlanes planes;
    int32_t lumaStride = 0, chromaStride = 0, alphaStride = 0;
    if (!picturePlanes(&planes, &lumaStride, &chromaStride, &alphaStride) || !planes.y || lumaStride == 0
        || chromaStride == 0)
        return target;
    const uint8_t* const rows[4] = { planes.y, planes.u, planes.v, planes.alpha };
    if (hooks->upload(target, rows, core->getHeight(), lumaStride, chromaStride, alphaStride))
        m_uploadedFrame = m_framesDecoded;
    return target;
}

void VideoFrameSource::TargetReleaseListener::gpuReleased()
{
    m_source.releaseVideoSurface();
    m_source.releaseVideoTexture();
}

bool VideoFrameSource::picturePlanes(
    PicturePlanes* planes, int32_t* lumaStride, int32_t* chromaStride, int32_t* alphaStride) const
{
    VideoCodecContext* picture = codecContext();
    if (!picture)
        return false;
    codecGetPlanes(picture, planes, lumaStride, chromaStride, alphaStride);
    return true;
}

void VideoFrameSource::releaseVideoSurface()
{
    delete m_videoSurface;
    m_videoSurface = nullptr;
    m_uploadedFrame = -1;
    if (!m_videoTexture)
        m_targetsDropped = true;
}

void VideoFrameSource::releaseVideoTexture()
{
    delete m_videoTexture;
    m_videoTexture = nullptr;
    m_uploadedFrame = -1;
    if (!m_videoSurface)
        m_targetsDropped = true;
}

namespace {

// A stage video's plane changed: the view lays its planes out again.
void relayStageVideos(View& view)
{
    view.stageVideo().dirty = true;
    view.setNeedsDisplay(false);
}

View* viewOf(SObject* node, CorePlayer* player)
{
    DisplayList* list = node ? node->displayList() : nullptr;
    if (!list && player)
        list = player->mainDisplayList();
    return list ? list->viewIfAny() : nullptr;
}

// The code a plane's colour conversion is named by: the space, plus 16
// for full range.
int32_t colourCode(const VideoColourSettings& colour)
{
    const int32_t space = colour.space() >= 0 && colour.space() <= 3 ? colour.space() : 0;
    return space + (colour.fullRange() ? 16 : 0);
}

} // namespace

StageVideoEntry* VideoFrameSource::findStageVideo(SObject* node)
{
    if (!node || !node->isStageVideoPlaceholder())
        return nullptr;
    DisplayList* list = node->displayList();
    View* view = list ? list->viewIfAny() : nullptr;
    return view ? view->stageVideo().findByPlaceholder(node) : nullptr;
}

void VideoFrameSource::releaseOwnPlane()
{
    IVideoPlane* plane = m_videoPlane;
    if (!plane)
        return;
    m_videoPlane = nullptr;
    m_planeWidth = m_planeHeight = 0;
    m_planeFrame = -1;
    // What a StageVideo's setPlane with null does, through the list alone:
    // the view may be going. A list that went took its entries along.
    if (std::shared_ptr<StageVideoState> state = m_planeState.lock()) {
        for (StageVideoEntry* e = state->head; e; e = e->next)
            if (e->plane == plane) {
                e->plane = nullptr;
                e->shown = false;
                state->dirty = true;
            }
        if (state->softwarePlane == plane)
            state->softwarePlane = nullptr;
    }
    m_planeState.reset();
    if (const auto destroy = stageVideoHooks().destroyPlane)
        destroy(plane);
}

void VideoFrameSource::fallBackToSoftware(SObject* node)
{
    // No hardware decoder is offered for these codecs here: what is left
    // is detaching the own plane, which the node's StageVideo then loses.
    releaseHardwareDecoder();
    detachPlanes(node);
}

void VideoFrameSource::detachPlanes(SObject* node)
{
    const bool had = m_videoPlane != nullptr;
    releaseOwnPlane();
    m_planeFailed = false;
    if (View* view = had ? viewOf(node, nullptr) : nullptr)
        view->setNeedsDisplay(false);
}

void VideoFrameSource::prepareOwnPlane(
    SObject* node, StageVideoEntry* stageVideo, int32_t width, int32_t height)
{
    const StageVideoHooks& hooks = stageVideoHooks();
    View* view = viewOf(node, m_player);
    if (!view)
        return;
    if (m_videoPlane && (width != m_planeWidth || height != m_planeHeight)) {
        m_presentationChanged = true;
        if (hooks.sizePlane && hooks.sizePlane(m_videoPlane, width, height)) {
            m_planeWidth = width;
            m_planeHeight = height;
            m_planeFrame = -1;
            view->setNeedsDisplay(false);
        } else {
            releaseOwnPlane();
            m_planeFailed = true;
            view->setNeedsDisplay(false);
        }
        return;
    }
    if (m_videoPlane)
        return;
    IVideoPlane* plane = view->displayContext() ? view->getVideoPlane() : nullptr;
    if (plane && hooks.sizePlane && hooks.sizePlane(plane, width, height)) {
        m_videoPlane = plane;
        m_planeWidth = width;
        m_planeHeight = height;
        m_planeFrame = -1;
        if (hooks.setPlaneColour)
            hooks.setPlaneColour(plane, m_colour.space(), m_colour.fullRange());
        stageVideo->plane = plane;
        m_planeState = view->sharedStageVideo();
        relayStageVideos(*view);
    } else {
        if (plane && hooks.destroyPlane)
            hooks.destroyPlane(plane);
        m_planeFailed = true;
    }
    m_presentationChanged = true;
}

void VideoFrameSource::announcePresentation(SObject* node, StageVideoEntry* stageVideo)
{
    m_presentationChanged = false;
    if (!stageVideo)
        return;
    if (View* view = viewOf(node, m_player))
        view->setNeedsDisplay(false);
    const auto send = stageVideoScriptHooks().renderState;
    if (!send || !stageVideo->object)
        return;
    std::string text;
    const bool mayDescribe = m_player && m_player->isRootURLOnVendorDomain() && describe(&text);
    const char* codecInfo = mayDescribe ? text.c_str() : nullptr;
    if (m_videoPlane)
        send(stageVideo->object, 1, colourCode(m_colour), codecInfo);
    else
        send(stageVideo->object, 0, 5, codecInfo);
}

void VideoFrameSource::presentOnPlane(SObject* node)
{
    // 1. Only for a node a StageVideo presents.
    StageVideoEntry* stageVideo = findStageVideo(node);
    SBitmapCore* core = nodeCore(node);
    if (!stageVideo || !core)
        return;
    // 2. The targets for the core's size.
    prepareTarget(node, core->getWidth(), core->getHeight(), true, false, SBitmapCore::kFormat32);
    const auto present = stageVideoHooks().presentPicture;
    View* view = viewOf(node, m_player);
    if (!m_videoPlane || !present || !view)
        return;
    // 3. A picture the plane has not taken yet goes into its next buffer;
    // the same picture again changes nothing.
    if (m_planeFrame == m_framesDecoded)
        return;
    PicturePlanes planes;
    StageVideoPicture picture;
    if (!currentFrame()
        || !picturePlanes(&planes, &picture.lumaStride, &picture.chromaStride, &picture.alphaStride))
        return;
    picture.planes[0] = planes.y;
    picture.planes[1] = planes.u;
    picture.planes[2] = planes.v;
    picture.planes[3] = planes.alpha;
    picture.rows = core->getHeight();
    if (!present(m_videoPlane, picture))
        return;
    m_planeFrame = m_framesDecoded;
    // 5. The plane shows video: the stage leaves its rectangle to it and
    // paints it again with the new picture under the content.
    if (!stageVideo->shown) {
        stageVideo->shown = true;
        relayStageVideos(*view);
    }
    if (!stageVideo->pixelRect.isEmpty()) {
        DisplayList& list = view->displayList();
        const int32_t scale = list.rootTarget() && list.rootTarget()->rasterScale() > 0
            ? list.rootTarget()->rasterScale()
            : 1;
        const SRECT& r = stageVideo->pixelRect;
        list.invalidateRect({ r.xmin * scale, r.xmax * scale, r.ymin * scale, r.ymax * scale });
    }
    view->setNeedsDisplay(false);
}

void VideoFrameSource::dropHardwareDecoder(SObject* /*node*/)
{
    releaseHardwareDecoder();
}

VideoFrameSource* VideoFrameSource::createForVideoStream(SObject* node, CorePlayer* player)
{
    CharacterDefinition* character = node ? node->character() : nullptr;
    if (!character || character->kind != CharacterDefinition::kVideo)
        return nullptr;
    VideoFrameSource* source = nullptr;
    switch (character->videoCodec) {
    case 2:
        source = new SorensonVideoDecoder(player, node);
        break;
    case 3:
    case 6:
        source = new ScreenVideoDecoder(player, node);
        break;
    case 4:
    case 5:
        source = new VP6VideoDecoder(player, node);
        break;
    default:
        return nullptr;
    }
    node->attachFrameSource(source);
    return source;
}

void VideoFrameSource::chooseDecoder(SObject* node, int32_t codecId)
{
    if (!node)
        return;
    // No view of this platform offers a hardware or stage-video decoder:
    // the choice is always the software one.
    logPrintf(1, "INFO: SW decoder(%d) has been enabled\r\n", int(codecId));
}

bool VideoFrameSource::decideDirectSampling(int32_t width, int32_t height, SObject* node)
{
    DisplayList* list = node ? node->displayList() : nullptr;
    if (!list && m_player)
        list = m_player->mainDisplayList();
    const int64_t area = list ? int64_t(list->stageWidth) * list->stageHeight : 0;
    m_directSampling = int64_t(width) * height > area + area / 10;
    return m_directSampling;
}

SBitmapCore* VideoFrameSource::nodeCore(SObject* node)
{
    return node ? node->videoCore() : nullptr;
}

bool VideoFrameSource::softwareMode(SObject* node) const
{
    DisplayList* list = node ? node->displayList() : nullptr;
    if (!list && m_player)
        list = m_player->mainDisplayList();
    if (list && list->displayContext())
        return !list->getGPUCompositing();
    // Before its view gives the list a display context, the player's render
    // mode tells: the first picture of a GPU mode goes into a bitmap too.
    const int32_t mode = m_player ? m_player->getRenderMode() : CorePlayer::kRenderAuto;
    return mode != CorePlayer::kRenderGpu && mode != CorePlayer::kRenderDirect;
}

bool VideoFrameSource::showPicture(SObject* node, bool hasAlpha, bool allowDirect)
{
    if (!currentFrame())
        return false;
    noteFrameDecoded();
    if (!node)
        return true;
    const int32_t width = frameWidth();
    const int32_t height = frameHeight();
    // In GPU mode "direct" lets the picture go to a GPU target; in software
    // it lets the rasteriser sample a large picture's planes.
    const bool direct = allowDirect && (!softwareMode(node) || decideDirectSampling(width, height, node));
    prepareTarget(node, width, height, direct, hasAlpha, SBitmapCore::kFormat32);
    SBitmapCore* core = nodeCore(node);
    if (!core || core->getWidth() != width || core->getHeight() != height)
        return false;
    bool shown = true;
    if (core->hasBits()) {
        core->lockBits(true);
        shown = core->format() == SBitmapCore::kFormat32 ? convertToBitmap32(core)
            : core->format() == SBitmapCore::kFormat16   ? convertToBitmap16(core)
                                                         : false;
        core->unlockBits();
        // A texture made of the last picture is made again when drawn.
        core->noteTexturesChanged();
    }
    node->invalidate();
    return shown;
}

void VideoFrameSource::prepareTarget(
    SObject* node, int32_t width, int32_t height, bool allowDirect, bool hasAlpha, int32_t pixelFormat)
{
    // 1. Pictures past the largest side are not shown.
    SBitmapCore* core = nodeCore(node);
    if (!core)
        return;
    if (width > kLargestSide || height > kLargestSide) {
        if (core->hasBits() || core->getWidth() != 0)
            core->releasePixels(true);
        return;
    }
    // 2., 3. In GPU mode the picture goes to a GPU target when one can be
    // had; otherwise to the bitmap, or it is sampled.
    m_targetsDropped = false;
    StageVideoEntry* stageVideo = findStageVideo(node);
    if (allowDirect && !stageVideo && prepareGPUTarget(node, core, width, height, hasAlpha))
        return;
    releaseVideoSurface();
    releaseVideoTexture();
    // 4. The core shows this source from now on.
    if (core->frameSource() != this) {
        if (stageVideo && !hasAlpha) {
            m_presentationChanged = true;
            // The source shown until now stops showing the node on its
            // plane; this one makes its own.
            if (auto* previous = dynamic_cast<VideoFrameSource*>(core->frameSource()))
                previous->detachPlanes(node);
        }
        core->attachFrameSource(this);
    }
    // 6. A StageVideo shows the picture on a plane of this source's own.
    if (stageVideo && !m_planeFailed && !hasAlpha)
        prepareOwnPlane(node, stageVideo, width, height);
    // 7. A rotated or skewed node, or a picture with alpha, needs real
    // pixels: the direct samplers read axis-aligned opaque runs. Only the
    // software raster samples; the GPU draws from pixels when it has no
    // target.
    const MATRIX& matrix = node->matrix;
    const bool turned = matrix.b != 0 || matrix.c != 0;
    const bool direct = allowDirect && !hasAlpha && !turned && softwareMode(node);
    const uint32_t format = direct ? uint32_t(SBitmapCore::kFormatFrameSource) : uint32_t(pixelFormat);
    bool reuse = core->getWidth() == width && core->getHeight() == height && core->format() == format
        && core->isTransparent() == hasAlpha && (direct || core->hasBits());
    // The pixels a plane's node holds serve a direct set-up as well: the
    // plane shows the picture, whichever form the core has.
    if (m_videoPlane && allowDirect && core->hasBits() && core->getWidth() == width
        && core->getHeight() == height && core->isTransparent() == hasAlpha)
        reuse = true;
    if (!reuse) {
        // The reference keeps this source alive while the core lets go.
        addRef();
        node->freeEdges();
        core->releasePixels(true);
        core->attachFrameSource(this);
        // Format 6 allocates nothing: the rasteriser reads this source.
        core->setup(format, width, height);
        core->setDynamicFrame(true);
        if (!direct) {
            core->lockBits(true);
            // Transparent black until the first picture arrives.
            if (uint8_t* pixels = core->getPixelBuffer())
                std::memset(pixels, 0, size_t(core->rowBytes()) * size_t(height));
            core->unlockBits();
        }
        node->invalidate();
        release();
    }
    core->setTransparent(hasAlpha);
    // 9. The notice owed since the first picture.
    if (!reuse || m_renderStatePending)
        sendRenderState(node);
    // 11. The StageVideo hears how it is presented now.
    if (m_presentationChanged)
        announcePresentation(node, stageVideo);
}

bool VideoFrameSource::prepareGPUTarget(
    SObject* node, SBitmapCore* core, int32_t width, int32_t height, bool hasAlpha)
{
    DisplayList* list = node->displayList();
    if (!list && m_player)
        list = m_player->mainDisplayList();
    DisplayContext* context = list ? list->displayContext() : nullptr;
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    const VideoTargetHooks* hooks = videoTargetHooks();
    if (m_bitmapRequested || !hooks || !hooks->fits || !hooks->upload || !context || !entry
        || entry->getContextKind(context) != kGPUContextKind)
        return false;
    // The core becomes a proxy of this source: no pixels, the picture
    // drawn from the target.
    if (core->frameSource() != this || core->hasBits() || core->format() != SBitmapCore::kFormatFrameSource
        || core->getWidth() != width || core->getHeight() != height) {
        // The reference keeps this source alive while the core lets go.
        addRef();
        node->freeEdges();
        core->releasePixels(true);
        core->attachFrameSource(this);
        core->setup(SBitmapCore::kFormatFrameSource, width, height);
        core->setDynamicFrame(true);
        node->invalidate();
        release();
    }
    core->setTransparent(hasAlpha);
    // Targets of another context (the view made a new one) are gone with
    // it; those of another size or alpha are made again.
    if (m_targetContext != context) {
        releaseVideoSurface();
        releaseVideoTexture();
    }
    if (m_videoSurface && !hooks->fits(m_videoSurface, width, height, hasAlpha))
        releaseVideoSurface();
    if (m_videoTexture && !hooks->fits(m_videoTexture, width, height, hasAlpha))
        releaseVideoTexture();
    if (!m_videoSurface && !m_videoTexture && width > 0 && height > 0) {
        const uint32_t flags = kTextureTarget | (hasAlpha ? kLumaAlphaTarget : 0);
        View& view = list->view();
        m_targetContext = context;
        if (!m_hearsGPURelease && m_player) {
            m_player->addGPUListener(&m_targetRelease);
            m_hearsGPURelease = true;
        }
        m_videoSurface = view.createPixelSurface(width, height, 1, flags);
        if (m_videoSurface && !hooks->fits(m_videoSurface, width, height, hasAlpha))
            releaseVideoSurface();
        if (!m_videoSurface) {
            m_videoTexture = view.createTextureSurface(width, height, flags);
            if (m_videoTexture && !hooks->fits(m_videoTexture, width, height, hasAlpha))
                releaseVideoTexture();
        }
        if (!m_videoSurface && !m_videoTexture) {
            // For the rest of the source's life its pictures go into the
            // node's bitmap.
            m_bitmapRequested = true;
            m_gpuTargetsUnavailable = true;
            addRef();
            core->releasePixels(true);
            release();
            return false;
        }
    }
    if (!m_videoSurface && !m_videoTexture)
        return false;
    if (m_renderStatePending)
        sendRenderState(node);
    return true;
}

void VideoFrameSource::sendRenderState(SObject* node)
{
    CharacterDefinition* character = node ? node->character() : nullptr;
    if (!character || character->kind != CharacterDefinition::kVideo)
        return;
    m_renderStatePending = false;
    // The sink dispatches to the node's script object, when it has one.
    if (!g_renderStateSink)
        return;
    // The codec description only for the vendor's own content from the
    // version that knows it.
    std::string text;
    const int version = character->movie ? character->movie->version() : 0;
    const bool mayDescribe = m_player && version >= kFirstCodecInfoVersion
        && m_player->isRootURLOnVendorDomain() && describe(&text);
    g_renderStateSink(node, "software", mayDescribe ? &text : nullptr);
}

void VideoFrameSource::setGateState(int32_t state)
{
    const bool wasPlaying = m_gateState == kWaitingForKey || m_gateState == kPlaying;
    const bool playing = state == kWaitingForKey || state == kPlaying;
    if (m_player && wasPlaying != playing)
        m_player->setStreamActive(playing);
    m_gateState = state;
}

void VideoFrameSource::gateSetPlaying(bool play, bool fromResume)
{
    const int32_t state = !play ? kStopped : fromResume ? kWaitingForKey : kPlaying;
    if (m_gateSuspended) {
        m_savedGateState = state;
        return;
    }
    const bool stopped = m_gateState == kStopped || m_gateState == kStoppedShown;
    if (stopped) {
        if (play)
            setGateState(state);
        // A stop of a stopped gate keeps it where it is.
        return;
    }
    if (!play)
        setGateState(kStopped);
}

bool VideoFrameSource::gateAdmit(SObject* node, const uint8_t* data, int32_t length)
{
    switch (m_gateState) {
    case kWaitingForKey:
        if (!isKeyFrame(node, data, length))
            return false;
        setGateState(kPlaying);
        return true;
    case kStoppedShown:
        return m_player && m_player->suspendCount() > 0 && isKeyFrame(node, data, length);
    default:
        return true;
    }
}

void VideoFrameSource::gateFrameShown(bool shown)
{
    if (shown && m_gateState == kStopped)
        setGateState(kStoppedShown);
}

void VideoFrameSource::gateSuspend()
{
    if (m_gateSuspended)
        return;
    m_savedGateState = m_gateState;
    gateSetPlaying(false, false);
    m_gateSuspended = true;
}

void VideoFrameSource::gateResume()
{
    if (!m_gateSuspended)
        return;
    m_gateSuspended = false;
    // A playing video resumes waiting for a key frame.
    gateSetPlaying(m_savedGateState == kWaitingForKey || m_savedGateState == kPlaying, true);
}

void VideoFrameSource::setRunning(bool running)
{
    if (running)
        gateResume();
    else
        gateSuspend();
}

int32_t VideoFrameSource::frameWidth() const
{
    const VideoCodecContext* picture = codecContext();
    return picture ? picture->width : 0;
}

int32_t VideoFrameSource::frameHeight() const
{
    const VideoCodecContext* picture = codecContext();
    return picture ? picture->height : 0;
}

VideoCodecContext* VideoFrameSource::currentFrame() const
{
    VideoCodecContext* picture = codecContext();
    return picture && picture->planes && picture->planes->y ? picture : nullptr;
}

bool VideoFrameSource::convertToBitmap32(SBitmapCore* core)
{
    VideoCodecContext* picture = currentFrame();
    if (!core || !picture)
        return false;
    uint8_t* pixels = core->getPixelBuffer();
    if (!pixels)
        return false;
    BackgroundThreadManager* threads
        = m_player && m_player->globals() ? m_player->globals()->backgroundThreads() : nullptr;
    const int32_t width = std::min(core->getWidth(), picture->width);
    const int32_t height = std::min(core->getHeight(), picture->height);
    if (!convertPictureInBands(picture, pixels, core->rowBytes(), threads))
        return false;
    core->updateLevels({ 0, width - 1, 0, height - 1 });
    return true;
}

bool VideoFrameSource::convertToBitmap16(SBitmapCore* core)
{
    uint8_t* pixels = core ? core->getPixelBuffer() : nullptr;
    if (!pixels || !codecContext())
        return false;
    for (int32_t y = 0; y < core->getHeight(); ++y) {
        auto* row = reinterpret_cast<uint16_t*>(pixels + int64_t(y) * core->rowBytes());
        readRun16(0, y << 16, core->getWidth(), row, true);
    }
    return true;
}

void VideoFrameSource::convertRows(uint8_t* pixels, int32_t rowBytes, int32_t width,
    VideoCodecContext* picture, int32_t firstRow, int32_t endRow)
{
    convertPictureBand(pixels, rowBytes, width, picture, firstRow, endRow);
}

bool VideoFrameSource::readRun16(int32_t x, int32_t y, int32_t count, uint16_t* out, bool rgb565)
{
    VideoCodecContext* picture = currentFrame();
    if (!picture)
        return false;
    codecReadRun16(picture, x, y, count, out, rgb565 ? 5 : 4);
    return true;
}

bool VideoFrameSource::readRun16(int32_t x, int32_t y, int32_t count, uint16_t* out)
{
    // The rasteriser's 16-bit pixels are 5-5-5.
    return readRun16(x, y, count, out, false);
}

bool VideoFrameSource::readRun32(int32_t x, int32_t y, int32_t count, uint32_t* out)
{
    VideoCodecContext* picture = currentFrame();
    if (!picture)
        return false;
    codecReadRun32(picture, x, y, count, out);
    return true;
}

uint32_t VideoFrameSource::readPixel32(int32_t x, int32_t y)
{
    uint32_t pixel = 0xFF000000u;
    if (VideoCodecContext* picture = codecContext())
        codecReadPixel32(picture, x, y, &pixel);
    return pixel;
}

uint16_t VideoFrameSource::readPixel16(int32_t x, int32_t y)
{
    uint16_t pixel = 0;
    if (VideoCodecContext* picture = codecContext())
        codecReadPixel16(picture, x, y, &pixel, 4);
    return pixel;
}

bool VideoFrameSource::describeFrame(void* /*player*/, void* /*node*/, VideoFrameSize* out)
{
    if (!currentFrame())
        return false;
    out->width = frameWidth();
    out->height = frameHeight();
    return true;
}

bool VideoFrameSource::showTimelineFrame(SObject* node, int32_t frame)
{
    CharacterDefinition* character = node ? node->character() : nullptr;
    if (!character || character->videoFrameCount == 0 || frame < 0)
        return false;
    const int32_t count = int32_t(character->videoFrameData.size());
    if (count == 0 || character->videoFrameLength.size() != size_t(count))
        return false;
    const int32_t target = frame % count;
    if (target == m_lastTimelineFrame)
        return true;
    const int32_t first = target > m_lastTimelineFrame ? m_lastTimelineFrame + 1 : 0;
    bool shown = false;
    for (int32_t i = first; i <= target; ++i) {
        const uint8_t* data = character->videoFrameData[size_t(i)];
        const int32_t length = int32_t(character->videoFrameLength[size_t(i)]);
        // A frame whose tag has not arrived yet, or one the gate holds back.
        if (!data || length <= 0 || !gateAdmit(node, data, length))
            continue;
        if (decodeData(node, data, length)) {
            shown = true;
            gateFrameShown(true);
        }
    }
    m_lastTimelineFrame = target;
    return shown;
}

namespace {

void placedVideoNode(SObject* node, CorePlayer* player)
{
    if (!node->frameSource())
        VideoFrameSource::createForVideoStream(node, player);
}

void showVideoFrame(SObject* node, CorePlayer* /*player*/, int32_t frame)
{
    // Only this subsystem's sources are attached to video nodes.
    if (auto* source = static_cast<VideoFrameSource*>(node->frameSource()))
        source->showTimelineFrame(node, frame);
}

// The gate of a video node with a stream follows its timeline's play
// state.
void followPlayState(SObject* node, bool playing)
{
    if (node->characterType() != CharacterDefinition::kVideo)
        return;
    if (auto* source = static_cast<VideoFrameSource*>(node->frameSource()))
        source->gateSetPlaying(playing, false);
}

void videoPlayStateChanged(SObject* root, bool playing)
{
    if (!root)
        return;
    followPlayState(root, playing);
    for (SObject* child = root->firstChild(); child; child = child->nextSibling())
        followPlayState(child, playing);
}

// A video node's GPU target: its core's source is one of this
// subsystem's (the camera's pictures come through one too).
PixelSurface* videoGPUTarget(SObject* node)
{
    SBitmapCore* core = node ? node->videoCoreIfAny() : nullptr;
    auto* source = core ? dynamic_cast<VideoFrameSource*>(core->frameSource()) : nullptr;
    if (!source)
        return nullptr;
    if (PixelSurface* surface = source->videoSurfaceFor(node))
        return surface;
    return source->videoTextureFor(node);
}

VideoFrameSource* sourceOfNode(SObject* node)
{
    SBitmapCore* core = node ? node->videoCoreIfAny() : nullptr;
    return core ? dynamic_cast<VideoFrameSource*>(core->frameSource()) : nullptr;
}

void presentVideoOnPlane(SObject* node)
{
    if (VideoFrameSource* source = sourceOfNode(node))
        source->presentOnPlane(node);
}

void detachVideoPlanes(SObject* node)
{
    if (VideoFrameSource* source = sourceOfNode(node))
        source->detachPlanes(node);
}

} // namespace

void installVideoNodeHooks()
{
    ScriptThread::videoPlayStateHook = &videoPlayStateChanged;
    VideoNodeHooks hooks;
    hooks.placed = &placedVideoNode;
    hooks.showFrame = &showVideoFrame;
    hooks.gpuTarget = &videoGPUTarget;
    hooks.presentOnPlane = &presentVideoOnPlane;
    hooks.detachPlanes = &detachVideoPlanes;
    setVideoNodeHooks(hooks);
}
