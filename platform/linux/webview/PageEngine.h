// platform/linux/webview/PageEngine.h
//
// PageEngine: this host's page view (platform/api/webview/PageView.h), the
// engine under the stage web view. It fetches pages over http and https
// (libcurl, on a thread of its own so the player's tick never waits on the
// network; certificates are verified, a failure is the URL system's
// certificate error), from files (only inside the directory it was given
// read access to), from data URLs and about:blank; parses them
// (HtmlPage.h), lays them out for its frame's width and paints them
// (PageLayout.h). It keeps a history list (back and forward) in which
// string content is an entry like any page; a reload after a failed load
// retries that load. It runs no page script: a
// "javascript:" link does nothing and reaches no delegate.
//
// Images (img src) are fetched with their page, then decoded by the image
// decoder the host gives (the project's codecs); without one, or for bytes
// it refuses, an image takes no room.
#pragma once

#include "platform/api/webview/PageView.h"
#include "platform/linux/webview/PageLayout.h"

#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace webpage {

// The parts of a fetched resource the engine uses.
struct Fetched {
    bool ok = false;
    std::string url; // after redirects
    std::string mimeType;
    std::string bytes;
    PageError error;
};

// A URL resolved against a base (absolute, scheme-relative, rooted,
// fragment-only or relative references).
std::string resolveURL(const std::string& base, const std::string& reference);
// A URL's text up to its first '#'.
std::string withoutFragment(const std::string& url);
// The host of an http(s) URL in lower case, without user or port ("" for
// other URLs).
std::string hostOf(const std::string& url);
// Reads a data:, file: (within readAccessDir when it is not empty) or
// about: URL, or fetches an http(s) one; blocks. A server of acceptedHost
// is taken with whatever certificate it shows (the user accepted it);
// every other server's certificate is verified.
Fetched fetchResource(const std::string& url, const std::string& readAccessDir,
    const std::string& acceptedHost = std::string());
// A file of PEM certificates whose authorities are trusted besides the
// system's (empty: the system's alone), for every later fetch.
void setTrustedAuthorities(const std::string& pemPath);

class PageEngine final : public PageView {
public:
    using ImageDecoder = std::function<bool(const std::string& bytes, Image& out)>;
    explicit PageEngine(ImageDecoder decoder = nullptr);
    ~PageEngine() override;

    void setDelegate(PageViewDelegate* delegate) override { m_delegate = delegate; }
    void loadRequest(const std::string& url) override;
    void loadData(const std::string& bytes, const std::string& mimeType, const std::string& baseURL) override;
    void loadFileURL(const std::string& fileURL, const std::string& readAccessURL) override;
    void stopLoading() override;
    void reload() override;
    void goBack() override;
    void goForward() override;
    bool canGoBack() const override { return m_index > 0; }
    bool canGoForward() const override { return m_index + 1 < int32_t(m_history.size()); }
    bool isLoading() const override { return m_inFlight || !m_queue.empty(); }
    std::string url() const override { return m_url; }
    std::string title() const override { return m_document.title; }
    void setFrame(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void frame(int32_t out[4]) const override;
    void setAttached(bool attached) override;
    bool attached() const override { return m_attached; }
    bool tap(int32_t x, int32_t y) override;
    bool snapshot(uint32_t* pixels, int32_t width, int32_t height, int32_t rowWords) override;
    bool pump() override;
    std::unique_ptr<PageConnection> makeConnection(
        const std::string& url, PageConnectionDelegate* delegate) override;

    // Loads until nothing is in flight (tests and the host's settling).
    void settle(int32_t maxMilliseconds = 10000);
    const Layout& layout();
    // The text input that has the keyboard (its index in the layout's
    // inputs), or -1.
    int32_t focusedInput() const { return m_focusedInput; }

private:
    struct Entry {
        std::string url; // shown URL (the base URL of string content)
        bool isData = false;
        std::string bytes;
        std::string mimeType;
        std::string readAccessDir;
    };
    struct Navigation {
        Entry entry;
        PageNavigationType type = PageNavigationType::Other;
        // Where the history goes when it commits: -1 a new entry after the
        // current one, else that index.
        int32_t historyIndex = -1;
        // The host whose certificate the delegate accepted for this load.
        std::string acceptedHost;
    };
    struct Loaded {
        Fetched page;
        std::map<std::string, Fetched> images;
    };

    void queue(Navigation navigation);
    void begin(Navigation navigation);
    void startFetch();
    // A load whose server's certificate is untrusted: the delegate decides;
    // true when the load goes on.
    bool challengeUntrusted(const PageError& error);
    void commit(const Navigation& navigation, Loaded& loaded);
    void fail(const PageError& error);
    // The focused input gives the keyboard up.
    void blur();

    PageViewDelegate* m_delegate = nullptr;
    ImageDecoder m_decoder;
    std::deque<Navigation> m_queue;
    bool m_inFlight = false;
    Navigation m_current;
    // The load that failed after the page shown was committed.
    std::optional<Navigation> m_failed;
    std::future<Loaded> m_future;
    std::vector<Entry> m_history;
    int32_t m_index = -1;
    std::string m_url;
    Document m_document;
    std::map<std::string, Image> m_images;
    PageFonts m_fonts;
    Layout m_layout;
    bool m_layoutValid = false;
    int32_t m_frame[4] = { 0, 0, 0, 0 };
    bool m_attached = false;
    int32_t m_focusedInput = -1;
};

} // namespace webpage
