// platform/linux/HostHooks.cpp
#include "platform/linux/HostHooks.h"

#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMixHooks.h"
#include "media/stagevideo/StageVideoPlayback.h"
#include "media/stream/decode/SoundCodecDecoder.h"
#include "media/stream/decode/YUVPlanes.h"
#include "media/stream/file/mp4/Mp4ContainerReader.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/NetStreamProgressive.h"
#include "media/stream/netstream/natives/NetStreamObject.h"
#include "media/video/frames/VideoFrameSource.h"
#include "media/video/natives/VideoObject.h"
#include "net/access/security/sockets/PolicySocket.h"
#include "net/mediaserver/transport/VxpadDiscovery.h"
#include "platform/api/WindowObject.h"
#include "platform/api/clipboard/DragManager.h"
#include "platform/api/extensions/PackagedExtensions.h"
#include "platform/api/extensions/host/NativeExtension.h"
#include "platform/api/sql/CodecVfs.h"
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/app/CTStandaloneViewController.h"
#include "platform/ios/app/PlayerLifecycleListener.h"
#include "platform/ios/audio/AudioQueue.h"
#include "platform/ios/audio/AudioQueueStreamOutput.h"
#include "platform/ios/audio/ClockedAudioSink.h"
#include "platform/ios/audio/SoundMixIOS.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/CTPlayerTimerGlue.h"
#include "platform/ios/player/CTStagePlatforms.h"
#include "platform/ios/player/IOSWorkerIsolate.h"
#include "platform/ios/player/WindowInitOptionsData.h"
#include "platform/ios/player/texture/IOSVideoTexture.h"
#include "platform/ios/sensors/CTDeviceServices.h"
#include "platform/ios/sensors/MainQueue.h"
#include "platform/ios/sensors/StageOrientation.h"
#include "platform/ios/services/SystemProxySettings.h"
#include "platform/ios/text/CTDeviceTextContext.h"
#include "platform/linux/HostCamera.h"
#include "platform/linux/HostMediaLibrary.h"
#include "platform/linux/HostMicrophone.h"
#include "platform/linux/HostWebViews.h"
#include "platform/linux/SoftwareVideoRows.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/decoder/AacSoundDecoder.h"
#include "platform/linux/decoder/HostMediaDecoder.h"
#include "platform/linux/decoder/HostVideoPlayer.h"
#include "platform/linux/tests/extensionscript/HostExtensionSymbols.h"
#include "player/core/vm/PlayerWorkerIsolate.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/input/StageVideoHooks.h"
#include "player/platformlib/ScriptSupport.h"
#include "player/sharedobjects/natives/SharedObjectClass.h"
#include "render/3d/core/S3tcCompressor.h"
#include "render/3d/gl/Context3DForView.h"
#include "render/3d/kgal/KGALTranslator.h"
#include "render/bitmap/bitmapdata/JxrBitmapEncoder.h"
#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/bitmap/codecs/JxrBitmapDecoder.h"
#include "render/bitmap/codecs/KtfBitmapDecoder.h"
#include "render/bitmap/filters/FilterListEntry.h"
#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/device/display/MediaPlaneHooks.h"
#include "render/gpu/device/display/SoftwareVideoPlane.h"
#include "render/gpu/device/display/StageVideoPlanes.h"
#include "render/gpu/device/display/VideoTextureSurface.h"
#include "render/gpu/filters/GPUFilters.h"
#include "render/gpu/shapes/draw/GPUNodeDrawing.h"
#include "render/gpu/shapes/glyphs/GlyphAtlasCache.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/surfaces/DisplayContexts.h"
#include "render/software/surfaces/cached/CachedSurfaceEntry.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/workers/player/WorkerPlayerRun.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/Saffron.h"
#include "text/classic/natives/TextFieldObject.h"
#include "text/engine/natives/TextLineDrawing.h"

#include <cstdlib>
#include <vector>

namespace {

// The stubs of movies name the content libraries compiled in.
// Encrypted databases open through the codec's file layer.
// Tests on one machine point proxy discovery at their responder
// (VH_VXPAD_DESTINATION, an IPv4 address); the network's broadcast
// addresses otherwise.
void installDiscoveryDestination()
{
    const char* host = std::getenv("VH_VXPAD_DESTINATION");
    VxpadDiscovery::setDestinationOverride(host ? host : "");
}

void installSqlCodec()
{
    sqlengine::CodecVfs::install();
}

// Software video planes convert their frames' rows with the video
// codecs' colour conversion.
void installSoftwareVideoRows()
{
    registerSoftwareVideoRowConverter(&convertSoftwareVideoRows);
}

// The player describes its display surface from the device its GL
// display context draws with.
GLDeviceBase* glDeviceOf(DisplayContext* context)
{
    auto* gl = dynamic_cast<GLDisplayContext*>(context);
    return gl ? gl->device() : nullptr;
}

void installGLDeviceFinder()
{
    CTPlayer::setGLDeviceFinder(&glDeviceOf);
}

// Script reads window options back by the device's names ("modal" stays
// "modal").
void installWindowOptionNames()
{
    tvmplus::WindowInitOptionsObject::setOptionNamer(&windowOptionName);
}

// A worker's player gets a headless window in place of a screen.
void installWorkerPlayerPreparation()
{
    tvmplus::PlayerWorkerIsolate::setPlayerPreparation(&IOSWorkerIsolate::preparePlayer);
}

void installContext3DFactory()
{
    CTPlayer::setContext3DFactory(&createIOSContext3DForView);
}

void installProgramBlocks()
{
    tvmplus::installCompiledBlockTable(programBlocks());
}

// The process's mixer is the platform's, on whichever sink the session
// opens; so are the stream audio players' own outputs.
void installPlatformSoundMix()
{
    setSoundMixFactory(&SoundMixIOS::create);
    registerStreamAudioOutputs();
}

// A headless run's sound plays on the virtual clock: the device's tick
// steps it to the player's time (the session also steps it between ticks,
// so a tick inside a frame finds it there already). After each tick the
// mixer's clock pump runs too.
void installSoundClockStep()
{
    CTPlayerTimerGlue::setSoundClockStep([](int32_t nowMs) {
        if (auto* clocked = dynamic_cast<ClockedAudioSink*>(audioOutputSink()))
            clocked->advanceTo(nowMs);
        // A mixer whose audio queue failed to open keeps time by the clock.
        if (auto* mix = dynamic_cast<SoundMixIOS*>(&processSoundMix()); mix && mix->openError() != 0)
            mix->pumpByClock();
    });
}

// The player's message passes outside its frames run on the main queue.
void installMainThreadPoster()
{
    CTPlayer::setMainThreadPoster(
        [](std::function<void()> work) { MainQueue::shared().post(std::move(work)); });
}

// Every Stage from now on gets the device's platform object, the
// accelerometer reads the main stage's orientation and the rotation source
// the device's.
// The device's hardware decoder, a stand-in of our own, through the view's
// stage-video hooks (after the display filled the rest of them); the
// host's setting VH_HOST_MEDIA_DECODER=0 leaves a stream without it.
// The planes' colour matrices and video test come from the streams.
void installMediaPlaneHooks()
{
    MediaPlaneHooks hooks;
    // The planes' blit programs weigh luma, Cr and Cb (columns) into red,
    // green and blue (rows); the streams' matrix has rows blue, green, red
    // over luma, Cb, Cr. Its weights alone, as the software conversion of
    // the same pictures uses them: both modes show the same colours.
    hooks.fillYUVMatrix = [](int32_t space, bool videoRange, float out[9]) {
        float m[9];
        colorMatrixBase(space, videoRange ? 0 : 1, m);
        static constexpr int kFrom[9] = { 6, 8, 7, 3, 5, 4, 0, 2, 1 };
        for (int i = 0; i < 9; ++i)
            out[i] = m[kFrom[i]];
    };
    hooks.streamShowsVideo = [](const void* stream) {
        return static_cast<const NetStream*>(stream)->codecs().videoCodec != kNoCodec;
    };
    setMediaPlaneHooks(hooks);
}

// A Video attached to a script NetStream finds the stream it shows.
void installVideoStreamLookup()
{
    tvmplus::VideoObject::setStreamLookup([](tvmplus::ScriptObject* object) -> NetStream* {
        auto* stream = dynamic_cast<tvmplus::NetStreamObject*>(object);
        return stream ? stream->stream() : nullptr;
    });
}

// The file player reads MP4-family files through the box parser.
void installMp4ContainerReader()
{
    setMp4ContainerFactory(&makeMp4ContainerReader);
}

void installProgressiveVideoSink()
{
    ProgressiveVideoLoader::setSinkFactory(&progressiveVideoSinkFor);
}

void installHostMediaDecoder()
{
    StageVideoHooks hooks = stageVideoHooks();
    hooks.createDecoder = [](DisplayContext*, int32_t codec, bool) -> MediaDecoder* {
        if (!hostMediaDecoderEnabled() || (codec != kCodecAvc && codec != kNoCodec))
            return nullptr;
        return HostMediaDecoder::create();
    };
    setStageVideoHooks(hooks);
    // A stream's AAC through the threaded decoder's audio decoder.
    SoundCodecDecoder::setAacDecoderFactory(
        []() -> MediaDecoder* { return hostMediaDecoderEnabled() ? HostMediaDecoder::create() : nullptr; });
    // And through a stream audio player: the platform's audio services
    // decode AAC whatever the hardware decoder's setting.
    SoundMixHooks sound = soundMixHooks();
    sound.createDecoder = [](CorePlayer*, uint32_t shiftedCodec) -> std::unique_ptr<SoundDecoder> {
        if (shiftedCodec != soundformat::kCodecAac << 4)
            return nullptr;
        return std::make_unique<AacSoundDecoder>();
    };
    setSoundMixHooks(sound);
}

void installStagePlatforms()
{
    tvmplus::registerStagePlatformServices(&makeStagePlatform);
    stageorientation::setReader(&MainStagePlatform::currentOrientation);
    stageorientation::setDeviceReader(&CTStandaloneViewController::currentDeviceOrientation);
}

// Both of the shared objects' folders are the one "#SharedObjects" folder of
// the documents directory here: this host keeps the application's store and
// the second store under one root.
VexaFileString sharedObjectsFolder(CTFileManager& files)
{
    VexaFileString folder;
    if (files.getDocumentsDirectory(folder))
        folder.appendComponent("#SharedObjects");
    return folder;
}

int backupExclusionOf(tvmplus::SharedObjectFolder)
{
    CTFileManager files;
    const VexaFileString folder = sharedObjectsFolder(files);
    if (!files.isDirectory(folder))
        return -1;
    return files.isExcludedFromBackup(folder) ? 1 : 0;
}

void markBackupExclusion(tvmplus::SharedObjectFolder, bool excluded)
{
    CTFileManager files;
    files.setExcludedFromBackup(sharedObjectsFolder(files), excluded);
}

// Each player's drag manager is the device's, on which no drag starts.
void installDragManagerFactory()
{
    CorePlayer::setDragManagerFactory(
        { &tvmplus::DragManager::createForPlayer, &tvmplus::DragManager::releaseForPlayer });
}

// SharedObject.preventBackup reads and sets the folders' backup mark.
// The packaged extensions' entry points (the game's, then the host's test
// extension's), and the bundle's switch that names them after their
// extension's id.
const VREStaticSymbol* programExtensionSymbols()
{
    static const std::vector<VREStaticSymbol> table = [] {
        std::vector<VREStaticSymbol> rows;
        for (const VREStaticSymbol* list : { staticExtensionSymbols, hostExtensionSymbols })
            for (const VREStaticSymbol* row = list; row->name; ++row)
                rows.push_back(*row);
        rows.push_back({ nullptr, nullptr });
        return rows;
    }();
    return table.data();
}

void installExtensionSymbols()
{
    extensions::setStaticExtensionSymbols(programExtensionSymbols());
    extensions::setHideExtensionSymbolsSource([] {
        const CTAppDescriptor* descriptor = CTAppDescriptor::active();
        const CTAppDescriptor::Value* value = descriptor ? descriptor->value("CTHideZneSymbols") : nullptr;
        return value && value->boolValue();
    });
}

void installBackupExclusion()
{
    tvmplus::registerBackupExclusionQuery(&backupExclusionOf, &markBackupExclusion);
}

const HostHook kHooks[] = {
    { "installDisplayContexts", "render/software/surfaces", &installDisplayContexts },
    { "installGlyphCaches", "render/gpu/shapes/glyphs", &installGlyphCaches },
    { "installSoftwareRaster", "render/software/raster", &installSoftwareRaster },
    { "installGPUNodeDrawing", "render/gpu/shapes/draw", &installGPUNodeDrawing },
    { "installGPUFilters", "render/gpu/filters", &installGPUFilters },
    { "installKGALTranslation", "render/3d/kgal", &kgal::installKGALTranslation },
    { "S3tcCompressor::registerJob", "render/3d/core", &S3tcCompressor::registerJob },
    // A Stage3D's request makes a GL back end on its view's display.
    { "CTPlayer::setContext3DFactory", "render/3d/gl", &installContext3DFactory },
    { "installCachedSurfaces", "render/software/surfaces/cached", &installCachedSurfaces },
    { "installStageVideoPlanes", "render/gpu/device/display", &installStageVideoPlanes },
    { "registerSoftwareVideoRowConverter", "render/gpu/device/display", &installSoftwareVideoRows },
    // Video pictures go to the GPU display's video textures as planes.
    { "installVideoTextureTargets", "render/gpu/device/display", &installVideoTextureTargets },
    // Placed video characters decode their streams through frame sources.
    { "installVideoNodeHooks", "media/video/frames", &installVideoNodeHooks },
    { "CTPlayer::setGLDeviceFinder", "render/gpu/device/display", &installGLDeviceFinder },
    { "installFilterListReader", "render/bitmap/filters", &installFilterListReader },
    { "installBitmapDefinitions", "render/bitmap/codecs", &installBitmapDefinitions },
    // JPEG XR movie bitmaps and loaded files, through the codec.
    { "installJxrBitmapDecoder", "render/bitmap/codecs", &installJxrBitmapDecoder },
    // BitmapData.encode's JPEG XR output, through the codec.
    { "installJxrBitmapEncoder", "render/bitmap/bitmapdata", &installJxrBitmapEncoder },
    // Texture container files as preview sheets of their levels and families.
    { "installKtfBitmapDecoder", "render/bitmap/codecs", &installKtfBitmapDecoder },
    { "Saffron::install", "text/classic", &Saffron::install },
    { "installFieldDrawing", "text/classic", &installFieldDrawing },
    // Text-block lines on the stage draw their glyphs as outlines.
    { "installTextLineDrawing", "text/engine/natives", &tvmplus::installTextLineDrawing },
    // Device-font fields are measured by the font engine.
    { "installPlatformTextRenderer", "platform/ios/text", &installPlatformTextRenderer },
    { "installStagePlatforms", "platform/ios/player", &installStagePlatforms },
    // The device's sensor hub, over the motion and location services that
    // the scripted input feeds.
    { "CTDeviceServices::install", "platform/ios/sensors", &CTDeviceServices::install },
    { "installCompiledBlockTable", "runtime/vm/exec", &installProgramBlocks },
    // A movie's script makes the player's VM core when it first needs it.
    { "installScriptSupport", "player/platformlib", &tvmplus::installScriptSupport },
    // A field's script, key and IME hooks, before any field is made.
    { "installTextFieldHooks", "text/classic/natives", &tvmplus::installTextFieldHooks },
    { "setSoundMixFactory", "media/sound", &installPlatformSoundMix },
    // A started Worker runs a player of its own.
    { "installWorkerPlayer", "runtime/workers/player", &tvmplus::installWorkerPlayer },
    { "PlayerWorkerIsolate::setPlayerPreparation", "player/core/vm", &installWorkerPlayerPreparation },
    { "WindowInitOptionsObject::setOptionNamer", "platform/api", &installWindowOptionNames },
    { "CorePlayer::setDragManagerFactory", "platform/api/clipboard", &installDragManagerFactory },
    // StageWebView's device view over the host's page engine.
    { "installStageWebViews", "platform/linux", &installStageWebViews },
    // The stage's relayouts reach the display objects that ask for them.
    { "installStageLayoutHook", "player/display/natives", &tvmplus::installStageLayoutHook },
    { "CTPlayerTimerGlue::setSoundClockStep", "platform/ios/audio", &installSoundClockStep },
    { "CTPlayer::setMainThreadPoster", "platform/ios/sensors", &installMainThreadPoster },
    // Each player hears the application's lifecycle through the listener.
    { "PlayerLifecycleListener::install", "platform/ios/app", &PlayerLifecycleListener::install },
    // The SQL API's databases read and write their pages through the codec.
    { "CodecVfs::install", "platform/api/sql", &installSqlCodec },
    { "registerBackupExclusionQuery", "player/sharedobjects/natives", &installBackupExclusion },
    { "setStaticExtensionSymbols", "platform/api/extensions/host", &installExtensionSymbols },
    // Socket policy files are fetched over the player's TCP client.
    { "PolicySocketConnector::install", "net/access/security/sockets", &PolicySocketConnector::install },
    // The device's proxy settings, read once, answer the HTTP client.
    { "SystemProxySettings::install", "platform/ios/services", &SystemProxySettings::install },
    { "installDiscoveryDestination", "platform/linux", &installDiscoveryDestination },
    // The stand-in cameras serve the camera list and the Camera class.
    { "installHostCameras", "platform/linux", &installHostCameras },
    // The stand-in microphone serves the device list and the Microphone class.
    { "installHostMicrophones", "platform/linux", &installHostMicrophones },
    // The stand-in hardware decoder the view hands streams.
    { "StageVideoHooks::createDecoder", "platform/linux", &installHostMediaDecoder },
    { "setMediaPlaneHooks", "render/gpu/device/display", &installMediaPlaneHooks },
    // Streams a StageVideo shows play on the stand-in device media player.
    { "installStageVideoPlayback", "media/stagevideo", &installStageVideoPlayback },
    { "HostVideoPlayer::install", "platform/linux/decoder", &HostVideoPlayer::install },
    // Streams a device video texture shows play on the same player.
    { "installVideoTexturePlayback", "platform/ios/player/texture", &installVideoTexturePlayback },
    // A stream's pictures on the Videos attached to it.
    { "VideoObject::setStreamLookup", "media/stream", &installVideoStreamLookup },
    // The player's walks of its streams pause, resume and suspend them.
    { "NetStream::installStreamOperations", "media/stream/netstream", &NetStream::installStreamOperations },
    { "setMp4ContainerFactory", "media/stream/file/mp4", &installMp4ContainerReader },
    // A progressive play's download feeds the stream's file player.
    { "ProgressiveVideoLoader::setSinkFactory", "media/stream", &installProgressiveVideoSink },
    // The stand-in photo album and pickers serve CameraRoll and CameraUI.
    { "installHostMediaLibrary", "platform/linux", &installHostMediaLibrary },
};

} // namespace

std::span<const HostHook> hostHooks()
{
    return kHooks;
}

void installHostHooks()
{
    for (const HostHook& hook : kHooks)
        hook.install();
}
