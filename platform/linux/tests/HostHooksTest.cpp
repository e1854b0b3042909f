// Every hook the subsystems declare is registered when a HostSession has
// started: each install function a header declares (found by reading the
// tree, so that a new one fails here until it joins) is either a row of the
// host's start-up table (HostHooks.cpp), with the folder that declares it,
// or named below as run from within another; and each row's hook table is
// filled once the session is made.
#include "platform/linux/HostHooks.h"
#include "media/library/MediaLibraryBackend.h"
#include "media/stagevideo/DeviceVideoPlayer.h"
#include "media/stream/file/FilePlayback.h"
#include "media/stream/netstream/StreamController.h"
#include "net/access/security/sockets/PolicySocket.h"
#include "net/access/url/Zarn_PlayerURLAdapter.h"
#include "net/mediaserver/transport/VxpadDiscovery.h"
#include "platform/api/extensions/host/NativeExtension.h"
#include "platform/api/sql/CodecVfs.h"
#include "platform/linux/HostCamera.h"
#include "platform/linux/HostMediaLibrary.h"
#include "platform/linux/HostMicrophone.h"
#include "platform/linux/HostSession.h"

#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundMixHooks.h"
#include "media/video/natives/VideoObject.h"
#include "platform/api/WindowObject.h"
#include "platform/api/files/AsyncTaskRunner.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/audio/SoundMixIOS.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/CTPlayerTimerGlue.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "player/core/BackgroundJobs.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerStreams.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerWorkerIsolate.h"
#include "player/core/vm/StageHooks.h"
#include "player/display/BackgroundTasks.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/FilterListHooks.h"
#include "player/display/GPUNodeHooks.h"
#include "player/display/RasterFrameHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/StagePlatformServices.h"
#include "player/display/TextLineEdges.h"
#include "player/display/VideoNodeHooks.h"
#include "player/input/StageVideoHooks.h"
#include "player/input/TextFieldKeys.h"
#include "player/movie/BitmapCoreFactory.h"
#include "player/movie/MovieConsumers.h"
#include "player/sharedobjects/natives/SharedObjectClass.h"
#include "render/3d/core/S3tcCompressor.h"
#include "render/3d/glsl/GLSLProgramBuilder.h"
#include "render/bitmap/bitmapdata/BitmapEncoders.h"
#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/gpu/device/display/MediaPlaneHooks.h"
#include "render/gpu/device/display/SoftwareVideoPlane.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/GPUShapeDrawEntry.h"
#include "render/software/filters/FilterList.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "text/classic/EDevice.h"
#include "text/classic/TextFieldHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// What each row of the start-up table fills, as the layer that calls it
// reads it.
const std::map<std::string, std::function<bool()>> kFilled = {
    { "installDisplayContexts", [] { return DisplayContextEntry::get() != nullptr; } },
    { "setSoundMixFactory", [] { return dynamic_cast<SoundMixIOS*>(&processSoundMix()) != nullptr; } },
    { "installGlyphCaches", [] { return GPURenderer2D::glyphCacheHooks() != nullptr; } },
    { "installSoftwareRaster", [] { return RenderTarget::rasterHooks() && rasterFrameHooks(); } },
    { "installGPUNodeDrawing", [] { return gpuNodeHooks() && gpuShapeDrawEntry(); } },
    { "installGPUFilters", [] { return GPURenderer2D::filterHooks() != nullptr; } },
    { "installVideoNodeHooks", [] { return videoNodeHooks().placed != nullptr; } },
    { "installKGALTranslation", [] { return GLSLProgramBuilder::kgalTranslation() != nullptr; } },
    { "S3tcCompressor::registerJob",
        [] {
            // The job is looked up by its kind and compared with the function itself, so another
            // function registered under that kind fails here just as an empty slot does.
            return registeredBackgroundJob(S3tcCompressor::kJobKind) == &S3tcCompressor::runCompressionBand;
        } },
    { "installCachedSurfaces", [] { return CachedSurfaceHooks::installed() != nullptr; } },
    { "installStageVideoPlanes", [] { return stageVideoHooks().planeCount != nullptr; } },
    { "StageVideoHooks::createDecoder",
        [] {
            // One row fills two tables, the stage video's and the sound mix's. Both are looked at,
            // since a row that reached just one of them would leave the other without a decoder
            // maker.
            return stageVideoHooks().createDecoder != nullptr && soundMixHooks().createDecoder != nullptr;
        } },
    { "installStageVideoPlayback", [] { return nativeVideoPlaybackHooks().play != nullptr; } },
    { "installVideoTexturePlayback", [] { return videoTexturePlaybackHooks().play != nullptr; } },
    { "HostVideoPlayer::install", [] { return makeDeviceVideoPlayer("file:/clip.mp4") != nullptr; } },
    { "installHostMediaLibrary",
        [] {
            // The first operand matters: if neither the host's library nor the backend were set,
            // two nulls would compare equal and the row would count as filled.
            return hostMediaLibrary() && medialibrary::mediaLibraryBackend().get() == hostMediaLibrary();
        } },
    { "setMediaPlaneHooks",
        [] {
            return mediaPlaneHooks().fillYUVMatrix != nullptr
                && mediaPlaneHooks().streamShowsVideo != nullptr;
        } },
    { "VideoObject::setStreamLookup", [] { return tvmplus::VideoObject::streamLookup() != nullptr; } },
    { "NetStream::installStreamOperations", [] { return streamOperations().resumePlayback != nullptr; } },
    { "setMp4ContainerFactory", [] { return mp4ContainerFactory() != nullptr; } },
    { "ProgressiveVideoLoader::setSinkFactory",
        [] { return ProgressiveVideoLoader::sinkFactory() != nullptr; } },
    { "registerSoftwareVideoRowConverter", [] { return softwareVideoRowConverter() != nullptr; } },
    { "installVideoTextureTargets", [] { return videoTargetHooks() && videoTargetHooks()->upload; } },
    { "installFilterListReader", [] { return filterListHooks() && filterRecordReaders(); } },
    { "installBitmapDefinitions", [] { return bitmapCoreFactory() != nullptr; } },
    { "installJxrBitmapDecoder",
        [] { return registeredExternalImageDecoder(BitmapDecoderKind::JpegXr) != nullptr; } },
    { "installJxrBitmapEncoder", [] { return registeredJpegXrEncoder() != nullptr; } },
    { "installKtfBitmapDecoder",
        [] { return registeredExternalImageDecoder(BitmapDecoderKind::TextureContainer) != nullptr; } },
    { "Saffron::install", [] { return CTGlobals::glyphRendererHooks().create != nullptr; } },
    { "installFieldDrawing", [] { return textFieldHooks().nodeAllowsAdvancedText != nullptr; } },
    { "installTextLineDrawing", [] { return textLineEdgeBuilder() != nullptr; } },
    { "PlayerWorkerIsolate::setPlayerPreparation",
        [] { return tvmplus::PlayerWorkerIsolate::playerPreparation() != nullptr; } },
    { "WindowInitOptionsObject::setOptionNamer",
        [] { return tvmplus::WindowInitOptionsObject::optionNamer() != nullptr; } },
    { "installPlatformTextRenderer", [] { return EDevice::factory() != nullptr; } },
    { "installStagePlatforms", [] { return tvmplus::registeredStagePlatformServices() != nullptr; } },
    { "CTDeviceServices::install", [] { return CTGlobals::deviceServicesHooks().create != nullptr; } },
    { "installCompiledBlockTable", [] { return tvmplus::installedCompiledBlockTable() == programBlocks(); } },
    { "installScriptSupport",
        [] { return CorePlayer::vmBindingMaker() && tvmplus::registeredStageHooks(); } },
    { "installTextFieldHooks",
        [] { return textFieldHooks().scriptObjectListens && textFieldInputHooks().key; } },
    { "installWorkerPlayer", [] { return tvmplus::PlayerWorkerIsolate::workerBody() != nullptr; } },
    { "CTPlayerTimerGlue::setSoundClockStep", [] { return CTPlayerTimerGlue::soundClockStep() != nullptr; } },
    { "CTPlayer::setMainThreadPoster", [] { return CTPlayer::mainThreadPoster() != nullptr; } },
    { "CTPlayer::setGLDeviceFinder", [] { return CTPlayer::glDeviceFinder() != nullptr; } },
    { "CTPlayer::setContext3DFactory", [] { return CTPlayer::context3DFactory() != nullptr; } },
    { "PlayerLifecycleListener::install", [] { return CTPlayer::lifecycleListener() != nullptr; } },
    { "CodecVfs::install", [] { return sqlengine::CodecVfs::installed(); } },
    { "CorePlayer::setDragManagerFactory",
        [] { return CorePlayer::dragManagerFactory().create != nullptr; } },
    { "installStageWebViews", [] { return CTPlayer::stageWebViewMaker() != nullptr; } },
    { "installStageLayoutHook", [] { return DisplayList::stageLayoutHook() != nullptr; } },
    { "registerBackupExclusionQuery",
        [] {
            // The query and the setter are two registrations of one row; the backup mark test
            // further down calls both.
            return tvmplus::registeredBackupExclusionQuery() && tvmplus::registeredBackupExclusionSetter();
        } },
    { "SystemProxySettings::install", [] { return Zarn_PlayerURLAdapter::proxyLookup() != nullptr; } },
    { "installDiscoveryDestination",
        [] {
            // The expected value is read from the same environment variable at the time of the
            // check, so the test holds in a shell that sets it and in one that does not. getenv
            // gives null for an unset variable, which becomes an empty text before the comparison.
            const char* host = std::getenv("VH_VXPAD_DESTINATION");
            return VxpadDiscovery::destinationOverride() == (host ? host : "");
        } },
    { "setStaticExtensionSymbols",
        [] {
            // Both initializers are looked up by name, so a symbol table that carries one of them
            // but not the other fails.
            return extensions::findStaticExtensionSymbol("LetterboxInitializer") != nullptr
                && extensions::findStaticExtensionSymbol("HostStatusInitializer") != nullptr;
        } },
    { "PolicySocketConnector::install", [] { return PolicyFileManager::connector() != nullptr; } },
    { "installHostCameras", [] { return PlatformCameraManager::instance().backend() != nullptr; } },
    { "installHostMicrophones", [] { return MicrophoneDeviceList::instance().backend() != nullptr; } },
};

// Install functions that run from within another (or from the object that
// needs them), with where they run: no row of their own.
const std::map<std::string, const char*> kRunWithin = {
    { "installEditTextHooks", "installFieldDrawing" },
    { "installStaticTextGlyphs", "installFieldDrawing" },
    { "installStaticDeviceText", "installPlatformTextRenderer" },
    { "installFieldNodeHooks", "RichEdit's constructor" },
    { "installPlayerVariableBindings", "installFieldDrawing" },
    { "installSoundMixHooks", "CorePlayer's constructor" },
    { "installFieldImageHost", "installPlatformLibraries" },
    { "installLegacyTextRenderer", "installPlatformLibraries" },
    { "installInteractiveTextHooks", "installPlatformLibraries" },
    { "editcommands::install", "installPlatformLibraries" },
    { "installStageVideoObjects", "installPlatformLibraries" },
    { "installStage3D", "installPlatformLibraries" },
    { "installFilterObjects", "installPlatformLibraries" },
    { "installBitmapData", "installPlatformLibraries" },
    { "installLegacyBitmapNatives", "installPlatformLibraries" },
    { "installLegacyTextNatives", "installPlatformLibraries" },
    { "installLegacyInterfaceTexts", "installPlatformLibraries" },
    { "legacyxmlsocket::install", "installPlatformLibraries" },
    { "installExternalInterface", "installPlatformLibraries" },
    { "localconnection::install", "installPlatformLibraries" },
    { "ScriptAwareSession::install", "installPlatformLibraries" },
    { "installRtmfpTransport", "installPlatformLibraries" },
    { "netconnectionnatives::install", "ScriptAwareSession::install" },
    { "NetStreamObject::install", "installPlatformLibraries" },
    { "netstreamnatives::install", "NetStreamObject::install" },
    { "installCaptureNatives", "installPlatformLibraries" },
    { "legacycapture::install", "installCaptureNatives" },
    { "installLegacyVideoSources", "installPlatformLibraries" },
    { "NetGroupObject::install", "installPlatformLibraries" },
    { "netgroupnatives::install", "NetGroupObject::install" },
    { "installShaderFill", "installPlatformLibraries" },
    { "installShaderBlend", "installPlatformLibraries" },
    { "SimpleButtonObject::installHooks", "installPlatformLibraries" },
    { "TVM1MovieObject::installHooks", "installPlatformLibraries" },
    { "SharedObject::installLegacyNative", "installPlatformLibraries" },
    { "installScriptSharedObjects", "installPlatformLibraries" },
    { "installPlatformLibraries", "installScriptSupport" },
    { "installShaderFilterInterpreter", "installFilterObjects" },
    { "installContentDecodeHooks", "installBitmapDefinitions" },
    { "installGPUShapeDrawing", "installGPUNodeDrawing" },
    { "installBitmapCoreTextures", "GPURenderer2D's constructor" },
    { "installDisplayRecords", "installSoftwareRaster" },
    { "installLineStroker", "installSoftwareRaster" },
    { "installBlitSpanFunctions", "the raster's tables" },
    { "RColor::installDefaults", "RColor itself" },
    { "installSurfaces3D", "installDisplayContexts" },
    { "ZeroCountTable::installPinnedPages", "the collector's zero-count table" },
    { "CorePlayer::installStackPinner", "CorePlayer's constructor" },
    { "installHostHooks", "HostSession's constructor" },
    // The base hub's maker; the device's hub installs its own instead.
    { "DeviceServices::install", "CTDeviceServices::install" },
};

// The cast keeps std::isalnum defined: a plain char may be negative for the bytes of UTF-8 text in
// a header, and the function takes just unsigned char values and EOF. A colon is no word
// character, so an identifier read with this ends before "::".
bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The identifier at text[at] (empty when there is none).
std::string identifierAt(const std::string& text, size_t at)
{
    // The bound is tested before the character is read, so an identifier may run up to the end of
    // the text.
    size_t end = at;
    while (end < text.size() && isWordChar(text[end]))
        ++end;
    // at may equal the text's size, which gives an empty string; a position beyond the size would
    // make substr throw. The callers pass what skipBlanks returns from a position inside the text
    // or at its end.
    return text.substr(at, end - at);
}

// A newline is not skipped, so a scan that starts in a line never leaves it. installDeclarations
// relies on this: its positions stay at or before the line's end, and a parenthesis on the
// following line is not found.
size_t skipBlanks(const std::string& text, size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at;
}

// The braces that class, struct and namespace heads open, with the head's
// name and whether it is a class.
std::map<size_t, std::pair<bool, std::string>> namedScopes(const std::string& text)
{
    // Keyed by the position of the opening brace, so that installFunctionsIn can ask, on meeting a
    // brace, whether it opens a named scope. The flag is true for class and struct, false for
    // namespace.
    std::map<size_t, std::pair<bool, std::string>> named;
    for (const char* keyword : { "class", "struct", "namespace" }) {
        const std::string word = keyword;
        // Several keywords may lead to the same brace, and the one stored last wins. In "template
        // <class T> class Foo {" the first "class" stores T for the brace and the second replaces
        // it with Foo. With "struct Foo" the same happens, because the struct pass runs after the
        // class pass.
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            // The keyword must stand as a whole word: "subclass" fails on the left and "classes"
            // on the right. When the keyword ends the text, the index equals the size, where a
            // std::string gives a null character, which is not blank.
            if ((at > 0 && isWordChar(text[at - 1]))
                || !std::isblank(static_cast<unsigned char>(text[at + word.size()])))
                continue;
            // The first identifier after the keyword is the name, so "class Foo final : public Bar
            // {" gives Foo. In "namespace {" there is none, and the brace stays unnamed.
            const std::string name = identifierAt(text, skipBlanks(text, at + word.size()));
            // The first of these characters tells a head from a mere mention. "class Foo;" stops
            // at the semicolon, and "void f(struct Foo* p) {" stops at the closing parenthesis, so
            // the function's body is not taken for Foo's scope.
            const size_t stop = text.find_first_of(";{}()", at);
            if (!name.empty() && stop != std::string::npos && text[stop] == '{')
                named[stop] = { word != "namespace", name };
        }
    }
    // Braces missing from this map, such as those of enums or function bodies, still count as
    // scopes in installFunctionsIn, but without a name.
    return named;
}

// Where each line "[static ]void installX()" names its function.
std::map<size_t, std::string> installDeclarations(const std::string& text)
{
    // Keyed by where the name starts, not by where the line starts. The map's order is the order
    // in the text, which lets installFunctionsIn walk both side by side.
    std::map<size_t, std::string> found;
    for (size_t line = 0; line < text.size();) {
        // For a last line without a newline find gives npos, and the minimum turns that into the
        // text's size.
        const size_t end = std::min(text.find('\n', line), text.size());
        size_t at = skipBlanks(text, line);
        // compare shortens the range at the end of the text, so a remainder of fewer than 7
        // characters is merely unequal. It would throw for a start beyond the size, which
        // skipBlanks does not reach from inside the text.
        if (text.compare(at, 7, "static ") == 0)
            at = skipBlanks(text, at + 7);
        // The return type has to open the line, apart from blanks and "static". A line that begins
        // with a comment mark is therefore no declaration, even when it quotes one.
        if (text.compare(at, 5, "void ") == 0) {
            // Traced for "    static void installX();": the blanks end at 4, "static " at 11 and
            // "void " at 16, where the name starts. Its 8 characters put open at 24 and close at
            // 25, both before the line's end at 27, so 16 is stored with installX.
            at = skipBlanks(text, at + 5);
            const std::string name = identifierAt(text, at);
            const size_t open = skipBlanks(text, at + name.size());
            // The next character after the parenthesis, blanks aside, must close it. For
            // "installX(Sink* sink)" it is the S, so an installer with a parameter is left out.
            // What follows the closing parenthesis is not looked at, so an inline definition
            // counts like a declaration.
            const size_t close = open < end ? skipBlanks(text, open + 1) : end;
            if (name.starts_with("install") && open < end && text[open] == '(' && close < end
                && text[close] == ')')
                found[at] = name;
        }
        // Steps over the newline. After a last line without one this lies beyond the size and ends
        // the loop.
        line = end + 1;
    }
    return found;
}

// The install functions without parameters that text declares, each
// qualified by its class (or, for a bare "install", its namespace): the
// scopes are followed brace by brace.
std::vector<std::string> installFunctionsIn(const std::string& text)
{
    const std::map<size_t, std::pair<bool, std::string>> named = namedScopes(text);
    const std::map<size_t, std::string> declared = installDeclarations(text);
    std::vector<std::string> found;
    // The scopes open at the current position, innermost last. An unnamed one is held as false
    // with an empty name.
    std::vector<std::pair<bool, std::string>> scopes;
    auto next = declared.begin();
    // Positions in declared rise, so one forward iterator is enough. The walk ends with the last
    // declaration, and the text after it does not matter.
    for (size_t at = 0; at < text.size() && next != declared.end(); ++at) {
        if (next->first == at) {
            std::string function = next->second;
            // The innermost scope alone decides the name: an install in class A inside namespace n
            // becomes "A::install", without the n. These are the spellings that the start-up
            // table, kFilled and kRunWithin must use.
            const std::pair<bool, std::string> inner
                = scopes.empty() ? std::pair<bool, std::string> {} : scopes.back();
            // A class qualifies whatever it declares; a namespace does so for a bare "install"
            // alone. Thus installX in namespace n stays "installX", while install there becomes
            // "n::install". At file level, or directly inside an unnamed brace, the name is left
            // as it is.
            if (!inner.second.empty() && (inner.first || function == "install"))
                function = inner.second + "::" + function;
            found.push_back(function);
            ++next;
        }
        // Unnamed braces are pushed too. Without them the closing brace of an enum or an inline
        // body would pop the class around it, and the declarations after it would lose their
        // qualifier.
        if (text[at] == '{') {
            const auto scope = named.find(at);
            scopes.push_back(scope == named.end() ? std::pair<bool, std::string> {} : scope->second);
        } else if (text[at] == '}' && !scopes.empty()) {
            // The empty test comes first because pop_back on an empty vector is undefined; a
            // closing brace with no partner is passed over.
            scopes.pop_back();
        }
    }
    return found;
}

// Every such function a header outside tests declares, with the folder of
// its header.
std::map<std::string, std::string> declaredInstallFunctions()
{
    const std::filesystem::path root = VH_SOURCE_ROOT;
    std::map<std::string, std::string> found;
    // The iterator is written out, not hidden in a range-for, because skipping a folder needs a
    // call on it.
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != decltype(it)(); ++it) {
        const std::string name = it->path().filename().string();
        // The test is by folder name at any depth. The root itself is not among the entries, so a
        // checkout in a folder called "build" is still read.
        if (it->is_directory() && (name == "build" || name == "tests" || name.starts_with("."))) {
            // This takes effect at the next increment, which the continue leads to: the folder is
            // passed without its contents being visited.
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->path().extension() != ".h")
            continue;
        std::ifstream in(it->path());
        std::stringstream text;
        text << in.rdbuf();
        // The folder is stored relative to the root with no trailing slash, as in "platform/linux"
        // for a header there, and that text is compared with a row's owner. The map holds one
        // folder for a function name, so headers that declare the same qualified name share an
        // entry.
        for (const std::string& function : installFunctionsIn(text.str()))
            found[function] = std::filesystem::relative(it->path().parent_path(), root).string();
    }
    return found;
}

// Compares three lists: the table's rows, the functions found in the headers, and the names in
// kRunWithin. It needs no session, since it looks at names and folders and not at what the hooks
// fill.
TEST(HostHooksTest, EveryDeclaredInstallFunctionRunsAtStartUp)
{
    std::set<std::string> rows;
    for (const HostHook& hook : hostHooks()) {
        // insert reports false in second when the name is there already, which is how a row listed
        // twice shows.
        EXPECT_TRUE(rows.insert(hook.name).second) << "twice: " << hook.name;
        EXPECT_TRUE(kFilled.contains(hook.name)) << hook.name << " has no check of what it fills";
    }
    const std::map<std::string, std::string> declared = declaredInstallFunctions();
    // An empty result would let the loop that follows pass without checking anything, so the test
    // stops here if the tree gave too few functions.
    ASSERT_GT(declared.size(), 20u) << "the headers were not read from " << VH_SOURCE_ROOT;
    for (const auto& [function, folder] : declared) {
        SCOPED_TRACE(function + " in " + folder);
        EXPECT_TRUE(rows.contains(function) || kRunWithin.contains(function))
            << "a new hook: give it a row in HostHooks.cpp (or name where it runs)";
    }
    for (const HostHook& hook : hostHooks()) {
        // Rows whose function does not begin with "install", such as setSoundMixFactory, or takes
        // parameters are not among the scanned declarations, so their owner is not compared.
        const auto at = declared.find(hook.name);
        // The block table's installer takes the table: it is declared with it.
        if (at != declared.end()) {
            EXPECT_EQ(at->second, hook.owner) << hook.name;
        }
    }
    // The reverse direction: a name in kRunWithin that no header declares any more, say after a
    // rename, fails and has to be updated. The text saying where it runs is for the reader and is
    // not compared.
    for (const auto& [function, where] : kRunWithin)
        EXPECT_TRUE(declared.contains(function)) << function << " is declared no longer";
}

TEST(HostHooksTest, EachHookIsFilledOnceTheSessionHasStarted)
{
    // Making the session runs the start-up table, so it must exist before the checks read the
    // hooks.
    HostSession session;
    for (const HostHook& hook : hostHooks()) {
        const auto check = kFilled.find(hook.name);
        // An assertion that ends the test, since the next line calls through the iterator and must
        // not do so at the map's end.
        ASSERT_NE(check, kFilled.end()) << hook.name;
        EXPECT_TRUE(check->second()) << hook.name << " (" << hook.owner << ") is not filled";
    }
    // The steps that need the session's own objects.
    EXPECT_EQ(backgroundTaskRunner(), &session.tasks()) << "AsyncTaskRunner::install";
    // The session is opened before its player is asked for. The cast then shows which class was
    // made: a player of another type gives null just as a missing one does.
    ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    EXPECT_NE(dynamic_cast<CTPlayer*>(session.player()), nullptr) << "CTPlayer::installFactory";
}

// SharedObject.preventBackup reads the mark that was set: the platform's
// answer for both folders is the backup mark of the store's one
// "#SharedObjects" folder, none until the folder exists.
TEST(HostHooksTest, TheSharedObjectsBackupMarkIsTheStoreFolders)
{
    HostSession session;
    // Both are fetched after the session is made, because a row of the start-up table registers
    // them, and tested before use, because they are called directly below.
    const tvmplus::BackupExclusionQuery query = tvmplus::registeredBackupExclusionQuery();
    const tvmplus::BackupExclusionSetter mark = tvmplus::registeredBackupExclusionSetter();
    ASSERT_TRUE(query && mark);
    CTFileManager files;
    VexaFileString folder;
    ASSERT_TRUE(files.getDocumentsDirectory(folder));
    folder.appendComponent("#SharedObjects");
    // The answer of -1 expected next stands for a folder that does not exist, so the test cannot
    // go on if one is there already.
    ASSERT_FALSE(files.exists(folder)) << "a session starts on a root of its own";
    EXPECT_EQ(query(tvmplus::SharedObjectFolder::Application), -1);
    ASSERT_TRUE(files.createDirectory(folder));
    // The folder now exists without a mark, so the answer goes from -1 to 0. It is asked through
    // the other enumerator than before, as both mean the same folder.
    EXPECT_EQ(query(tvmplus::SharedObjectFolder::SecondStore), 0);
    mark(tvmplus::SharedObjectFolder::Application, true);
    // Read back through the file manager and not the query, so that a setter and a query agreeing
    // merely with each other would not pass.
    EXPECT_TRUE(files.isExcludedFromBackup(folder));
    EXPECT_EQ(query(tvmplus::SharedObjectFolder::Application), 1);
    EXPECT_EQ(query(tvmplus::SharedObjectFolder::SecondStore), 1);
    // Cleared through the other enumerator than the one that set it: the following query for
    // Application goes from 1 to 0, which two separate marks would not do.
    mark(tvmplus::SharedObjectFolder::SecondStore, false);
    EXPECT_EQ(query(tvmplus::SharedObjectFolder::Application), 0);
}

} // namespace
