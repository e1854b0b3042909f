// platform/ios/app/ZarnRuntime.cpp
#include "platform/ios/app/ZarnRuntime.h"

#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityContextTable.h"
#include "net/access/security/SecurityDomainRecord.h"
#include "platform/api/ApplicationObject.h"
#include "platform/api/WindowObject.h"
#include "platform/api/files/FileObject.h"
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/app/CTAppController.h"
#include "platform/ios/app/ContentVersionGate.h"
#include "platform/ios/app/QMVPlayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/core/DebuggerSettings.h"
#include "player/core/PlayerEntry.h"
#include "player/core/VMBinding.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/PlayerWorkerIsolate.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <algorithm>
#include <filesystem>
#include <new>

namespace {

// The runtime lives in static storage: made on the first request, torn
// down once when the host's session ends (the session's end is this
// host's termination sequence), and made again when asked for after that.
alignas(ZarnRuntime) unsigned char g_storage[sizeof(ZarnRuntime)];
ZarnRuntime* g_runtime = nullptr;
bool g_destructionDone = false;
// The binding maker the runtime's wraps (the script support's).
CorePlayer::VMBindingMaker g_innerBindingMaker = nullptr;

} // namespace

void afterInitialWindowClosed(
    Runtime& runtime, tvmplus::ApplicationObject* application, bool anotherWindowOpen)
{
    // The application object's autoExit, true without one.
    const bool autoExit = application ? application->getAutoExit() : true;
    if (anotherWindowOpen || !autoExit)
        return;
    if (application && application->confirmExit())
        runtime.cancelSystemExit();
    else
        runtime.exitWithCode(0);
}

ZarnRuntime& ZarnRuntime::getInstance()
{
    if (g_runtime)
        return *g_runtime;
    ZarnRuntime* made = new (g_storage) ZarnRuntime();
    g_runtime = made;
    g_destructionDone = false;
    return *made;
}

bool ZarnRuntime::exists()
{
    return g_runtime != nullptr;
}

void ZarnRuntime::runRuntimeTeardownOnce()
{
    if (g_destructionDone || !g_runtime)
        return;
    g_destructionDone = true;
    g_runtime->~ZarnRuntime();
    g_runtime = nullptr;
}

ZarnRuntime::ZarnRuntime()
{
    VHgc::GCHeapSettings settings;
    m_heap = VHgc::GCHeap::create(settings);
    m_heap->addClient();
    VHgc::GCInitialSettings gcSettings;
    gcSettings.mode = VHgc::GCMode::NonIncremental;
    m_gc = std::make_unique<VHgc::GC>(m_heap, gcSettings);
}

ZarnRuntime::~ZarnRuntime()
{
    tvmplus::WindowObject::setInitialWindowOptions(std::nullopt, std::string());
    releasePlatformApplication();
    tvmplus::PlayerWorkerIsolate::setServicesMaker(nullptr);
    tvmplus::PlayerWorkerIsolate::setApplicationSetup(nullptr);
    {
        VHgc::EnterFrame frame;
        m_gc.reset();
    }
    // The globals outlive the collector's last sweep (the streams it
    // finalizes leave their network managers).
    if (m_platformApplication) {
        QMVPlayer::destroy();
        m_platformApplication = nullptr;
    }
    m_heap->removeClient();
    VHgc::GCHeap::destroy();
}

void ZarnRuntime::releasePlatformApplication()
{
    if (tvmplus::PlayerTvmCore* core = vmCore(); core && core->runtimeServices() == m_hostServices.get())
        core->setRuntimeServices(nullptr);
    m_player = nullptr;
    if (m_platformApplication)
        m_platformApplication->deletePlayer();
    m_hostServices.reset();
}

bool ZarnRuntime::launch(const std::string& homeDirectory, const std::string&, bool debuggerMode,
    bool debugBuiltin, const std::optional<std::string>& debugHost)
{
    m_homeDirectory = homeDirectory;
    m_debuggerMode = debuggerMode;
    m_platformApplication = QMVPlayer::instance(debuggerMode);
    m_player = m_platformApplication->player();
    if (!m_player)
        return false;
    m_maxContentVersion = kDefaultMaxContentVersion;
    initPlayer();
    launchHook(debuggerMode, debugBuiltin);
    if (debuggerMode) {
        // The debugger listens on the descriptor's port, and shows itself
        // only for a host named to connect to.
        CorePlayer::DebuggerSettings settings;
        m_player->readDebuggerSettings(settings);
        const CTAppDescriptor& descriptor = CTAppDescriptor::activeDescriptor();
        settings.port = descriptor.incomingDebugPort();
        settings.listenForConnection = settings.port != -1;
        const std::optional<std::string> host = debugHost ? debugHost : descriptor.debugHost();
        if (host) {
            settings.localhost = false;
            settings.dontShow = false;
            settings.machine = *host;
        } else {
            settings.dontShow = true;
        }
        m_player->writeDebuggerSettings(settings);
    }
    return true;
}

void ZarnRuntime::initPlayer()
{
    // Content without script never makes the player's VM binding (the first
    // bytecode makes it): the host services and the identity go into it
    // as it is made, through the binding maker the runtime wraps.
    tvmplus::PlayerWorkerIsolate::setServicesMaker(&makeWorkerServices);
    tvmplus::PlayerWorkerIsolate::setApplicationSetup(&setUpWorkerApplication);
    if (CorePlayer::vmBindingMaker() != &makeBindingForRuntime) {
        g_innerBindingMaker = CorePlayer::vmBindingMaker();
        CorePlayer::setVMBindingMaker(&makeBindingForRuntime);
    }
    if (vmCore())
        bindingMade();
}

void ZarnRuntime::makeBindingForRuntime(CorePlayer* player)
{
    if (g_innerBindingMaker)
        g_innerBindingMaker(player);
    if (g_runtime && player && player == g_runtime->m_player)
        g_runtime->bindingMade();
}

void ZarnRuntime::bindingMade()
{
    tvmplus::PlayerTvmCore* core = vmCore();
    if (!core || m_hostServices)
        return;
    m_hostServices = std::make_unique<tvmplus::RuntimeHostServices>(core);
    m_hostServices->setApplicationSupportDirectory(QMVPlayer::applicationSupportDirectory());
    core->setRuntimeServices(m_hostServices.get());
    setServicesDirectory(m_contentDirectory.empty() ? QMVPlayer::bundlePath() : m_contentDirectory);
    if (m_identity) {
        core->setApplicationId(core->newStringUTF8OrEmpty(m_identity->first.c_str()));
        core->setPublisherId(core->newStringUTF8OrEmpty(m_identity->second.c_str()));
    }
}

void ZarnRuntime::setServicesDirectory(const std::string& directory)
{
    if (!m_hostServices)
        return;
    m_hostServices->setApplicationDirectory(directory);
    tvmplus::PlayerWorkerIsolate::recordApplicationDirectory(
        vmCore(), directory, m_hostServices->trustsApplicationDomain());
}

std::unique_ptr<tvmplus::RuntimeServices> ZarnRuntime::makeWorkerServices(
    tvmplus::PlayerTvmCore* workerCore, const tvmplus::PlayerWorkerIsolate& isolate)
{
    auto services = std::make_unique<tvmplus::RuntimeHostServices>(workerCore);
    services->setApplicationDirectory(isolate.applicationDirectory());
    services->setApplicationSupportDirectory(QMVPlayer::applicationSupportDirectory());
    services->setTrustApplicationDomain(isolate.trustsApplicationDomain());
    return services;
}

void ZarnRuntime::setUpWorkerApplication(
    tvmplus::Toplevel* toplevel, const tvmplus::PlayerWorkerIsolate& isolate)
{
    // Application content's workers hold the application's folder as
    // their application object's File, as the root content does.
    SecurityContext* context = isolate.securityContext();
    const std::string& folder = isolate.applicationDirectory();
    if (!context || context->sandboxType() != tvmplus::PlayerWorkerIsolate::kApplicationSandbox
        || folder.empty())
        return;
    tvmplus::ApplicationObject* application
        = tvmplus::ApplicationObject::of(static_cast<tvmplus::PlayerToplevel*>(toplevel));
    if (!application || application->applicationDirectory())
        return;
    tvmplus::FileObject* file = tvmplus::FileObject::make(toplevel, std::nullopt);
    file->setFileInfo(folder, tvmplus::FileObject::kProgrammatic, int32_t(folder.size()));
    application->setApplicationDirectory(file);
}

tvmplus::PlayerTvmCore* ZarnRuntime::vmCore() const
{
    CorePlayer::VMBinding* binding = m_player ? m_player->vmBinding() : nullptr;
    return binding ? dynamic_cast<tvmplus::PlayerTvmCore*>(binding->vmCore()) : nullptr;
}

void ZarnRuntime::setApplicationIdentity(const std::string& applicationId, const std::string& publisherId)
{
    m_identity.emplace(applicationId, publisherId);
    tvmplus::PlayerTvmCore* core = vmCore();
    if (!core)
        return;
    enterPlayer(m_player, [&] {
        core->setApplicationId(core->newStringUTF8OrEmpty(applicationId.c_str()));
        core->setPublisherId(core->newStringUTF8OrEmpty(publisherId.c_str()));
    });
    // The folder the application's URLs name: the bundle as it is now,
    // until the root content names its own.
    if (m_contentDirectory.empty())
        setServicesDirectory(QMVPlayer::bundlePath());
}

tvmplus::ApplicationObject* ZarnRuntime::applicationObject(tvmplus::PlayerToplevel* toplevel)
{
    tvmplus::PlayerTvmCore* core = vmCore();
    if (!core || !toplevel)
        return nullptr;
    const bool made = core->getApplicationRootObject() != nullptr;
    tvmplus::ApplicationObject* application = tvmplus::ApplicationObject::of(toplevel);
    if (!made)
        core->finishApplicationSetup(toplevel, toplevel->codeContext());
    return application;
}

ZarnRuntime::RootContent ZarnRuntime::startRootContent(const CTAppDescriptor& descriptor,
    const std::optional<std::string>& contentPath, const LoadExtension& loadExtension)
{
    if (!m_player)
        return RootContent::NotRead;
    // The content's folder, its name there and its URL.
    const std::string bundle = QMVPlayer::bundlePath();
    const std::string initial = descriptor.initialWindowContent();
    std::string name;
    std::string url;
    std::string nativePath;
    if (initial.starts_with("http://")) {
        m_contentDirectory = std::filesystem::path(bundle).parent_path().string() + "/ZARN.app/TestApps/URL/";
        name = "application.xml";
        url = initial;
    } else {
        const std::filesystem::path path
            = contentPath ? std::filesystem::path(*contentPath) : std::filesystem::path(bundle) / initial;
        m_contentDirectory = path.parent_path().string();
        name = path.filename().string();
        url = "app:/" + name;
        nativePath = path.string();
    }
    setServicesDirectory(m_contentDirectory);
    // The runtime's own context and the content's, at the newest version
    // the runtime runs.
    enterPlayer(m_player, [&] {
        const StartupContexts startup = makeStartupContexts(
            m_player->securityTable(), initial.starts_with("http://") ? url : name, m_maxContentVersion);
        ScriptPlayer* root = m_player->rootMovie();
        startup.root->setMovie(root);
        root->setSecurityContext(startup.root);
    });
    // The namespace's API version counts only when the bundle names one: a
    // bare movie runs at its own content version.
    std::optional<int32_t> namespaceApi;
    if (descriptor.hasValue(CTAppDescriptor::keyInfo(CTAppDescriptor::Key::namespaceURI).key))
        namespaceApi = contentgate::namespaceApiVersion(descriptor.namespaceURI());
    if (!checkContentVersion(url, nativePath, descriptor.maxQMVMajorVersion(), namespaceApi))
        return RootContent::Refused;
    const std::string root = extensionsRoot(bundle);
    registerExtensions(
        root, extensionInfosFor(root, descriptor.extensions()),
        loadExtension ? loadExtension : [](const ExtensionInfo&, const std::string&, const std::string&) {});
    // The device's one window: normal, standard chrome, opaque, and no
    // control of its frame.
    WindowInitOptionsData options;
    options.minimizable = options.maximizable = options.resizable = false;
    tvmplus::WindowObject::setInitialWindowOptions(options, descriptor.initialWindowTitle());
    // A packaged movie is read from its file; its context names it by its
    // "app:/" URL.
    bool loaded = false;
    enterPlayer(m_player, [&] {
        const std::string load = nativePath.empty() ? url : "file://" + nativePath;
        URLStream* stream = m_player->loadMovie(load.c_str(), true);
        loaded = stream && (nativePath.empty() || m_player->readLocalURLStream(stream));
    });
    ScriptPlayer* movie = m_player->rootMovie();
    if (!loaded || !movie)
        return RootContent::NotRead;
    // The root content's toplevel is the root script domain; the initial
    // window, unless content asked for a window as it loaded.
    rootContentLoaded();
    enterPlayer(m_player, [&] {
        if (tvmplus::PlayerTvmCore* core = vmCore())
            tvmplus::WindowObject::makeInitialWindow(core->movieToplevel(movie));
    });
    return RootContent::Loaded;
}

void ZarnRuntime::rootContentLoaded()
{
    tvmplus::PlayerTvmCore* core = vmCore();
    ScriptPlayer* movie = m_player ? m_player->rootMovie() : nullptr;
    if (!core || !movie)
        return;
    enterPlayer(m_player, [&] {
        tvmplus::PlayerToplevel* toplevel = core->movieToplevel(movie);
        SecurityContext* context = movie->securityContext();
        if (!toplevel || !context)
            return;
        if (SecurityDomainRecord* record = context->effectiveRecord())
            record->setScriptDomain(toplevel);
        // The application's directory, a File of the content's folder.
        tvmplus::ApplicationObject* application = applicationObject(toplevel);
        if (application && !application->applicationDirectory() && !m_contentDirectory.empty()) {
            tvmplus::CodeContextFrameGuard frame(core, toplevel->codeContext());
            tvmplus::runReportingErrors(core, toplevel, nullptr, [&] {
                application->setApplicationDirectory(tvmplus::FileObject::make(toplevel, m_contentDirectory));
            });
        }
    });
}

bool ZarnRuntime::checkContentVersion(const std::string& contentUrl, const std::string& nativePath,
    int maxContentVersion, std::optional<int32_t> namespaceApi)
{
    m_maxContentVersion = maxContentVersion;
    const std::optional<int> version = contentgate::isApplicationUrl(contentUrl)
        ? contentgate::readContentVersion(nativePath)
        : std::nullopt;
    const contentgate::Verdict verdict = contentgate::checkContentVersion(
        version, m_maxContentVersion, m_allowNewerContent, namespaceApi.value_or(INT32_MAX));
    if (!verdict.allowed) {
        raiseContentVersionError();
        return false;
    }
    m_contentApiVersion = verdict.apiVersion;
    if (m_player) {
        m_player->lowerApiLevel(verdict.apiVersion);
        m_contentApiVersion = m_player->apiLevel();
    }
    return true;
}

void ZarnRuntime::raiseContentVersionError()
{
    ScriptPlayer* movie = m_player ? m_player->rootMovie() : nullptr;
    if (!movie)
        return;
    enterPlayer(m_player, [&] {
        // The error is a script error: the binding is made for it.
        m_player->ensureVMBinding();
        tvmplus::PlayerTvmCore* core = vmCore();
        if (!core)
            return;
        tvmplus::PlayerToplevel* toplevel = core->getToplevel(movie);
        if (!toplevel)
            return;
        tvmplus::CodeContextFrameGuard frame(core, toplevel->codeContext());
        tvmplus::runReportingErrors(
            core, toplevel, nullptr, [&] { toplevel->throwError(kContentVersionError); });
    });
}

void ZarnRuntime::onInitialWindowClosed(bool anotherWindowOpen)
{
    // The system is ending the application: its delegate closed the window
    // and tells content itself; the host's loop only ends.
    if (CTAppController* delegate = CTAppController::shared();
        delegate && delegate->inSystemInitiatedExitSequence()) {
        if (m_exitHandler)
            m_exitHandler(0);
        return;
    }
    tvmplus::PlayerTvmCore* core = vmCore();
    tvmplus::ApplicationObject* application
        = core ? static_cast<tvmplus::ApplicationObject*>(core->getApplicationRootObject()) : nullptr;
    enterPlayer(m_player, [&] { afterInitialWindowClosed(*this, application, anotherWindowOpen); });
}

void ZarnRuntime::exitWithCode(int32_t code)
{
    if (CTAppController* delegate = CTAppController::shared()) {
        delegate->setExitCode(code);
        delegate->setInSystemInitiatedExitSequence(false);
    }
    if (m_exitHandler)
        m_exitHandler(code);
}

void ZarnRuntime::cancelSystemExit()
{
    if (CTAppController* delegate = CTAppController::shared())
        delegate->setInSystemInitiatedExitSequence(false);
}
