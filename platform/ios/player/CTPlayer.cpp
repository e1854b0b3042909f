// platform/ios/player/CTPlayer.cpp
#include "platform/ios/player/CTPlayer.h"
#include "net/access/url/FileReferenceManager.h"
#include "platform/ios/CTUtilities.h"

#include "net/access/sockets/SocketPump.h"
#include "platform/ios/ApplicationIdleTimer.h"
#include "platform/ios/player/CTLocalizedTexts.h"
#include "platform/ios/player/IOSNetworkDetector.h"

#include "player/core/PlayerPacing.h"
#include "player/core/net/URLRequest.h"
#include "render/gpu/device/CTPlayerConfiguration.h"

#include "platform/ios/ElapsedMillis.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/player/CTPlayerTimerGlue.h"
#include "platform/ios/player/CTTestClock.h"
#include "player/input/TouchInput.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <algorithm>
#include <atomic>

namespace ctplayer {
std::atomic<CorePlayer::EventListener*> g_lifecycleListener { nullptr };
} // namespace ctplayer

CTPlayer::CTPlayer(CTGlobals* globals, VHgc::GC* gc, void* /*startArgument*/)
    : CorePlayer(globals, gc)
    , m_timerGlue(std::make_unique<CTPlayerTimerGlue>(this))
{
    // Relative URLs of the device's content resolve against the root URL.
    setBaseURLOverride(".");
    // The descriptor the shell made active is the one this player reads.
    if (const CTAppDescriptor* active = CTAppDescriptor::active())
        m_descriptor = *active;
    m_backgroundModes = m_descriptor.backgroundModes();
    setQuality(CTPlayerConfiguration::displayQuality());
    createMainContext(CTPlayerConfiguration::renderingEngineType());
    // Content starts with gesture events and the mouse emulation of the
    // primary touch; touch events only once it selects touchPoint.
    setInputMode(TouchState::kGesture);
    // The process's lifecycle listener hears this player's lifecycle events.
    m_lifecycleListener = ctplayer::g_lifecycleListener;
    if (m_lifecycleListener)
        addEventListener(m_lifecycleListener);
}

void CTPlayer::deliverSocketEvents()
{
    if (isResetting() || busyNesting() >= 1 || actionFrameNesting() >= 1)
        return;
    if (ASyncManager* manager = networkObjects())
        pollPlayerSockets(*manager, this);
}

void CTPlayer::setLifecycleListener(EventListener* listener)
{
    ctplayer::g_lifecycleListener = listener;
}

CorePlayer::EventListener* CTPlayer::lifecycleListener()
{
    return ctplayer::g_lifecycleListener;
}

void CTPlayer::createMainContext(int32_t engineType)
{
    if (EAGLContext::currentContext() == m_mainContext.get())
        EAGLContext::setCurrentContext(nullptr);
    m_mainContext.reset();
    // 1., 2. A GPU engine: API 2, or for direct mode API 3 first. The
    // level is the engine's even when direct mode fell back to API 2.
    std::unique_ptr<EAGLContext> context;
    if (engineType == CTPlayerConfiguration::kEngineGPU) {
        context = EAGLContext::create(EAGLContext::kAPI2);
    } else if (engineType == CTPlayerConfiguration::kEngineDirect) {
        context = EAGLContext::create(EAGLContext::kAPI3);
        if (!context)
            context = EAGLContext::create(EAGLContext::kAPI2);
    }
    if (context) {
        m_mainContext = std::move(context);
        EAGLContext::setCurrentContext(m_mainContext.get());
        m_renderingLevel = engineType;
        setRenderMode(kRenderGpu);
        return;
    }
    // 3. Software: an API 1 context for the stage's present; the render
    // mode stays as it was.
    m_renderingLevel = 1;
    m_mainContext = EAGLContext::create(EAGLContext::kAPI1);
    if (m_mainContext)
        EAGLContext::setCurrentContext(m_mainContext.get());
}

bool CTPlayer::shellOpensURL(const char* url)
{
    // White space first, and the scheme in any case, as the sandbox reads them.
    const char* at = url ? url : "";
    while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')
        ++at;
    auto scheme = [at](const char* prefix) { return strncasecmp(at, prefix, std::strlen(prefix)) == 0; };
    return scheme("http:") || scheme("https:");
}

void CTPlayer::navigateWindow(URLRequest* request)
{
    auto text = [](const char* value) { return std::string(value ? value : ""); };
    // Downloaded content can ask for any URL: the shell opens web pages
    // only, and shows them rather than handing them to a command.
    if (!shellOpensURL(request->url())) {
        std::fprintf(stderr, "navigateToURL refused: only http: and https: pages open\n");
        return;
    }
    std::printf("navigateToURL: %s\n", text(request->url()).c_str());
    std::fflush(stdout);
    m_navigations.push_back({ text(request->url()), text(request->target()), text(request->data()),
        text(request->headers()), request->method });
}

CTPlayer::~CTPlayer()
{
    // Teardown runs while the platform player's answers still hold.
    m_timerGlue->killTimers();
    if (m_lifecycleListener)
        removeEventListener(m_lifecycleListener);
    cleanup();
    if (m_mainContext && EAGLContext::currentContext() == m_mainContext.get())
        EAGLContext::setCurrentContext(nullptr);
}

CorePlayer* CTPlayer::create(CTGlobals* globals, VHgc::GC* gc, void* startArgument)
{
    return new CTPlayer(globals, gc, startArgument);
}

int32_t CTPlayer::clock()
{
    return m_testClock ? m_testClock->now() : getElapsedMillis();
}

std::unique_ptr<FileReferenceManager> CTPlayer::createFileReferenceManager()
{
    // The application's error alert, not fatal.
    return std::make_unique<CTFileReferenceManager>(gc(),
        [](const char* title, const char* message) { CTUtilities::errorWithTitle(title, message, false); });
}

NetworkDetector* CTPlayer::createNetworkDetector()
{
    return new IOSNetworkDetector(
        this, this, networkObjects(), [this](NetworkASync* message) { postNetworkMessage(message); });
}

void CTPlayer::applySystemIdleMode()
{
    ApplicationIdleTimer::setDisabled(false);
    if (systemIdleMode() == 1)
        ApplicationIdleTimer::setDisabled(true);
}

bool CTPlayer::allowsBackgroundExecution()
{
    for (const std::string& mode : m_backgroundModes)
        if (mode == "audio" || mode == "location")
            return true;
    return m_backgroundTaskRequested;
}

void CTPlayer::reportRunStatistics(int kind)
{
    if (kind == 1 || kind == 2)
        pacing().writeRunSummary();
}

const char* CTPlayer::localizedText(int id)
{
    auto found = m_localizedTexts.find(id);
    if (found != m_localizedTexts.end())
        return found->second.c_str();
    const char* own = shellLocalizedText(id);
    return own ? own : "";
}
