// platform/ios/player/CTPlayerHostFunctions.cpp: the device's answers to
// the player's display and device questions, its system log and its
// message box.
#include "media/video/gl/GLDeviceBase.h"
#include "media/video/gl/GLSurfaceDescription.h"
#include "platform/ios/CTUtilities.h"
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/PlatformView.h"
#include "platform/ios/player/CTPlayer.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// Answers the player's questions about its display and device, and passes rendering, web view and
// message box requests on to process-wide hooks. A setter stores each hook and the request loads
// it at the moment of use, so the hooks have to be installed before the first request that needs
// them. Until then a lookup gives false or null, and a message box is printed to stderr. The
// function hooks are atomics; the message box hook is held under a mutex instead.
struct MessageBoxState {
    std::mutex lock;
    CTPlayer::MessageBoxShower shower;
};

MessageBoxState& messageBoxState()
{
    // Built at the first call, under the language's own guard, so a hook may be installed from any
    // thread or from another static's initializer.
    static MessageBoxState state;
    return state;
}

std::atomic<CTPlayer::GLDeviceFinder> deviceFinder { nullptr };
std::atomic<CTPlayer::Context3DFactory> context3DMaker { nullptr };

} // namespace

void CTPlayer::getViewPixelSize(int32_t out[2]) const
{
    // Zeroed first: without a stage view the caller gets 0 by 0, not old values.
    out[0] = out[1] = 0;
    if (!m_stageView)
        return;
    const PlatformView::Bounds bounds = m_stageView->bounds();
    const double scale = CTUtilities::scale();
    // View units times the screen's scale, with any fraction cut off: a width of 320 at scale 2
    // gives 640.
    out[0] = int32_t(bounds.width * scale);
    out[1] = int32_t(bounds.height * scale);
}

VexaString CTPlayer::getLocalizedString(int32_t id) const
{
    return VexaString(CTUtilities::stringForLocalizedId(id));
}

int32_t CTPlayer::getDeviceIdiomCode() const
{
    // Searching backwards from position 0 tests only the start of the model: "iPad7,5" gives 11,
    // "iPhone10,1" and any other text 5. getMaxTouchPoints returns this number too, so changing it
    // changes the touch count.
    return PlatformCapabilities::device().model.rfind("iPad", 0) == 0 ? 11 : 5;
}

bool CTPlayer::getDisplaySurfaceInfo(GLSurfaceDescription& out)
{
    DisplayList* list = mainDisplayList();
    DisplayContext* context = list ? list->view().displayContext() : nullptr;
    const GLDeviceFinder finder = deviceFinder.load();
    GLDeviceBase* device = context && finder ? finder(context) : nullptr;
    // Fails before anything is written, so out keeps the caller's values when there is no context,
    // finder or device.
    if (!device)
        return false;
    int32_t size[2];
    getViewPixelSize(size);
    out = GLSurfaceDescription {};
    // No surface handle of its own: the stage view is the surface.
    out.secondHandle = reinterpret_cast<uintptr_t>(m_stageView);
    out.width = size[0];
    out.height = size[1];
    out.optionA = true;
    out.optionB = device->isOffscreen();
    for (int32_t& bits : out.formats)
        bits = 8;
    out.optionC = cachedSurfaces();
    out.force = false;
    // Only the GPU render mode samples the main target.
    if (getRenderMode() == 2)
        out.multisampleRequest = out.optionE = out.mainCoverageRequest = true;
    return true;
}

void CTPlayer::setGLDeviceFinder(GLDeviceFinder finder)
{
    deviceFinder.store(finder);
}

CTPlayer::GLDeviceFinder CTPlayer::glDeviceFinder()
{
    return deviceFinder.load();
}

void CTPlayer::setContext3DFactory(Context3DFactory factory)
{
    context3DMaker.store(factory);
}

CTPlayer::Context3DFactory CTPlayer::context3DFactory()
{
    return context3DMaker.load();
}

Context3DCore* CTPlayer::createContext3D(
    View* view, int32_t renderMode, int32_t profile, bool& retry, int32_t stage3DIndex)
{
    retry = false;
    if (!view) {
        // Only a missing view asks for a retry at this point; a refused render mode or an absent
        // factory returns null with retry still false.
        retry = true;
        return nullptr;
    }
    if (renderMode != 0 && renderMode != 2 && renderMode != 4)
        return nullptr;
    // Loaded once, so that the pointer tested is the pointer called even if another thread
    // installs a new one in between.
    const Context3DFactory factory = context3DMaker.load();
    return factory ? factory(view, profile, retry, stage3DIndex) : nullptr;
}

namespace {
std::atomic<CTPlayer::StageWebViewMaker> g_stageWebViewMaker { nullptr };
}

void CTPlayer::setStageWebViewMaker(StageWebViewMaker maker)
{
    g_stageWebViewMaker.store(maker);
}

CTPlayer::StageWebViewMaker CTPlayer::stageWebViewMaker()
{
    return g_stageWebViewMaker.load();
}

PlatformWebView* CTPlayer::createPlatformWebView(CoreWebViewClient* client, bool, bool media)
{
    const StageWebViewMaker maker = g_stageWebViewMaker.load();
    return maker ? maker(client, media) : nullptr;
}

void CTPlayer::setMessageBoxShower(MessageBoxShower shower)
{
    std::lock_guard hold(messageBoxState().lock);
    messageBoxState().shower = std::move(shower);
}

void CTPlayer::showMessageBox(const char* title, const char* text)
{
    const MessageBox box { title ? title : "", text ? text : "", " Cancel ? ", " OK ? " };
    MessageBoxShower shower;
    {
        // Copied under the lock but called after it is released: a shower that installs another
        // shower would otherwise lock the same mutex twice.
        std::lock_guard hold(messageBoxState().lock);
        shower = messageBoxState().shower;
    }
    if (shower)
        shower(box);
    else
        std::fprintf(stderr, "message box: %s: %s [%s] [%s]\n", box.title.c_str(), box.text.c_str(),
            box.cancelButton.c_str(), box.otherButton.c_str());
}

int32_t CTPlayer::promptLocalAccess(const char* localPath, const char* target, bool targetIsLocal)
{
    const std::string text = std::string("The local content ") + (localPath ? localPath : "")
        + " tried to reach " + (targetIsLocal ? "the local file " : "") + (target ? target : "")
        + ". Content on this device is refused that access.";
    // The box informs and does not decide: whatever happens in it, the answer is 0.
    showMessageBox(kLocalAccessTitle, text.c_str());
    return 0;
}

void CTPlayer::writeLogLine(const char* text)
{
    std::fprintf(stderr, "%s\n", text ? text : "");
}
