// platform/api/webview/stage/StageWebViewObjects.cpp
#include "platform/api/webview/stage/StageWebViewObjects.h"

#include "gen/platform/Rectangle.h"
#include "gen/platform/StageWebViewImpl.h"
#include "player/core/CorePlayer.h"
#include "player/core/IntervalMgr.h"
#include "player/core/IntervalTimer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/StageObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/StringCopies.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tvmplus {

namespace {

constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kIndexOutOfBounds = 2006;
constexpr int32_t kNullParameter = 2007;
// Used when the platform reports an error with the id 0.
constexpr int32_t kLoadFailed = 3228;
// Content below this API level always needs a user action for media.
constexpr int32_t kMediaPolicyFromApi = 69;

// The web views whose sprites are on a stage.
std::vector<StageWebViewObject*>& onStage()
{
    // Plain pointers that keep no view alive, so a view has to take itself out when it leaves its
    // stage and, at the latest, in its destructor.
    static std::vector<StageWebViewObject*> views;
    return views;
}

const char* directionText(int32_t code)
{
    // The reverse of the codes in assignFocus. Code 1 and any unknown code both give "none".
    return code == 2 ? "top" : code == 3 ? "bottom" : "none";
}

ScriptObject* createStageWebView(ScriptObject* classObject)
{
    // Only the process's main player shows web views.
    PlayerTvmCore* core = PlayerTvmCore::of(classObject->core());
    // Both checks come before the instance is made, so a refused construction leaves no half-built
    // view behind.
    if (core && !core->isMainPlayer() && core->player())
        core->player()->throwScriptError3731();
    if (core)
        core->enforceRequestPolicy(core->internStringLatin1("html")->toAtom());
    return ClassClosure::createNativeInstance<StageWebViewObject>(classObject);
}

} // namespace

// The dispose timer: fires once on the player's next timer pass, outside
// the caller's stack, and then is finished for the manager to delete.
class StageWebViewDisposeTimer final : public IntervalTimer {
public:
    StageWebViewDisposeTimer(CorePlayer* player, StageWebViewObject* owner)
        : IntervalTimer(false, player, owner, nullptr, 0)
        , m_owner(owner)
    {
    }
    void fire() override
    {
        // disposeNow comes back through detachTimer, which clears m_owner and calls finish. On
        // this path finish therefore runs twice, and the destructor later finds no owner to tell.
        if (StageWebViewObject* owner = m_owner)
            owner->disposeNow();
        finish();
    }
    // The player's interval manager deletes a pending timer when it ends.
    ~StageWebViewDisposeTimer() override
    {
        // Only a timer that is still attached tells its owner. After detach the owner may already
        // be freed and must not be touched.
        if (m_owner)
            m_owner->timerGone();
    }
    void detach()
    {
        // Cuts the link both ways with detachTimer: a later fire does nothing to the view. The
        // timer is not deleted here, because the interval manager holds it.
        m_owner = nullptr;
        finish();
    }

private:
    // Not counted and not traced. It stays valid because the view's destructor calls detachTimer
    // first.
    StageWebViewObject* m_owner;
};

StageWebViewClass::StageWebViewClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // Routes the creation of instances through createStageWebView, so its checks run before the
    // script constructor.
    if (VTable* iv = ivtable())
        iv->setCreateInstanceProc(createStageWebView);
}

bool StageWebViewClass::getIsSupported()
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    // The same main player test that createStageWebView applies, so script can ask before it
    // constructs.
    return core && core->isMainPlayer();
}

// --- StageWebViewObject -------------------------------------------------------------------

StageWebViewObject::StageWebViewObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    if (PlayerTvmCore* core = PlayerTvmCore::of(this->core()))
        m_player = core->player();
}

StageWebViewObject::~StageWebViewObject()
{
    detachTimer();
    std::erase(onStage(), this);
    if (m_platform) {
        // No script runs from a finaliser, and the player may be gone
        // already (the collector's last sweep): the device's view leaves
        // the stage without it and goes; the sprite is left to the
        // collector.
        m_platform->detachFromStage(nullptr);
        PlatformWebView* platform = m_platform;
        // Cleared before dispose, so that anything calling back into the view during the teardown
        // finds no platform view.
        m_platform = nullptr;
        platform->dispose();
    }
    releaseFieldOfDying(this, &m_impl);
}

bool StageWebViewObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // While on a stage, the view and its sprite hold counted references to each other. Counting
    // alone could not free such a pair, so both classes trace their field for the collector.
    gc->traceObjectPointer(m_impl);
    return false;
}

String* StageWebViewObject::interned(const char* name)
{
    return core()->internStringLatin1(name);
}

PlatformWebView& StageWebViewObject::checkAlive()
{
    // Fails in two cases: no platform view was ever made, or dispose was called. In the second
    // case m_platform can still be set until the timer fires, which is why m_disposed is tested
    // too. The throw does not return, so the reference below is to a real object.
    if (!m_platform || m_disposed)
        toplevel()->throwArgumentError(kInvalidParameter);
    return *m_platform;
}

void StageWebViewObject::init(bool useNative, bool mediaPlaybackRequiresUserAction)
{
    ClassClosure* implClass = platformlib::StageWebViewImpl_class(toplevel());
    // Slot 0 holds the receiver, here the class itself; the argument count of 0 leaves it out.
    Atom argv[1] = { implClass->toAtom() };
    auto* impl
        = static_cast<StageWebViewImplObject*>(atomPointer<ScriptObject>(implClass->construct(0, argv)));
    storeCountedField(gc(), this, &m_impl, impl);
    // With the flag false, API level 68 still gives true and level 69 gives false. Without a
    // player the flag alone decides.
    const bool media
        = mediaPlaybackRequiresUserAction || (m_player && m_player->apiLevel() < kMediaPolicyFromApi);
    if (m_player)
        m_platform = m_player->createPlatformWebView(&m_client, useNative, media);
}

void StageWebViewObject::loadURL(String* url)
{
    // The argument is checked before the view's state, so a null URL on a disposed view gives the
    // TypeError 2007 and not the ArgumentError 2004.
    if (!url)
        toplevel()->throwTypeError(kNullParameter, "url");
    checkAlive().loadURL(url);
}

void StageWebViewObject::loadString(String* text, String* mimeType)
{
    if (!text)
        toplevel()->throwTypeError(kNullParameter, "text");
    if (!mimeType)
        toplevel()->throwTypeError(kNullParameter, "mimeType");
    checkAlive().loadString(text, mimeType);
}

void StageWebViewObject::stop()
{
    checkAlive().stop();
}

void StageWebViewObject::reload()
{
    checkAlive().reload();
}

void StageWebViewObject::historyBack()
{
    checkAlive().historyBack();
}

void StageWebViewObject::historyForward()
{
    checkAlive().historyForward();
}

bool StageWebViewObject::getIsHistoryBackEnabled()
{
    return checkAlive().isHistoryBackEnabled();
}

bool StageWebViewObject::getIsHistoryForwardEnabled()
{
    return checkAlive().isHistoryForwardEnabled();
}

String* StageWebViewObject::getLocation()
{
    return checkAlive().location();
}

String* StageWebViewObject::getTitle()
{
    return checkAlive().title();
}

ScriptObject* StageWebViewObject::getViewPort()
{
    const SRECT& r = checkAlive().viewport();
    // All zeros stands for no viewport, which is what setViewPort stores for null. A script that
    // sets a rectangle of four zeros therefore reads back null, while an empty rectangle at (10,
    // 10) comes back as a rectangle.
    if (r.xmin == 0 && r.xmax == 0 && r.ymin == 0 && r.ymax == 0)
        return nullptr;
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    return atomPointer<ScriptObject>(top->newRectangle(r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin));
}

void StageWebViewObject::setViewPort(ScriptObject* value)
{
    PlatformWebView& platform = checkAlive();
    SRECT next { 0, 0, 0, 0 };
    if (value) {
        platformlib::RectangleSlotsAccess<> rect(value);
        const double x = rect.x(), y = rect.y(), width = rect.width(), height = rect.height();
        // NaN and the infinities have to be refused before the conversions to int32, which are
        // undefined for them.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
            toplevel()->throwArgumentError(kInvalidParameter);
        // The limits apply to the unrounded values: x and y from -8192 to 8191, width and height
        // below 8192. A width of 8191.6 passes and becomes 8192.
        if (height >= 8192 || width >= 8192 || y > 8191 || x < -8192 || x > 8191 || y < -8192)
            toplevel()->throwArgumentError(kIndexOutOfBounds);
        // Nearest, ties to even (the default rounding mode).
        const int32_t rx = int32_t(std::nearbyint(x)), ry = int32_t(std::nearbyint(y));
        const int32_t rw = int32_t(std::nearbyint(width)), rh = int32_t(std::nearbyint(height));
        // Tested after rounding, so a width of -0.4 becomes 0 and is accepted, while -0.6 becomes
        // -1 and throws.
        if (rw < 0 || rh < 0)
            toplevel()->throwArgumentError(kInvalidParameter);
        // SRECT takes both x edges before both y edges. x 10, y 20, width 100 and height 50 give {
        // 10, 110, 20, 70 }.
        next = SRECT { rx, rx + rw, ry, ry + rh };
    }
    // Setting the same rectangle again, after rounding, does not reach the platform view.
    if (next == platform.viewport())
        return;
    platform.setViewport(next);
}

StageObject* StageWebViewObject::getStage()
{
    checkAlive();
    // The view keeps no stage of its own: the sprite's place in the display tree is the one record
    // of it.
    return m_impl ? m_impl->getStage() : nullptr;
}

void StageWebViewObject::setStage(StageObject* stage)
{
    PlatformWebView& platform = checkAlive();
    StageWebViewImplObject* impl = m_impl;
    StageObject* old = impl->getStage();
    if (stage == old)
        return;
    if (old) {
        // The platform view leaves while the sprite is still on the old stage, and only then is
        // the sprite removed.
        platform.detachFromStage(old->displayList());
        std::erase(onStage(), this);
        old->removeChild(impl);
        if (!stage) {
            // Off the stage the sprite lets go of the view. On a move from one stage to another
            // the owner stays set, so only the branch for a view without a stage sets it.
            impl->setOwner(nullptr);
            return;
        }
    } else {
        if (!stage)
            return;
        impl->setOwner(this);
    }
    stage->addChild(impl);
    onStage().push_back(this);
    // Comes last because Client::stageView finds the view through the sprite's stage, which
    // addChild has just set.
    platform.attachToStage(stage->displayList());
}

void StageWebViewObject::dispose()
{
    checkAlive();
    // Takes effect at once: script calls that go through checkAlive now throw, a second dispose
    // included, and the client's notifications stop. The platform view itself goes later, in
    // disposeNow, so a view disposed from one of its own event handlers is not torn down beneath
    // that handler.
    m_disposed = true;
    if (m_disposeTimer || !m_player || !m_player->intervals())
        return;
    auto* timer = new StageWebViewDisposeTimer(m_player, this);
    int32_t id = 0;
    // A refused timer still belongs to this method, which deletes it and tears the view down
    // immediately. m_disposeTimer is set only once the manager has accepted the timer.
    if (!m_player->intervals()->addTimer(timer, id)) {
        delete timer;
        disposeNow();
        return;
    }
    m_disposeTimer = timer;
}

void StageWebViewObject::detachFromStage()
{
    if (!m_impl)
        return;
    // Needs m_platform to be set, so disposeNow calls this before it clears the field. The order
    // matches setStage: platform view, list, then sprite.
    if (StageObject* stage = m_impl->getStage()) {
        m_platform->detachFromStage(stage->displayList());
        std::erase(onStage(), this);
        stage->removeChild(m_impl);
    }
    m_impl->setOwner(nullptr);
}

void StageWebViewObject::disposeNow()
{
    // A second call finds m_platform null and only drops the timer.
    if (m_platform) {
        detachFromStage();
        PlatformWebView* platform = m_platform;
        m_platform = nullptr;
        platform->dispose();
    }
    detachTimer();
}

void StageWebViewObject::detachTimer()
{
    if (m_disposeTimer) {
        m_disposeTimer->detach();
        m_disposeTimer = nullptr;
    }
}

void StageWebViewObject::assignFocus(String* direction)
{
    PlatformWebView& platform = checkAlive();
    if (!direction)
        toplevel()->throwTypeError(kNullParameter, "direction");
    const SRECT& r = platform.viewport();
    // Off the stage or with an empty viewport the call quietly does nothing. This comes before the
    // direction is read, so a misspelt direction throws only when the view could take the focus.
    if (!m_impl || !m_impl->getStage() || r.xmax == r.xmin || r.ymax == r.ymin)
        return;
    const StringUtf8Copy text(direction);
    int32_t code = 0;
    if (std::strcmp(text.c_str(), "bottom") == 0)
        code = 3;
    else if (std::strcmp(text.c_str(), "top") == 0)
        code = 2;
    else if (std::strcmp(text.c_str(), "none") == 0)
        code = 1;
    else
        toplevel()->throwArgumentError(kInvalidParameter);
    platform.assignFocus(code);
}

void StageWebViewObject::drawViewPortToBitmapData(BitmapDataObject* bitmap)
{
    if (!bitmap)
        toplevel()->throwTypeError(kNullParameter, "bitmap");
    PlatformWebView& platform = checkAlive();
    const SRECT& r = platform.viewport();
    // The bitmap must match the viewport exactly, with no scaling or clipping: a viewport with x
    // edges 10 and 110 needs a width of 100.
    if (bitmap->getHeight() != r.ymax - r.ymin || bitmap->getWidth() != r.xmax - r.xmin)
        toplevel()->throwArgumentError(kInvalidParameter);
    platform.drawViewPortToBitmapData(bitmap);
}

bool StageWebViewObject::getMediaPlaybackRequiresUserAction()
{
    return checkAlive().mediaPlaybackRequiresUserAction();
}

void StageWebViewObject::setMediaPlaybackRequiresUserAction(bool value)
{
    checkAlive().setMediaPlaybackRequiresUserAction(value);
}

// --- The client -----------------------------------------------------------------------------

bool StageWebViewObject::Client::notifyLocationChanging(String* url)
{
    if (m_owner->m_disposed)
        return false;
    // Of the client's events this is the only cancelable one, and the dispatch result goes back to
    // the caller.
    return m_owner->dispatchLocationChangeEvent(m_owner->interned("locationChanging"), false, true, url);
}

void StageWebViewObject::Client::notifyLocationChange()
{
    // m_platform is tested as well because the location is read from it directly.
    if (m_owner->m_disposed || !m_owner->m_platform)
        return;
    String* location = m_owner->m_platform->location();
    m_owner->dispatchLocationChangeEvent(m_owner->interned("locationChange"), false, false, location);
}

void StageWebViewObject::Client::notifyError(String* text, int32_t errorID)
{
    if (m_owner->m_disposed)
        return;
    m_owner->dispatchErrorEvent(
        m_owner->interned("error"), false, false, text, errorID ? errorID : kLoadFailed);
}

void StageWebViewObject::Client::notifyComplete()
{
    if (m_owner->m_disposed)
        return;
    m_owner->dispatchEventOfType(m_owner->interned("complete"), false, false);
}

void StageWebViewObject::Client::notifyFocusIn(int32_t direction)
{
    if (m_owner->m_disposed)
        return;
    m_owner->dispatchFocusEvent(
        m_owner->interned("focusIn"), false, false, m_owner->interned(directionText(direction)));
}

void StageWebViewObject::Client::notifyFocusOut(int32_t direction)
{
    if (m_owner->m_disposed)
        return;
    m_owner->dispatchFocusEvent(
        m_owner->interned("focusOut"), false, false, m_owner->interned(directionText(direction)));
}

View* StageWebViewObject::Client::stageView()
{
    // Null while the sprite is on no stage, so callers have to allow for that.
    StageObject* stage = m_owner->m_impl ? m_owner->m_impl->getStage() : nullptr;
    DisplayList* list = stage ? stage->displayList() : nullptr;
    return list ? &list->view() : nullptr;
}

// --- StageWebViewImplObject ------------------------------------------------------------------

StageWebViewImplObject::StageWebViewImplObject(VTable* vtable, ScriptObject* delegate)
    : SpriteObject(vtable, delegate)
{
    // The stage's relayouts reach stageLayoutChanged.
    setDisplayObjectFlags(displayObjectFlags() | kStageLayoutFlag);
}

StageWebViewImplObject::~StageWebViewImplObject()
{
    releaseFieldOfDying(this, &m_owner);
}

bool StageWebViewImplObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    SpriteObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_owner);
    return false;
}

void StageWebViewImplObject::setOwner(StageWebViewObject* owner)
{
    // Counted, so a view on a stage stays alive through its sprite even when script keeps no other
    // reference to it.
    storeCountedField(gc(), this, &m_owner, owner);
}

void StageWebViewImplObject::stageLayoutChanged()
{
    // The owner is null off the stage and its platform view is null after disposeNow; a relayout
    // is ignored in both cases.
    if (m_owner && m_owner->platformWebView())
        m_owner->platformWebView()->applyViewport();
}

void StageWebViewImplObject::onNativeFocusOut()
{
    // Reached from StageWebViewImpl_onFocusOut once the focus has really left the sprite.
    if (m_owner && m_owner->platformWebView())
        m_owner->platformWebView()->nativeFocusOut();
}

} // namespace tvmplus
