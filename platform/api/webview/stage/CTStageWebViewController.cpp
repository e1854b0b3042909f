// platform/api/webview/stage/CTStageWebViewController.cpp
#include "platform/api/webview/stage/CTStageWebViewController.h"

#include "platform/api/webview/stage/PlatformWebViewIOS.h"

#include <strings.h>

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
    return url.size() >= 5 && ::strncasecmp(url.data(), "file:", 5) == 0;
}

} // namespace

void CTStageWebViewController::addString(
    const std::string& baseURL, const std::string& content, const std::string& mimeType)
{
    if (m_mapBaseURLToContentHTML.count(baseURL))
        return;
    m_mapBaseURLToContentHTML[baseURL] = content;
    m_mapBaseURLToMimeType[baseURL] = mimeType;
}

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
    if (!m_tearDown || !m_parent)
        return;
    PlatformWebViewIOS* parent = m_parent;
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

bool CTStageWebViewController::decidePolicy(PageView* view, const PageNavigationAction& action)
{
    if (m_tearDown || !m_parent)
        return false;
    const std::string& text = action.url;
    // A top-level navigation begins.
    if (m_requestsFinishedCount == 0)
        m_locationChangeDispatched = false;
    // History and reload back to string content show the content again.
    if (action.type == PageNavigationType::BackForward || action.type == PageNavigationType::Reload) {
        if (const std::string* content = contentHTMLFromBaseURL(text)) {
            const std::string* mime = mimeTypeFromBaseURL(text);
            m_parent->loadStringContent(&text, *content, mime ? *mime : std::string("text/html"));
            return false;
        }
    }
    // A move between fragments of the document last requested, or to
    // exactly it, is not reported.
    bool same = false;
    if (!text.empty() && !isFileURL(text))
        same = equalIgnoringCase(cutAfterHash(m_lastRequestedURL), cutAfterHash(text));
    if (!m_parent->stringContent())
        m_lastRequestedURL = text;
    if (PlatformWebViewIOS::urlSchemeCode(text.c_str()) >= 6) {
        m_parent->reportUnsupportedProtocol(text);
        return false;
    }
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
    if (url.empty() || equalIgnoringCase(url, m_webViewLocation))
        return;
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
    decRequestsCount();
    if (m_requestsFinishedCount <= 0 && m_parent) {
        m_requestsFinishedCount = 0;
        m_parent->reportComplete();
    }
}

void CTStageWebViewController::didFailNavigation(PageView* view, const PageError& error)
{
    if (m_tearDown) {
        cleanEverythingUp();
        return;
    }
    // A load the program cancelled by another navigation is not a failure.
    if (error.code == -999 && !equalIgnoringCase(view ? view->url() : std::string(), m_lastRequestedURL))
        return;
    decRequestsCount();
    if (m_requestsFinishedCount < 0)
        m_requestsFinishedCount = 0;
    if (m_parent)
        m_parent->reportError(error.description);
}
