// platform/api/webview/stage/PlatformWebViewIOS.h
//
// PlatformWebViewIOS: the device's PlatformWebView over a page view (the
// host's page engine, PageView.h) and its delegate CTStageWebViewController.
// It decides which URL schemes load, keeps the bookkeeping that tells the
// program's own navigations from the page's, lays the page view out over
// the stage, draws snapshots into bitmaps and reports to the client by
// entering the player. Once torn down (dispose) it loads, reports and
// answers nothing.
//
// Scheme codes: 0 http, 1 https, 2 file, 3 data, 4 javascript, 5 about
// load (javascript only as page script, which this engine never runs);
// 6 tel, 7 sms, 8 app, 9 app-storage and 1000 (any other, or none) do not.
#pragma once

#include "platform/api/webview/PageView.h"
#include "platform/api/webview/stage/PlatformWebView.h"

#include <memory>
#include <string>
#include <vector>

class CTStageWebViewController;

class PlatformWebViewIOS final : public PlatformWebView {
public:
    // Null when the host has no page engine.
    static PlatformWebViewIOS* create(tvmplus::PlayerTvmCore* core, CoreWebViewClient* client, bool media);
    // The maker CTPlayer calls (the core is the client's owner's).
    static PlatformWebView* createForClient(CoreWebViewClient* client, bool media);

    static int32_t schemeCode(const std::string& scheme);
    static int32_t urlSchemeCode(const char* url);
    // The text made acceptable to the URL parser: the tail after the
    // authority percent-encoded except for kept, the host in ASCII.
    static std::string normalizeURLForParsing(const std::string& text, const std::string& kept);
    // Whether the URL parser takes the text as it is.
    static bool parsesAsURL(const std::string& text);

    // The page views of every live web view run their loads: each load
    // started is waited for up to waitMilliseconds, so a frame sees it end.
    static void pumpAll(int32_t waitMilliseconds);
    static const std::vector<PlatformWebViewIOS*>& all();

    void dispose() override;
    void stop() override;
    void reload() override;
    tvmplus::String* location() override;
    tvmplus::String* title() override;
    bool isHistoryBackEnabled() override;
    void historyBack() override;
    bool isHistoryForwardEnabled() override;
    void historyForward() override;
    void loadURL(tvmplus::String* url) override;
    void loadString(tvmplus::String* text, tvmplus::String* mimeType) override;
    void assignFocus(int32_t) override { }
    void applyViewport() override;
    void attachToStage(DisplayList* list) override;
    void detachFromStage(DisplayList* list) override;
    void nativeFocusOut() override { }
    bool drawViewPortToBitmapData(tvmplus::BitmapDataObject* bitmap) override;
    void setMediaPlaybackRequiresUserAction(bool) override { }
    bool mediaPlaybackRequiresUserAction() override { return m_media; }

    // --- Reports (the controller's) ---------------------------------------------------
    bool reportLocationChanging(const std::string& url);
    void reportLocationChange();
    void reportError(const std::string& text);
    void reportComplete();
    void reportUnsupportedProtocol(const std::string& url);
    void reportFocusIn(int32_t direction);
    void reportFocusOut(int32_t direction);
    void trackTouchFocus(bool inside);
    // The soft keyboard covers the last tap point (height in points): the
    // stage scrolls so that the view shows above it; and back when it goes.
    void keyboardWillShow(double height);
    void keyboardWillHide();
    double keyboardHeight() const { return m_keyboardHeight; }

    // String content shown again with its base URL (history, reload).
    void loadStringContent(const std::string* baseURL, const std::string& text, const std::string& mimeType);

    PageView* pageView() const { return m_page.get(); }
    CTStageWebViewController* controller() const { return m_controller.get(); }
    bool programLoad() const { return m_programLoad; }
    void clearProgramLoad() { m_programLoad = false; }
    bool stringContent() const { return m_stringContent; }
    bool tornDown() const { return m_tornDown; }
    void setTapPoint(double x, double y)
    {
        m_tapX = x;
        m_tapY = y;
    }
    double tapX() const { return m_tapX; }
    double tapY() const { return m_tapY; }
    // The shell's hit testing of a touch at (x, y) in stage-view points:
    // the controller hears whether it is inside and the tap point ((0, 0)
    // outside). Whether it is inside.
    bool hitTest(double x, double y);
    // The touch reaches the page: a link there is followed (the page's own
    // navigation), a text input takes the keyboard.
    void tapPage(double x, double y);
    // Both, for a touch inside; false outside.
    bool tapAt(double x, double y);

    ~PlatformWebViewIOS() override;

private:
    PlatformWebViewIOS(tvmplus::PlayerTvmCore* core, CoreWebViewClient* client,
        std::unique_ptr<PageView> page, std::unique_ptr<CTStageWebViewController> controller, bool media);
    // Enters the player and runs report there; false when it did not run.
    template <class Report> bool enter(Report&& report);
    tvmplus::String* string(const std::string& utf8);
    void resetForLoad();
    // The viewport's device rectangle r placed as the stage view shows the
    // stage in full screen with a source rectangle.
    void fitToFullScreen(SRECT& r) const;

    std::unique_ptr<PageView> m_page;
    std::unique_ptr<CTStageWebViewController> m_controller;
    DisplayList* m_list = nullptr;
    bool m_media;
    bool m_programLoad = false;
    bool m_hasFocus = false;
    double m_tapX = 0, m_tapY = 0;
    bool m_errorReported = false;
    bool m_stringContent = false;
    bool m_tornDown = false;
    double m_keyboardHeight = 0;
};
