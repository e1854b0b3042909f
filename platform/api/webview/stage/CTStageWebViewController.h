// platform/api/webview/stage/CTStageWebViewController.h
//
// CTStageWebViewController: the delegate of a PlatformWebViewIOS's page
// view. It decides every navigation (the program's own loads pass
// unreported; the page's are put to script as "locationChanging"; refused
// schemes are reported), tracks the page location and the loads in flight
// so that "locationChange", "complete" and "error" come at the right
// moments, and keeps the text content loadString showed so that history
// and reload show it again. It reports only through its parent.
#pragma once

#include "platform/api/webview/PageView.h"

#include <cstdint>
#include <map>
#include <string>

class PlatformWebViewIOS;

class CTStageWebViewController final : public PageViewDelegate {
public:
    void setParent(PlatformWebViewIOS* parent) { m_parent = parent; }
    PlatformWebViewIOS* parent() const { return m_parent; }
    void setTearDown(bool value) { m_tearDown = value; }
    bool tearDown() const { return m_tearDown; }

    const std::string* lastRequestedURL() const { return m_tearDown ? nullptr : &m_lastRequestedURL; }
    void setLastRequestedURL(const std::string& url)
    {
        if (!m_tearDown)
            m_lastRequestedURL = url;
    }
    const std::string& webViewLocation() const { return m_webViewLocation; }
    bool locationChangeDispatched() const { return m_locationChangeDispatched; }
    void resetRequestsFinishedCount()
    {
        if (!m_tearDown)
            m_requestsFinishedCount = 0;
    }
    int32_t requestsCount() const { return m_requestsFinishedCount; }
    // The first registration of a base URL stays.
    void addString(const std::string& baseURL, const std::string& content, const std::string& mimeType);
    const std::string* contentHTMLFromBaseURL(const std::string& baseURL) const;
    const std::string* mimeTypeFromBaseURL(const std::string& baseURL) const;
    // Only while tearing down: the parent is deleted (and this with it).
    void cleanEverythingUp();
    // The shell's hit testing.
    void pointInsideWebView(bool inside);
    void setTapPoint(double x, double y);
    bool isSoftKeyboardActiveForWebView() const { return m_softKeyboardActive; }

    // --- PageViewDelegate ---------------------------------------------------------------
    bool decidePolicy(PageView* view, const PageNavigationAction& action) override;
    void didStartProvisionalNavigation(PageView* view) override;
    void didFinishNavigation(PageView* view) override;
    void didFailNavigation(PageView* view, const PageError& error) override;

private:
    void checkWebViewLocationChange(PageView* view);
    void incRequestsCount()
    {
        if (!m_tearDown)
            ++m_requestsFinishedCount;
    }
    void decRequestsCount()
    {
        if (!m_tearDown)
            --m_requestsFinishedCount;
    }

    PlatformWebViewIOS* m_parent = nullptr;
    std::string m_lastRequestedURL;
    std::string m_webViewLocation;
    bool m_tearDown = false;
    bool m_softKeyboardActive = false;
    bool m_locationChangeDispatched = false;
    int32_t m_requestsFinishedCount = 0;
    std::map<std::string, std::string> m_mapBaseURLToContentHTML;
    std::map<std::string, std::string> m_mapBaseURLToMimeType;
};
