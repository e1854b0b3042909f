// media/library/natives/CameraUIObject.cpp: the camera interface's native
// half, its platform object and its script half (the launch's media-type
// check and the repeating "unavailable" error).
#include "media/library/natives/CameraUIObject.h"

#include "gen/platform/ErrorEvent.h"
#include "gen/platform/Timer.h"
#include "media/library/MediaBuffer.h"
#include "media/library/natives/CameraRollObject.h"
#include "media/library/natives/InputMediaStreamObject.h"
#include "media/library/natives/MediaPromiseObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

constexpr int32_t kInvalidMediaType = 2004;
constexpr int32_t kFeatureNotAvailable = 2014;
constexpr int32_t kUnavailableDelayMs = 20;

bool g_captureInProgress = false;

// The file name of a URL's path: what follows its last '/'.
std::string lastPathComponent(const std::string& uri)
{
    std::string path = uri;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// --- PlatformCameraUI -----------------------------------------------------------------------

const char* PlatformCameraUI::errorText(int32_t code)
{
    switch (code) {
    case kBusy:
        return "busy";
    case kIOError:
        return "ioError";
    case kUnavailable:
        return "unavailable";
    default:
        return "";
    }
}

int32_t PlatformCameraUI::errorId(int32_t code)
{
    switch (code) {
    case kBusy:
        return 2041;
    case kIOError:
        return 2038;
    case kUnavailable:
        return 2014;
    default:
        return 0;
    }
}

bool PlatformCameraUI::captureInProgress()
{
    return g_captureInProgress;
}

PlatformCameraUI::PlatformCameraUI(CorePlayer* player, std::shared_ptr<CameraUILink> link)
    : m_player(player)
    , m_link(std::move(link))
    , m_backend(medialibrary::mediaLibraryBackend())
{
}

PlatformCameraUI::~PlatformCameraUI()
{
    if (m_permissionPending)
        PermissionManager::getInstance().cancel(this);
    if (m_capturing) {
        if (m_backend)
            m_backend->forgetClient(this);
        g_captureInProgress = false;
    }
    setKeepAlive(false);
}

bool PlatformCameraUI::isSupported()
{
    auto backend = medialibrary::mediaLibraryBackend();
    return backend && backend->deviceModel() != "iPad1,1";
}

void PlatformCameraUI::requestPermission()
{
    m_permissionPending = true;
    PermissionManager::getInstance().request(PermissionManager::CameraUI, this,
        m_player ? m_player->currentQMVVersion() : PermissionManager::kLatestContent);
}

void PlatformCameraUI::permissionAnswered(int32_t, int32_t status)
{
    m_permissionPending = false;
    if (CameraUIObject* target = object()) {
        TvmCore* core = target->core();
        target->dispatchPermissionEvent(core->internStringLatin1("permissionStatus"), false, false,
            core->newStringLatin1(PermissionManager::statusText(status)));
    }
}

void PlatformCameraUI::checkPermission()
{
    if (CameraUIObject* target = object())
        medialibraryrules::requirePermission(target, PermissionManager::CameraUI, "CameraUI");
}

void PlatformCameraUI::launch(String* mediaType)
{
    if (!m_backend || !m_backend->isCameraAvailable()) {
        reportError(kUnavailable);
        return;
    }
    if (g_captureInProgress) {
        reportError(kBusy);
        return;
    }
    if (!object())
        return;
    g_captureInProgress = true;
    m_capturing = true;
    const bool video = mediaType && mediaType->equalsLatin1("video");
    setKeepAlive(true);
    m_backend->showCamera(this, video);
}

void PlatformCameraUI::setKeepAlive(bool on)
{
    CameraUIObject* target = object();
    if (on == (m_keepAlive != nullptr) || (on && !target))
        return;
    if (on) {
        m_keepAlive = target;
        m_keepAliveRoot = std::make_unique<VHgc::GCRoot>(target->gc(), &m_keepAlive, sizeof m_keepAlive);
        retainCounted(target);
        return;
    }
    CameraUIObject* held = m_keepAlive;
    m_keepAlive = nullptr;
    m_keepAliveRoot->destroy();
    m_keepAliveRoot.reset();
    // The object's own destructor drops the reference it no longer has.
    if (m_link && m_link->object)
        releaseCounted(held);
}

void PlatformCameraUI::reportError(int32_t code)
{
    CameraUIObject* target = object();
    if (!target)
        return;
    enterPlayer(m_player, [&] {
        TvmCore* core = target->core();
        target->dispatchErrorEvent(core->internStringLatin1("error"), false, false,
            core->newStringLatin1(errorText(code)), errorId(code));
    });
}

void PlatformCameraUI::reportCancel()
{
    CameraUIObject* target = object();
    if (!target)
        return;
    enterPlayer(m_player,
        [&] { target->dispatchEventOfType(target->core()->internStringLatin1("cancel"), false, false); });
}

void PlatformCameraUI::reportFile(const char* uri, const char* mediaType, const char* relativePath)
{
    CameraUIObject* target = object();
    if (!target)
        return;
    if (!uri || !mediaType || !relativePath) {
        reportError(kIOError);
        return;
    }
    enterPlayer(m_player,
        [&] { dispatchMediaEventForFile(target, "complete", false, false, uri, mediaType, relativePath); });
}

void PlatformCameraUI::reportStream(InputMediaStreamObject* stream, const char* mediaType)
{
    CameraUIObject* target = object();
    if (!target)
        return;
    if (!stream) {
        reportError(kIOError);
        return;
    }
    enterPlayer(
        m_player, [&] { dispatchMediaEventForStream(target, "complete", false, false, stream, mediaType); });
}

void PlatformCameraUI::pickerAnswered(const medialibrary::PickerAnswer& answer)
{
    if (!m_capturing)
        return;
    using Kind = medialibrary::PickerAnswer::Kind;
    // The camera's picker covers the screen: a tap beside it is none.
    if (answer.kind == Kind::Outside)
        return;
    g_captureInProgress = false;
    m_capturing = false;
    CameraUIObject* target = object();
    if (answer.kind == Kind::Image && answer.image && target) {
        std::shared_ptr<medialibrary::PickedImage> upright = medialibrary::orientImage(*answer.image);
        enterPlayer(m_player, [&] {
            auto source = std::make_unique<medialibrary::MediaBufferSource>();
            source->setImage(std::move(upright));
            InputMediaStreamObject* stream = InputMediaStreamObject::create(target->toplevel());
            if (stream)
                InputMediaStreamObject::attachSource(stream, std::move(source));
            reportStream(stream, "image");
        });
    } else if (answer.kind == Kind::Video) {
        const std::string relative = lastPathComponent(answer.uri);
        reportFile(answer.uri.c_str(), "video", relative.c_str());
    } else if (answer.kind == Kind::Cancel) {
        reportCancel();
    }
    setKeepAlive(false);
}

// --- CameraUIObject -------------------------------------------------------------------------

CameraUIObject::CameraUIObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
    , m_link(std::make_shared<CameraUILink>())
{
    m_link->object = this;
}

CameraUIObject::~CameraUIObject()
{
    m_link->object = nullptr;
    m_platform.reset();
}

void CameraUIObject::requestPermission()
{
    medialibraryrules::requireMainPlayer(this);
    if (m_platform)
        m_platform->requestPermission();
}

void CameraUIObject::internalLaunch(String* mediaType)
{
    if (!m_platform)
        return;
    m_platform->checkPermission();
    m_platform->launch(mediaType);
}

bool CameraUIClass::getIsSupported()
{
    return !medialibraryrules::inWorker(this) && PlatformCameraUI::isSupported();
}

String* CameraUIClass::getPermissionStatus()
{
    const int32_t status = medialibraryrules::inWorker(this)
        ? int32_t(PermissionManager::kDenied)
        : medialibraryrules::permissionStatus(this, PermissionManager::CameraUI);
    return core()->newStringLatin1(PermissionManager::statusText(status));
}

// --- The script half ------------------------------------------------------------------------

using CameraUICalls = platformlib::CameraUIDispatch;
using CameraUIFields = platformlib::CameraUISlotsAccess<>;

// public function CameraUI()
void CameraUI_construct(CameraUIObject* self, MethodEnv* env)
{
    medialibraryrules::requireMainPlayer(self);
    self->m_platform = std::make_unique<PlatformCameraUI>(medialibraryrules::playerOf(self), self->m_link);
    medialibraryrules::requireApplicationSandbox(self);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void CameraUI_launch(CameraUIObject* self, String* p_requestedMediaType, MethodEnv* env)
{
    BodyScope s(env);
    if (p_requestedMediaType
        && (p_requestedMediaType->equalsLatin1("image") || p_requestedMediaType->equalsLatin1("video"))) {
        callByDispatchId(s.toplevel(), self, CameraUICalls::internalLaunch, p_requestedMediaType->toAtom());
        return;
    }
    s.toplevel()->throwArgumentError(kInvalidMediaType);
}

void CameraUI_handleUnavailableFeature(CameraUIObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    CameraUIFields fields(self);
    if (!fields.errorTimer()) {
        Atom argv[3] = { kUndefinedAtom, intToAtom(kUnavailableDelayMs), intToAtom(0) };
        auto* timer = reinterpret_cast<TimerObject*>(
            atomPointer<ScriptObject>(platformlib::Timer_new(toplevel, 2, argv)));
        fields.setErrorTimer(timer);
        s.call(reinterpret_cast<ScriptObject*>(timer)->toAtom(), "addEventListener",
            { s.atom("timer"),
                methodClosureOf(
                    self->vtable()->methodEnv(CameraUICalls::fireUnavailableError), self->toAtom()),
                kFalseAtom, intToAtom(0), kFalseAtom });
    }
    ScriptObject* timer = reinterpret_cast<ScriptObject*>(fields.errorTimer());
    callByDispatchId(toplevel, timer, platformlib::TimerDispatch::reset);
    callByDispatchId(toplevel, timer, platformlib::TimerDispatch::start);
}

void CameraUI_fireUnavailableError(CameraUIObject* self, TimerEventObject*, MethodEnv* env)
{
    BodyScope s(env);
    self->dispatchErrorEvent(s.core()->internStringLatin1("error"), false, false,
        s.core()->internStringLatin1("unavailable"), kFeatureNotAvailable);
}

} // namespace tvmplus
