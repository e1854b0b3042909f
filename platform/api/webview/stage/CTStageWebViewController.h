// platform/api/webview/stage/CTStageWebViewController.h
//
// CTStageWebViewController: the delegate of a PlatformWebViewIOS's page
// view. It decides every navigation (the program's own loads pass
// unreported; the page's are put to script as "locationChanging"; refused
// schemes are reported), tracks the page location and the loads in flight
// so that "locationChange", "complete" and "error" come at the right
// moments, and keeps the text content loadString showed so that history
// and reload show it again. A server whose certificate cannot be verified
// is put to the user in an alert (the shell's alert layer): "Continue"
// accepts that host for the retry, "Cancel" ends in an "error" once a
// plain connection to it fails too. It follows the device's soft keyboard:
// one raised after a tap in the web view that would cover the tapped point
// has the parent scroll the stage so the view stays visible, and back when
// it goes. It reports only through its parent.
#pragma once

#include "platform/api/webview/PageView.h"
#include "platform/ios/player/DebuggerAlerts.h"
#include "text/engine/input/NativeTextView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class PlatformWebViewIOS;

class CTStageWebViewController final : public PageViewDelegate, public PageConnectionDelegate {
public:
    CTStageWebViewController();
    ~CTStageWebViewController() override;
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
    // The keyboard's notices: its frame at the end of showing (screen
    // points).
    void keyboardWillShow(const NativeRect& frame);
    void keyboardWillHide();

    // --- Certificate consent --------------------------------------------------------------
    // The alert's button: 0 "Cancel", any other "Continue".
    void alertViewClickedButtonAtIndex(int32_t index);
    void applicationDidMoveToBackground() { cancelInvalidCertificateDialog(); }
    // The certificate alert while it is shown.
    const std::optional<DebuggerAlerts::Alert>& invalidCertificateDialog() const
    {
        return m_invalidCertificateDialog;
    }
    bool processingInvalidCertificate() const { return m_processingInvalidCertificate; }
    bool authVerified() const { return m_authVerified; }
    // The tick: the alert's answer is asked for, the probe runs.
    void pump();
    // The probe runs (and waits for no answer).
    bool pending() const { return m_serverConnection && !m_probeChallengeWaiting; }

    // --- PageViewDelegate ---------------------------------------------------------------
    bool decidePolicy(PageView* view, const PageNavigationAction& action) override;
    void didStartProvisionalNavigation(PageView* view) override;
    void didFinishNavigation(PageView* view) override;
    void didFailNavigation(PageView* view, const PageError& error) override;
    PageChallengeDisposition didReceiveServerTrustChallenge(
        PageView* view, const PageServerTrustChallenge& challenge) override;

    // --- PageConnectionDelegate (the probe) ----------------------------------------------
    bool canAuthenticateAgainstProtectionSpace(
        PageConnection* connection, const std::string& host, const std::string& method) override;
    void didReceiveAuthenticationChallenge(PageConnection* connection, const std::string& host) override;
    void didReceiveResponse(PageConnection* connection) override;
    void didFailWithError(PageConnection* connection, const PageError& error) override;

private:
    void displayInvalidCertificateAlert();
    void handleAuthenticationContinue();
    void handleAuthenticationCancel();
    void cancelInvalidCertificateDialog();
    void cancelProbe();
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

    bool m_authVerified = false;
    // The host of the alert the user continued.
    std::string m_acceptedHost;
    // The host of the last server-trust challenge.
    std::optional<std::string> m_serverAuthenticationChallenge;
    // Hosts accepted during the current navigation.
    std::set<std::string> m_listOfTrustedServers;
    std::unique_ptr<PageConnection> m_serverConnection;
    std::vector<std::unique_ptr<PageConnection>> m_retiredConnections;
    // The host the shown alert names.
    std::string m_dialogHost;
    // The probe's own challenge, waiting for the user's answer.
    bool m_probeChallengeWaiting = false;
    int64_t m_originalCertificateErrorNumber = 0;
    std::string m_originalCertificateErrorDescription;
    bool m_processingInvalidCertificate = false;
    std::optional<DebuggerAlerts::Alert> m_invalidCertificateDialog;
    int m_backgroundObserver = 0;
    int32_t m_keyboardObserver = 0;
};
