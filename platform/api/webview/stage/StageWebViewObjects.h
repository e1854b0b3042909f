// platform/api/webview/stage/StageWebViewObjects.h
//
// The native halves of vexa.media's StageWebView and its sprite
// StageWebViewImpl. A StageWebView owns the device's web view
// (PlatformWebView) and gives it the embedded client, which turns its
// reports into the web view's events. The sprite stands for the web view
// on the stage it is shown on. dispose marks the object dead at once (no
// further events, every member raises 2004) and leaves the teardown of the
// device's view to a timer of the player, outside the caller's stack.
#pragma once

#include "gen/platform/LocationChangeEvent.h"
#include "gen/platform/StageWebView.h"
#include "gen/platform/StageWebViewImpl.h"
#include "platform/api/webview/stage/PlatformWebView.h"
#include "player/display/natives/SpriteObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

class CorePlayer;

namespace tvmplus {

class BitmapDataObject;
class StageObject;
class StageWebViewImplObject;
class StageWebViewDisposeTimer;

class StageWebViewObject final : public EventDispatcherObject {
public:
    StageWebViewObject(VTable* vtable, ScriptObject* delegate);
    ~StageWebViewObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    PlatformWebView* platformWebView() const { return m_platform; }
    StageWebViewImplObject* impl() const { return m_impl; }
    bool disposed() const { return m_disposed; }
    CoreWebViewClient* client() { return &m_client; }
    // The timer's teardown: off the stage, the device's view disposed.
    void disposeNow();
    // The dispose timer was deleted before it fired.
    void timerGone() { m_disposeTimer = nullptr; }

    // --- Natives ------------------------------------------------------------------------
    void init(bool useNative, bool mediaPlaybackRequiresUserAction);
    void loadURL(String* url);
    void loadString(String* text, String* mimeType);
    void stop();
    void reload();
    void historyBack();
    void historyForward();
    bool getIsHistoryBackEnabled();
    bool getIsHistoryForwardEnabled();
    String* getLocation();
    String* getTitle();
    ScriptObject* getViewPort();
    void setViewPort(ScriptObject* rect);
    StageObject* getStage();
    void setStage(StageObject* stage);
    void dispose();
    void assignFocus(String* direction);
    void drawViewPortToBitmapData(BitmapDataObject* bitmap);
    bool getMediaPlaybackRequiresUserAction();
    void setMediaPlaybackRequiresUserAction(bool value);

private:
    class Client final : public CoreWebViewClient {
    public:
        explicit Client(StageWebViewObject* owner)
            : m_owner(owner)
        {
        }
        bool notifyLocationChanging(String* url) override;
        void notifyLocationChange() override;
        void notifyError(String* text, int32_t errorID) override;
        void notifyComplete() override;
        void notifyFocusIn(int32_t direction) override;
        void notifyFocusOut(int32_t direction) override;
        StageWebViewObject* owner() override { return m_owner; }
        View* stageView() override;

    private:
        StageWebViewObject* m_owner;
    };

    // ArgumentError 2004 without a device view or once disposed.
    PlatformWebView& checkAlive();
    void detachFromStage();
    void detachTimer();
    String* interned(const char* name);

    Client m_client { this };
    PlatformWebView* m_platform = nullptr;
    StageWebViewImplObject* m_impl = nullptr; // counted
    StageWebViewDisposeTimer* m_disposeTimer = nullptr; // the interval manager owns it
    bool m_disposed = false;
    CorePlayer* m_player = nullptr;
};

class StageWebViewClass final : public ClassClosure {
public:
    using InstanceType = StageWebViewObject;
    explicit StageWebViewClass(VTable* cvtable);
    // True exactly in the process's main player.
    bool getIsSupported();
};

class StageWebViewImplObject final : public SpriteObject {
public:
    StageWebViewImplObject(VTable* vtable, ScriptObject* delegate);
    ~StageWebViewImplObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    StageWebViewObject* owner() const { return m_owner; }
    void setOwner(StageWebViewObject* owner);
    // The stage changed its layout: the device's view follows.
    void stageLayoutChanged() override;

    // --- Natives ------------------------------------------------------------------------
    void onNativeFocusOut();

private:
    StageWebViewObject* m_owner = nullptr; // counted
};

class StageWebViewImplClass final : public ClassClosure {
public:
    using InstanceType = StageWebViewImplObject;
    explicit StageWebViewImplClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
