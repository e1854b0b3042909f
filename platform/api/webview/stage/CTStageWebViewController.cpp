// platform/api/webview/stage/CTStageWebViewController.cpp
#include "platform/api/webview/stage/CTStageWebViewController.h"

#include "platform/api/webview/stage/PlatformWebViewIOS.h"
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/CTUtilities.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The text up to and including its first '#' (all of it without one).
std::string cutAfterHash(const std::string& text)
{
    const size_t hash = text.find('#');
    return hash == std::string::npos ? text : text.substr(0, hash + 1);
}

bool isFileURL(const std::string& url)
{
    // Only the five characters of the prefix are looked at, in either case, and a shorter text is
    // no file URL.
    return url.size() >= 5 && ::strncasecmp(url.data(), "file:", 5) == 0;
}

constexpr const char* kServerTrustMethod = "NSURLAuthenticationMethodServerTrust";

// The texts of the alert: the strings table has no entries here, so each
// key shows as it stands.
constexpr const char* kCannotVerifyTitle = "Cannot Verify Server Identity";
// Three places to fill, in this order: the application's name, the host, and the label of the
// button that accepts it.
constexpr const char* kCannotVerifyFormat = "%@ can't verify the identity of \"%@\". To access this content "
                                            "anyway, choose \"%@\" and retry last action.";

// The format's "%@" filled in order.
std::string fill(const char* format, const std::vector<std::string>& values)
{
    std::string out;
    size_t next = 0;
    for (const char* c = format; *c; ++c) {
        if (c[0] == '%' && c[1] == '@') {
            // A place without a value left is dropped from the text. Values are appended and not
            // scanned again, so a "%@" inside a host name would show as it stands.
            if (next < values.size())
                out += values[next++];
            // Steps over the '@'; the loop's own increment has only taken the '%'.
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

// Takes the first name with any text: the display name, then the bundle name, then the title of
// the initial window. An entry that is present but empty is passed over.
std::string applicationName()
{
    const CTAppDescriptor& descriptor = CTAppDescriptor::activeDescriptor();
    for (const char* key : { "CFBundleDisplayName", "CFBundleName" })
        if (const CTAppDescriptor::Value* value = descriptor.value(key); value && !value->text.empty())
            return value->text;
    return descriptor.initialWindowTitle();
}

} // namespace

// Both observers capture this object, so the destructor has to remove them. Every notification
// name arrives at the first one, and only the move to the background matters here: it dismisses an
// open certificate alert.
CTStageWebViewController::CTStageWebViewController()
{
    m_backgroundObserver = CTUtilities::addObserver([this](const char* name) {
        if (std::strcmp(name, CTUtilities::kDidEnterBackgroundNotification) == 0)
            applicationDidMoveToBackground();
    });
    m_keyboardObserver
        = SoftKeyboard::shared().addObserver([this](SoftKeyboard::Notice notice, const NativeRect& endFrame) {
              if (notice == SoftKeyboard::Notice::WillShow)
                  keyboardWillShow(endFrame);
              else if (notice == SoftKeyboard::Notice::WillHide)
                  keyboardWillHide();
          });
}

CTStageWebViewController::~CTStageWebViewController()
{
    CTUtilities::removeObserver(m_backgroundObserver);
    SoftKeyboard::shared().removeObserver(m_keyboardObserver);
    m_parent = nullptr;
}

void CTStageWebViewController::addString(
    const std::string& baseURL, const std::string& content, const std::string& mimeType)
{
    // Both maps are written together and under this one check, so they hold the same keys, and a
    // text never gets paired with the type of another one.
    if (m_mapBaseURLToContentHTML.count(baseURL))
        return;
    m_mapBaseURLToContentHTML[baseURL] = content;
    m_mapBaseURLToMimeType[baseURL] = mimeType;
}

// The result points into the map. Adding further strings does not move it, because std::map keeps
// its entries in place. It is null for an address that loadString did not make, which is how
// callers tell string content from real pages.
const std::string* CTStageWebViewController::contentHTMLFromBaseURL(const std::string& baseURL) const
{
    if (m_tearDown)
        return nullptr;
    auto found = m_mapBaseURLToContentHTML.find(baseURL);
    return found == m_mapBaseURLToContentHTML.end() ? nullptr : &found->second;
}

const std::string* CTStageWebViewController::mimeTypeFromBaseURL(const std::string& baseURL) const
{
    if (m_tearDown)
        return nullptr;
    auto found = m_mapBaseURLToMimeType.find(baseURL);
    return found == m_mapBaseURLToMimeType.end() ? nullptr : &found->second;
}

void CTStageWebViewController::cleanEverythingUp()
{
    // Needs setTearDown(true) first; otherwise the call does nothing. The open alert is closed
    // while the parent is still set.
    if (!m_tearDown || !m_parent)
        return;
    cancelInvalidCertificateDialog();
    PlatformWebViewIOS* parent = m_parent;
    // Cleared before the deletion, so the destruction of the parent, which takes this controller
    // with it, runs with no parent to call back into.
    m_parent = nullptr;
    // The parent owns this controller: nothing of it is touched after.
    delete parent;
}

void CTStageWebViewController::pointInsideWebView(bool inside)
{
    if (!m_tearDown && m_parent)
        m_parent->trackTouchFocus(inside);
}

void CTStageWebViewController::setTapPoint(double x, double y)
{
    if (!m_tearDown && m_parent)
        m_parent->setTapPoint(x, y);
}

void CTStageWebViewController::keyboardWillShow(const NativeRect& frame)
{
    // The parent's hitTest stores 0, 0 for a tap outside the web view, so that point means the
    // keyboard was not raised by a tap in the page.
    if (!m_parent || (m_parent->tapX() == 0 && m_parent->tapY() == 0))
        return;
    m_softKeyboardActive = true;
    // Only a keyboard over the point the user tapped hides what they type.
    const double x = m_parent->tapX(), y = m_parent->tapY();
    // Left and top edges count as covered, right and bottom do not. With a keyboard at x 0, y 264,
    // 320 wide and 216 high, a tap at (100, 300) is covered and the stage scrolls; one at (100,
    // 200) is not, and only the active flag changes.
    if (x >= frame.x && y >= frame.y && x < frame.x + frame.width && y < frame.y + frame.height)
        m_parent->keyboardWillShow(frame.height);
}

void CTStageWebViewController::keyboardWillHide()
{
    // Passed on without looking at the tap: the parent ignores it unless it stored a keyboard
    // height when the keyboard came up.
    m_softKeyboardActive = false;
    if (m_parent)
        m_parent->keyboardWillHide();
}

bool CTStageWebViewController::decidePolicy(PageView* view, const PageNavigationAction& action)
{
    // The answer false stops the navigation. The order of the tests below matters: string content
    // first, then the scheme, then the program's own loads, and script is asked only about what is
    // left.
    if (m_tearDown || !m_parent)
        return false;
    const std::string& text = action.url;
    // A top-level navigation begins.
    if (m_requestsFinishedCount == 0) {
        // With no load in flight, whatever was settled for the previous page ends here: the
        // reported location, the alert and the trusted hosts. The host accepted with "Continue" is
        // kept, since the retry is itself a new navigation and must still find it.
        m_locationChangeDispatched = false;
        cancelInvalidCertificateDialog();
        m_listOfTrustedServers.clear();
    }
    // History and reload back to string content show the content again.
    if (action.type == PageNavigationType::BackForward || action.type == PageNavigationType::Reload) {
        // The history entry carries only the made-up base address, which has no server behind it.
        // The stored text is loaded under the same address instead, and this navigation is refused
        // in its favour.
        if (const std::string* content = contentHTMLFromBaseURL(text)) {
            const std::string* mime = mimeTypeFromBaseURL(text);
            m_parent->loadStringContent(&text, *content, mime ? *mime : std::string("text/html"));
            return false;
        }
    }
    // A move between fragments of the document last requested, or to
    // exactly it, is not reported.
    bool same = false;
    // Compared before the last requested address is replaced just below. File URLs and empty
    // addresses never count as the same, so those are put to script each time.
    if (!text.empty() && !isFileURL(text))
        same = equalIgnoringCase(cutAfterHash(m_lastRequestedURL), cutAfterHash(text));
    // While string content is showing, the last requested "URL" is the text itself, which
    // location() returns; the base address must not overwrite it.
    if (!m_parent->stringContent())
        m_lastRequestedURL = text;
    // Codes from 6 up are refused, and 1000 stands for a text without a usable scheme. This comes
    // before the program-load test, so a load started by the program is held to it too.
    if (PlatformWebViewIOS::urlSchemeCode(text.c_str()) >= 6) {
        m_parent->reportUnsupportedProtocol(text);
        return false;
    }
    // The mark is used up by one decision. The next navigation, a link the user follows for
    // example, is put to script again.
    if (m_parent->programLoad()) {
        m_parent->clearProgramLoad();
        return true;
    }
    if (same)
        return true;
    PlatformWebViewIOS* parent = m_parent;
    const bool cancelled = parent->reportLocationChanging(text);
    if (m_tearDown)
        return false;
    if (cancelled) {
        // Forgets the refused address. Otherwise a second try at it would count as the same
        // document and pass without asking script.
        m_lastRequestedURL.clear();
        return false;
    }
    checkWebViewLocationChange(view);
    return true;
}

void CTStageWebViewController::checkWebViewLocationChange(PageView* view)
{
    if (!view || !m_parent)
        return;
    const std::string url = view->url();
    // Called at several stages of one load, so an address already reported is dropped here and
    // script hears of each change once. A move from "x#a" to "x#b" does count as a change.
    if (url.empty() || equalIgnoringCase(url, m_webViewLocation))
        return;
    // Stored before the report, so that a listener reading the location during a load already gets
    // the new address.
    m_webViewLocation = url;
    m_locationChangeDispatched = true;
    m_parent->reportLocationChange();
}

void CTStageWebViewController::didStartProvisionalNavigation(PageView* view)
{
    if (m_tearDown)
        return;
    checkWebViewLocationChange(view);
    if (!m_tearDown)
        incRequestsCount();
}

void CTStageWebViewController::didFinishNavigation(PageView* view)
{
    if (m_tearDown)
        return;
    checkWebViewLocationChange(view);
    if (m_tearDown)
        return;
    // Each start adds one and each finish takes one away: after two starts, the first finish
    // leaves 1 and stays silent, the second leaves 0 and reports "complete". A finish without a
    // start would give -1, which is set back to 0.
    decRequestsCount();
    if (m_requestsFinishedCount <= 0 && m_parent) {
        m_requestsFinishedCount = 0;
        m_parent->reportComplete();
    }
}

void CTStageWebViewController::didFailNavigation(PageView* view, const PageError& error)
{
    // The controller is deleted in this call when a parent is still set, so nothing may follow it
    // but the return.
    if (m_tearDown) {
        cleanEverythingUp();
        return;
    }
    // A load interrupted by a navigation decision.
    if (error.code == 102 && equalIgnoringCase(error.domain, "WebKitErrorDomain"))
        return;
    // A load the program cancelled by another navigation is not a failure.
    if (error.code == -999 && !equalIgnoringCase(view ? view->url() : std::string(), m_lastRequestedURL))
        return;
    decRequestsCount();
    if (m_requestsFinishedCount < 0)
        m_requestsFinishedCount = 0;
    // A certificate that cannot be verified: the failure stands only once a
    // plain connection to the server fails too (the user may accept it
    // meanwhile).
    if (error.domain == "NSURLErrorDomain" && error.code >= -1204 && error.code <= -1201
        && !m_processingInvalidCertificate && m_parent && m_parent->pageView()) {
        // Only one probe runs at a time: a further certificate error while this is set skips this
        // branch and is reported directly. The original description is saved because the probe's
        // own error is not the one script gets.
        m_processingInvalidCertificate = true;
        m_originalCertificateErrorNumber = error.code;
        m_originalCertificateErrorDescription = error.description;
        cancelProbe();
        m_serverConnection = m_parent->pageView()->makeConnection(error.failingURL, this);
        if (m_serverConnection)
            return;
        // No connection could be made, so nothing would ever answer for this failure; it is
        // reported at once below.
        m_processingInvalidCertificate = false;
    }
    if (m_parent)
        m_parent->reportError(error.description);
}

PageChallengeDisposition CTStageWebViewController::didReceiveServerTrustChallenge(
    PageView*, const PageServerTrustChallenge& challenge)
{
    if (m_tearDown)
        return PageChallengeDisposition::Cancel;
    // An earlier answer to this server has already failed. Giving it again would not help, so the
    // probe's held challenge is refused as well.
    if (challenge.previousFailureCount != 0) {
        handleAuthenticationCancel();
        return PageChallengeDisposition::Cancel;
    }
    // Set before the calls below, which take the host from here: one adds it to the trusted hosts,
    // the other names it in the alert.
    m_serverAuthenticationChallenge = challenge.host;
    if (challenge.trusted) {
        handleAuthenticationContinue();
        return PageChallengeDisposition::UseServerTrust;
    }
    // The user chose "Continue" for this host.
    if (m_authVerified && equalIgnoringCase(challenge.host, m_acceptedHost))
        return PageChallengeDisposition::UseServerTrust;
    // One alert at a time. A second host that cannot be verified meanwhile is refused without a
    // question of its own.
    if (!m_invalidCertificateDialog)
        displayInvalidCertificateAlert();
    // The load fails with the certificate error, which starts the probe.
    return PageChallengeDisposition::UseNoCredential;
}

void CTStageWebViewController::displayInvalidCertificateAlert()
{
    if (m_tearDown || !m_serverAuthenticationChallenge)
        return;
    DebuggerAlerts::Alert alert;
    alert.title = kCannotVerifyTitle;
    alert.message
        = fill(kCannotVerifyFormat, { applicationName(), *m_serverAuthenticationChallenge, "Continue" });
    alert.cancelButton = "Cancel";
    alert.otherButton = "Continue";
    alert.modal = false;
    m_invalidCertificateDialog = alert;
    // Kept apart from the last challenge, which another server may replace while this alert is up.
    // "Continue" then accepts the host the user actually read.
    m_dialogHost = *m_serverAuthenticationChallenge;
    DebuggerAlerts::show(alert);
}

void CTStageWebViewController::alertViewClickedButtonAtIndex(int32_t index)
{
    if (m_tearDown || !m_invalidCertificateDialog)
        return;
    if (index != 0) {
        m_authVerified = true;
        m_acceptedHost = m_dialogHost;
        handleAuthenticationContinue();
        cancelProbe();
        // No error follows: the user retries the load, which the accepted
        // host then passes.
        m_processingInvalidCertificate = false;
    } else {
        // Refuses the probe's challenge if it is already waiting. If it has not arrived yet, it
        // finds no alert when it does and is refused on arrival. An earlier consent is withdrawn
        // too.
        handleAuthenticationCancel();
        m_authVerified = false;
    }
    m_invalidCertificateDialog.reset();
}

void CTStageWebViewController::handleAuthenticationContinue()
{
    if (m_tearDown || !m_serverAuthenticationChallenge)
        return;
    m_listOfTrustedServers.insert(*m_serverAuthenticationChallenge);
}

void CTStageWebViewController::handleAuthenticationCancel()
{
    // The probe's challenge was held for this answer: refused, the probe
    // fails and the certificate failure is reported.
    if (m_serverConnection && m_probeChallengeWaiting) {
        m_probeChallengeWaiting = false;
        m_serverConnection->cancelAuthenticationChallenge();
    }
}

void CTStageWebViewController::cancelInvalidCertificateDialog()
{
    if (!m_invalidCertificateDialog)
        return;
    // Dismissed as "Cancel" would be, keeping an earlier consent.
    std::fprintf(stderr, "alert dismissed: %s\n", m_invalidCertificateDialog->title.c_str());
    handleAuthenticationCancel();
    m_invalidCertificateDialog.reset();
}

void CTStageWebViewController::cancelProbe()
{
    // Called for a probe that answered, failed, was overtaken by consent or is being replaced;
    // without one it only clears the flag.
    m_probeChallengeWaiting = false;
    if (!m_serverConnection)
        return;
    m_serverConnection->cancel();
    // Released on the next tick: the call may come from inside its pump.
    m_retiredConnections.push_back(std::move(m_serverConnection));
}

void CTStageWebViewController::pump()
{
    m_retiredConnections.clear();
    if (m_invalidCertificateDialog && !m_tearDown) {
        const DebuggerAlerts::Answer answer = DebuggerAlerts::answer(*m_invalidCertificateDialog);
        if (answer.pressed)
            alertViewClickedButtonAtIndex(answer.button);
    }
    // A callback inside the connection's pump may already have retired it through cancelProbe. The
    // second comparison sees that, so an empty pointer is not added to the retired list.
    if (PageConnection* connection = m_serverConnection.get();
        connection && !connection->pump() && m_serverConnection.get() == connection)
        m_retiredConnections.push_back(std::move(m_serverConnection));
}

bool CTStageWebViewController::canAuthenticateAgainstProtectionSpace(
    PageConnection*, const std::string& host, const std::string& method)
{
    if (m_tearDown)
        return false;
    // A host already trusted in this navigation gives false. The method's name is compared in any
    // case, the host exactly as it was stored.
    return equalIgnoringCase(method, kServerTrustMethod) && !m_listOfTrustedServers.count(host);
}

void CTStageWebViewController::didReceiveAuthenticationChallenge(
    PageConnection* connection, const std::string&)
{
    // The challenge waits for the user's answer while the alert is up.
    if (m_invalidCertificateDialog && !m_tearDown)
        m_probeChallengeWaiting = true;
    else
        connection->cancelAuthenticationChallenge();
}

void CTStageWebViewController::didReceiveResponse(PageConnection*)
{
    if (m_tearDown)
        return;
    // The server answered a plain connection, so the saved certificate failure is dropped without
    // an "error" event.
    cancelProbe();
    m_processingInvalidCertificate = false;
}

void CTStageWebViewController::didFailWithError(PageConnection*, const PageError&)
{
    if (m_tearDown)
        return;
    // The probe is put away and the flag cleared before the report, since script reacting to the
    // error may start a load that needs a probe of its own.
    cancelProbe();
    m_processingInvalidCertificate = false;
    if (m_parent)
        m_parent->reportError(m_originalCertificateErrorDescription);
}
