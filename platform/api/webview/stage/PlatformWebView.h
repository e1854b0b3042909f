// platform/api/webview/stage/PlatformWebView.h
//
// The two interfaces between a stage web view and the device's web view.
// PlatformWebView is the device's view, reached only through these
// operations; CoreWebViewClient is what the script object gives it for its
// reports, which become the script events. The viewport is in stage
// pixels, all zero until one is set.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class DisplayList;
class View;

namespace tvmplus {
class BitmapDataObject;
class PlayerTvmCore;
class StageWebViewObject;
class String;
} // namespace tvmplus

class CoreWebViewClient {
public:
    virtual ~CoreWebViewClient() = default;
    // true when a listener prevented the navigation.
    virtual bool notifyLocationChanging(tvmplus::String* url) = 0;
    virtual void notifyLocationChange() = 0;
    // errorID 0 stands for 3228 (a load failure).
    virtual void notifyError(tvmplus::String* text, int32_t errorID) = 0;
    virtual void notifyComplete() = 0;
    // Direction codes: 1 "none", 2 "top", 3 "bottom".
    virtual void notifyFocusIn(int32_t direction) = 0;
    virtual void notifyFocusOut(int32_t direction) = 0;
    virtual tvmplus::StageWebViewObject* owner() = 0;
    // The view of the stage the web view's sprite is on; null off stage.
    virtual View* stageView() = 0;
};

class PlatformWebView {
public:
    PlatformWebView(CoreWebViewClient* client, tvmplus::PlayerTvmCore* core)
        : m_client(client)
        , m_core(core)
    {
    }
    // End of life: the object goes.
    virtual void dispose() { delete this; }
    virtual void stop() = 0;
    virtual void reload() = 0;
    virtual tvmplus::String* location() = 0;
    virtual tvmplus::String* title() = 0;
    virtual bool isHistoryBackEnabled() = 0;
    virtual void historyBack() = 0;
    virtual bool isHistoryForwardEnabled() = 0;
    virtual void historyForward() = 0;
    virtual void loadURL(tvmplus::String* url) = 0;
    virtual void loadString(tvmplus::String* text, tvmplus::String* mimeType) = 0;
    virtual bool unusedQuery() { return false; }
    virtual void assignFocus(int32_t direction) = 0;
    virtual void applyViewport() = 0;
    virtual void attachToStage(DisplayList* list) = 0;
    virtual void detachFromStage(DisplayList* list) = 0;
    virtual void nativeFocusOut() = 0;
    virtual bool drawViewPortToBitmapData(tvmplus::BitmapDataObject* bitmap) = 0;
    virtual void setMediaPlaybackRequiresUserAction(bool flag) = 0;
    virtual bool mediaPlaybackRequiresUserAction() = 0;
    virtual ~PlatformWebView() = default;

    void setViewport(const SRECT& rect)
    {
        m_viewport = rect;
        applyViewport();
    }
    const SRECT& viewport() const { return m_viewport; }
    CoreWebViewClient* client() const { return m_client; }
    tvmplus::PlayerTvmCore* core() const { return m_core; }

protected:
    CoreWebViewClient* m_client;
    tvmplus::PlayerTvmCore* m_core;
    View* m_view = nullptr;
    SRECT m_viewport { 0, 0, 0, 0 };
};
