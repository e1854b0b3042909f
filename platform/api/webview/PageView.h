// platform/api/webview/PageView.h
//
// PageView: the page engine a stage web view shows its pages with, as the
// platform web view and its controller drive it. The host registers the
// maker at start-up (setPageViewMaker); without one no page view is made
// and the stage web view gets no platform web view.
//
// A page view loads one top-level page at a time. Loads are queued and run
// by pump() on the caller's thread, so every delegate call arrives from the
// player's own tick, never from inside a load call. For one navigation the
// delegate hears, in order: decidePolicy (allow or cancel), then
// didStartProvisionalNavigation, then didFinishNavigation or
// didFailNavigation. A cancelled navigation changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CorePlayer;
class PageView;

// How a navigation began (the delegate's decision sees it).
enum class PageNavigationType : int32_t {
    LinkActivated = 0,
    BackForward = 2,
    Reload = 3,
    Other = -1,
};

struct PageNavigationAction {
    std::string url;
    PageNavigationType type = PageNavigationType::Other;
};

// A failed load: the error domain and code of the URL system ("NSURLErrorDomain"
// codes: -1001 timed out, -1002 unsupported URL, -1004 cannot connect, -1100 file
// missing, -1202 certificate untrusted, -999 cancelled), a readable
// description and the URL that failed.
struct PageError {
    std::string domain;
    int64_t code = 0;
    std::string description;
    std::string failingURL;
};

// A server met over TLS: its host, and whether the system's trust store
// vouches for its certificate.
struct PageServerTrustChallenge {
    std::string host;
    bool trusted = false;
    int32_t previousFailureCount = 0;
};
// The answer to a server-trust challenge: go on with the server's own
// certificate, go on with no credential (an untrusted certificate then
// fails the load with error -1202), or cancel the load (-999).
enum class PageChallengeDisposition { UseServerTrust, UseNoCredential, Cancel };

class PageViewDelegate {
public:
    virtual ~PageViewDelegate() = default;
    // true: go on; false: the navigation is dropped.
    virtual bool decidePolicy(PageView* view, const PageNavigationAction& action) = 0;
    virtual void didStartProvisionalNavigation(PageView* view) = 0;
    virtual void didFinishNavigation(PageView* view) = 0;
    virtual void didFailNavigation(PageView* view, const PageError& error) = 0;
    // A page's server whose certificate the system does not trust; without
    // a delegate that overrides this the system's verdict stands.
    virtual PageChallengeDisposition didReceiveServerTrustChallenge(
        PageView* /*view*/, const PageServerTrustChallenge& challenge)
    {
        return challenge.trusted ? PageChallengeDisposition::UseServerTrust
                                 : PageChallengeDisposition::UseNoCredential;
    }
};

class PageConnection;

// A plain connection's delegate. Calls come from the connection's pump(),
// never from inside the call that made or answered it.
class PageConnectionDelegate {
public:
    virtual ~PageConnectionDelegate() = default;
    // The server's certificate is not trusted: whether this delegate
    // answers the challenge itself (method "NSURLAuthenticationMethodServerTrust").
    virtual bool canAuthenticateAgainstProtectionSpace(
        PageConnection* connection, const std::string& host, const std::string& method)
        = 0;
    // The challenge waits until cancelAuthenticationChallenge (the
    // connection then fails).
    virtual void didReceiveAuthenticationChallenge(PageConnection* connection, const std::string& host) = 0;
    virtual void didReceiveResponse(PageConnection* connection) = 0;
    virtual void didFailWithError(PageConnection* connection, const PageError& error) = 0;
};

// A request to a URL that only learns whether the server answers (its
// body is not read).
class PageConnection {
public:
    virtual ~PageConnection() = default;
    // No delegate call follows.
    virtual void cancel() = 0;
    virtual void cancelAuthenticationChallenge() = 0;
    // Delivers what has happened; true while the connection is open.
    virtual bool pump() = 0;
};

class PageView {
public:
    virtual ~PageView() = default;

    // Not owned; null stops every report.
    virtual void setDelegate(PageViewDelegate* delegate) = 0;
    // Queued loads of a URL, of bytes of a MIME type shown as if they came
    // from baseURL, and of a file with read access to its directory only.
    virtual void loadRequest(const std::string& url) = 0;
    virtual void loadData(const std::string& bytes, const std::string& mimeType, const std::string& baseURL)
        = 0;
    virtual void loadFileURL(const std::string& fileURL, const std::string& readAccessURL) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual bool isLoading() const = 0;
    // The URL of the page shown (empty before any), and its title.
    virtual std::string url() const = 0;
    virtual std::string title() const = 0;

    // The view's frame in the stage view's pixels; an empty frame shows
    // nothing. Attached: shown over the stage.
    virtual void setFrame(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void frame(int32_t out[4]) const = 0;
    virtual void setAttached(bool attached) = 0;
    virtual bool attached() const = 0;
    // A tap at (x, y) in the view: a link there starts its navigation.
    // false when no link is at the point.
    virtual bool tap(int32_t x, int32_t y) = 0;
    // The page as shown, width x height premultiplied 0xAARRGGBB words
    // (row 0 at the top), drawn into pixels whose rows are rowWords apart.
    virtual bool snapshot(uint32_t* pixels, int32_t width, int32_t height, int32_t rowWords) = 0;
    // Runs queued and finished loads; true while something is in flight.
    virtual bool pump() = 0;
    // A connection to url with the engine's network rules, running once
    // made; null when the engine makes none.
    virtual std::unique_ptr<PageConnection> makeConnection(
        const std::string& /*url*/, PageConnectionDelegate* /*delegate*/)
    {
        return nullptr;
    }
};

// player: the player whose content the page view shows (its images are
// decoded under that player's rules).
using PageViewMaker = std::unique_ptr<PageView> (*)(CorePlayer* player);
void setPageViewMaker(PageViewMaker maker);
// A new page view, or null when the host registered no maker.
std::unique_ptr<PageView> makePageView(CorePlayer* player);
// Every page view attached now, in the order they were attached (the
// host's screen draws them over the stage).
std::vector<PageView*>& attachedPageViews();
