// platform/linux/webview/PageEngine.cpp: navigation, history and loading of
// the stage web view's engine.
#include "platform/linux/webview/PageEngine.h"

#include "text/engine/input/NativeTextView.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace webpage {
namespace {

constexpr const char* kUrlErrorDomain = "NSURLErrorDomain";

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through unaltered.
std::string lowerText(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The scheme of a URL in lower case ("" when it has none).
std::string schemeOf(const std::string& url)
{
    for (size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':')
            return i == 0 ? std::string() : lowerText(url.substr(0, i));
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // The first character must be a letter; digits and "+-." may follow. Any other character
        // before the colon means there is no scheme, so "a/b:c" is a relative reference.
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return std::string();
    }
    return std::string();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An escape without two hex digits stays as written: "%41" becomes "A", while "%4" at the end is
// copied. A '+' is not turned into a space.
std::string percentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Takes both the standard and the URL alphabet and skips any other character, padding and line
// breaks included. "TWE=" gives 19, 22 and 4, which is 18 bits: two bytes "Ma", with the last two
// bits unused.
std::string base64Decode(const std::string& text)
{
    std::string out;
    uint32_t bits = 0;
    int32_t count = 0;
    for (char c : text) {
        int32_t value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+' || c == '-')
            value = 62;
        else if (c == '/' || c == '_')
            value = 63;
        if (value < 0)
            continue;
        bits = bits << 6 | uint32_t(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // At most 12 bits are pending here, so older bits shifted out at the top of the word
            // do not matter.
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

PageError urlError(int64_t code, const std::string& description, const std::string& url)
{
    PageError error;
    error.domain = kUrlErrorDomain;
    error.code = code;
    error.description = description;
    error.failingURL = url;
    return error;
}

Fetched readData(const std::string& url)
{
    Fetched out;
    out.url = url;
    // The first comma ends the header; later ones belong to the payload.
    const size_t comma = url.find(',');
    if (comma == std::string::npos) {
        out.error = urlError(-1002, "unsupported URL", url);
        return out;
    }
    // The caller has matched the scheme, so the first five characters are "data:" in some case.
    std::string header = url.substr(5, comma - 5);
    const bool base64 = header.size() >= 7 && lowerText(header.substr(header.size() - 7)) == ";base64";
    if (base64)
        header.resize(header.size() - 7);
    const size_t semicolon = header.find(';');
    out.mimeType = lowerText(header.substr(0, semicolon));
    if (out.mimeType.empty())
        out.mimeType = "text/plain";
    // Percent escapes are decoded before base64, since characters of the base64 text may
    // themselves be escaped, such as "%2B" for '+'.
    const std::string payload = percentDecode(url.substr(comma + 1));
    out.bytes = base64 ? base64Decode(payload) : payload;
    out.ok = true;
    return out;
}

// Goes by the ending alone, without regard to case. The type decides how a file is shown as a
// page; images inside a page are handed to the decoder whatever it says.
std::string mimeForPath(const std::string& path)
{
    const std::string lower = lowerText(path);
    auto ends = [&](const char* suffix) {
        const size_t n = std::strlen(suffix);
        return lower.size() >= n && lower.compare(lower.size() - n, n, suffix) == 0;
    };
    if (ends(".html") || ends(".htm") || ends(".xhtml"))
        return "text/html";
    if (ends(".png"))
        return "image/png";
    return "text/plain";
}

// The path of a file URL, its escapes decoded and "." and ".." folded, so
// the read-access test compares real places.
std::string filePath(const std::string& url)
{
    std::string rest = url.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        const size_t slash = rest.find('/', 2);
        rest = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    }
    // The query and fragment are cut before decoding, so an escaped "%3F" remains part of the file
    // name.
    const size_t cut = rest.find_first_of("?#");
    if (cut != std::string::npos)
        rest.resize(cut);
    const std::string decoded = percentDecode(rest);
    std::vector<std::string> parts;
    std::stringstream stream(decoded);
    std::string part;
    // Splitting works on the decoded text, so "%2e%2e" folds like "..". A ".." at the root has
    // nothing to remove and is ignored.
    while (std::getline(stream, part, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string path;
    for (const std::string& p : parts)
        path += "/" + p;
    return path.empty() ? std::string("/") : path;
}

Fetched readFile(const std::string& url, const std::string& readAccessDir)
{
    Fetched out;
    out.url = url;
    const std::string path = filePath(url);
    // readAccessDir is a file URL like url and goes through the same folding. When it is empty, no
    // directory limit applies.
    if (!readAccessDir.empty()) {
        std::string dir = filePath(readAccessDir);
        // The closing slash makes the prefix test stop at a whole name: "/a/b/" does not match
        // "/a/bc/x".
        if (dir.back() != '/')
            dir += '/';
        if (path.compare(0, dir.size(), dir) != 0) {
            out.error = urlError(-1102, "You do not have permission to access the requested resource.", url);
            return out;
        }
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out.error = urlError(-1100, "The requested URL was not found on this server.", url);
        return out;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    out.bytes = bytes.str();
    out.mimeType = mimeForPath(path);
    out.ok = true;
    return out;
}

// The write callback for curl. Returning fewer bytes than were offered makes curl abort the
// transfer, so a page that is too large fails as a load and is not shown cut off.
size_t appendBytes(char* data, size_t size, size_t count, void* user)
{
    std::string& out = *static_cast<std::string*>(user);
    // A page the engine would never show whole is not read past 16 MB.
    if (out.size() + size * count > (16u << 20))
        return 0;
    out.append(data, size * count);
    return size * count;
}

// Guards s_authorities, which fetch threads read while another thread may set it. Readers take a
// copy and hold the lock only for that.
std::mutex s_authoritiesLock;
std::string s_authorities;

std::string trustedAuthorities()
{
    std::lock_guard hold(s_authoritiesLock);
    return s_authorities;
}

// Made by fetchHttp() and recognized by PageEngine::pump() and EngineConnection::pump(), which can
// then ask the delegate instead of failing at once.
constexpr int64_t kUntrustedCertificate = -1202;

// Blocks until the transfer ends, so it is run on worker threads. ok tells that the transfer
// worked, not that the server was content: a 404 page counts as a page.
Fetched fetchHttp(const std::string& url, const std::string& acceptedHost, bool headOnly)
{
    Fetched out;
    out.url = url;
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = urlError(-1, "unknown error", url);
        return out;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.bytes);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, so a server cannot send the load on to a file
    // URL.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // Keeps curl from using signals for its timeouts, which would not suit a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (headOnly)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const std::string authorities = trustedAuthorities();
    if (!authorities.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, authorities.c_str());
    // Only the server the user accepted goes unverified, and only while
    // the URL still names it (a redirect elsewhere is verified again).
    const bool accepted = !acceptedHost.empty() && hostOf(url) == acceptedHost;
    if (accepted) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
        // The two options above hold for the entire transfer, so a redirect followed here would
        // reach another host unverified. The first response is taken as it is.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    }
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        out.ok = true;
        char* effective = nullptr;
        // After redirects this is the final address, which commit() shows and relative links
        // resolve against. The string belongs to the curl handle, so it is copied before the
        // cleanup below.
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            out.url = effective;
        char* type = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
            // Reduces a header such as "Text/HTML;charset=utf-8" to "text/html", because isHtml()
            // compares exactly.
            std::string mime = lowerText(type);
            const size_t semicolon = mime.find(';');
            if (semicolon != std::string::npos)
                mime.resize(semicolon);
            out.mimeType = mime;
        } else {
            out.mimeType = "text/html";
        }
    } else if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE
        || code == CURLE_SSL_CERTPROBLEM) {
        // Three curl results become this one code, the only one that leads to a trust question.
        out.error = urlError(kUntrustedCertificate,
            "The certificate for this server is invalid. You might be connecting to a server that is "
            "pretending to be the host, which could put your confidential information at risk.",
            url);
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        out.error = urlError(-1001, "The request timed out.", url);
    } else if (code == CURLE_COULDNT_RESOLVE_HOST) {
        out.error = urlError(-1003, "A server with the specified hostname could not be found.", url);
    } else if (code == CURLE_COULDNT_CONNECT) {
        out.error = urlError(-1004, "Could not connect to the server.", url);
    } else {
        out.error = urlError(-1005, curl_easy_strerror(code), url);
    }
    curl_easy_cleanup(curl);
    return out;
}

bool isHtml(const std::string& mimeType)
{
    return mimeType == "text/html" || mimeType == "application/xhtml+xml";
}

} // namespace

std::string withoutFragment(const std::string& url)
{
    const size_t hash = url.find('#');
    return hash == std::string::npos ? url : url.substr(0, hash);
}

std::string resolveURL(const std::string& base, const std::string& reference)
{
    if (!schemeOf(reference).empty())
        return reference;
    const std::string scheme = schemeOf(base);
    if (reference.empty())
        return withoutFragment(base);
    if (reference[0] == '#')
        return withoutFragment(base) + reference;
    if (reference.compare(0, 2, "//") == 0)
        return scheme + ":" + reference;
    // The authority ends at the first '/' after "scheme://".
    size_t pathAt = 0;
    if (base.compare(scheme.size(), 3, "://") == 0) {
        pathAt = base.find('/', scheme.size() + 3);
        if (pathAt == std::string::npos)
            pathAt = base.size();
    } else {
        // A base without "//", such as "about:blank", has its path right after the colon.
        pathAt = scheme.size() + 1;
    }
    const std::string origin = base.substr(0, pathAt);
    if (reference[0] == '/')
        return origin + reference;
    std::string path = withoutFragment(base).substr(pathAt);
    // The query goes first, because a slash inside it would otherwise be taken for the last one of
    // the path.
    const size_t query = path.find('?');
    if (query != std::string::npos)
        path.resize(query);
    const size_t slash = path.rfind('/');
    path = slash == std::string::npos ? std::string("/") : path.substr(0, slash + 1);
    return origin + path + reference;
}

std::string hostOf(const std::string& url)
{
    const std::string scheme = schemeOf(url);
    if ((scheme != "http" && scheme != "https") || url.compare(scheme.size(), 3, "://") != 0)
        return std::string();
    const size_t start = scheme.size() + 3;
    std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    // A bracketed IPv6 address contains colons, so it is cut at its bracket and not at the first
    // colon: "[::1]:80" gives "[::1]". Without a closing bracket the result is empty.
    if (!authority.empty() && authority[0] == '[')
        return lowerText(authority.substr(0, authority.find(']') + 1));
    return lowerText(authority.substr(0, authority.find(':')));
}

// Takes effect for transfers started afterwards; one already running has its own copy. An empty
// path leaves curl's default authorities in use.
void setTrustedAuthorities(const std::string& pemPath)
{
    std::lock_guard hold(s_authoritiesLock);
    s_authorities = pemPath;
}

// Picks the reader by scheme, for pages and for their images alike. It runs on worker threads, so
// it takes all it needs as arguments and touches no engine state.
Fetched fetchResource(
    const std::string& url, const std::string& readAccessDir, const std::string& acceptedHost)
{
    const std::string scheme = schemeOf(url);
    if (scheme == "data")
        return readData(url);
    if (scheme == "file")
        return readFile(url, readAccessDir);
    if (scheme == "about") {
        Fetched out;
        // An about: URL succeeds at once with no bytes, which parses to an empty page.
        out.ok = true;
        out.url = url;
        out.mimeType = "text/html";
        return out;
    }
    if (scheme == "http" || scheme == "https")
        return fetchHttp(url, acceptedHost, false);
    Fetched out;
    out.url = url;
    out.error = urlError(-1002, "unsupported URL", url);
    return out;
}

PageEngine::PageEngine(ImageDecoder decoder)
    : m_decoder(std::move(decoder))
{
}

// Detaching first takes this pointer out of the shared view list and lowers the keyboard. The wait
// can last as long as the running transfer.
PageEngine::~PageEngine()
{
    setAttached(false);
    if (m_future.valid())
        m_future.wait();
}

// Only queues the load. The delegate is asked and the fetch begins in the next pump(), not inside
// this call.
void PageEngine::loadRequest(const std::string& url)
{
    Navigation navigation;
    navigation.entry.url = url;
    queue(std::move(navigation));
}

void PageEngine::loadData(const std::string& bytes, const std::string& mimeType, const std::string& baseURL)
{
    Navigation navigation;
    navigation.entry.url = baseURL.empty() ? std::string("about:blank") : baseURL;
    // Makes startFetch() use the bytes given here. They stay in the history entry, so going back
    // to this page needs no fetch; the URL only serves as the base for links and images.
    navigation.entry.isData = true;
    navigation.entry.bytes = bytes;
    navigation.entry.mimeType = lowerText(mimeType);
    queue(std::move(navigation));
}

void PageEngine::loadFileURL(const std::string& fileURL, const std::string& readAccessURL)
{
    Navigation navigation;
    navigation.entry.url = fileURL;
    navigation.entry.readAccessDir = readAccessURL;
    queue(std::move(navigation));
}

void PageEngine::stopLoading()
{
    m_queue.clear();
    // A transfer under way finishes on its thread; its result is dropped.
    m_inFlight = false;
}

void PageEngine::reload()
{
    // A load that failed since the page shown is what a reload retries.
    if (m_failed) {
        // A copy, so m_failed remains until a load commits. It keeps the history index too, so
        // retrying a failed step back still lands on the right entry.
        Navigation navigation = *m_failed;
        navigation.type = PageNavigationType::Reload;
        // Forgets an earlier consent, so the delegate is asked about the server again.
        navigation.acceptedHost.clear();
        queue(std::move(navigation));
        return;
    }
    if (m_index < 0)
        return;
    Navigation navigation;
    navigation.entry = m_history[size_t(m_index)];
    navigation.type = PageNavigationType::Reload;
    // With an index set, commit() rewrites that entry in place; without one it would add an entry
    // and drop those ahead.
    navigation.historyIndex = m_index;
    queue(std::move(navigation));
}

void PageEngine::goBack()
{
    if (!canGoBack())
        return;
    Navigation navigation;
    navigation.entry = m_history[size_t(m_index - 1)];
    navigation.type = PageNavigationType::BackForward;
    // m_index itself moves only in commit(), so a step back that fails or is stopped leaves the
    // history position alone.
    navigation.historyIndex = m_index - 1;
    queue(std::move(navigation));
}

void PageEngine::goForward()
{
    if (!canGoForward())
        return;
    Navigation navigation;
    navigation.entry = m_history[size_t(m_index + 1)];
    navigation.type = PageNavigationType::BackForward;
    navigation.historyIndex = m_index + 1;
    queue(std::move(navigation));
}

void PageEngine::queue(Navigation navigation)
{
    // A new top-level load replaces whatever was going on.
    m_queue.clear();
    // The old transfer may still hold m_future. pump() has to collect it before the new load can
    // begin.
    m_inFlight = false;
    m_queue.push_back(std::move(navigation));
}

// Drives the engine and has to be called repeatedly. It polls the worker without blocking, and
// navigation callbacks come from here, on the caller's thread. The result tells whether a load is
// still going on.
bool PageEngine::pump()
{
    if (m_inFlight && m_future.valid()
        && m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        // get() also empties m_future, which allows a new fetch to be started, by
        // challengeUntrusted() or by the loop below.
        Loaded loaded = m_future.get();
        if (!loaded.page.ok && loaded.page.error.code == kUntrustedCertificate
            && challengeUntrusted(loaded.page.error))
            return isLoading();
        // Cleared before commit() or fail(), so a delegate called from them finds the load over
        // and can queue another one that stays in force.
        m_inFlight = false;
        if (loaded.page.ok)
            commit(m_current, loaded);
        else
            fail(loaded.page.error);
    }
    if (!m_inFlight && m_future.valid()
        && m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        m_future.get(); // a stopped load's result
    // A loop, because begin() can finish without a fetch, when the delegate refuses or the move
    // stays on the page. Once a fetch starts, m_future is valid and the loop ends.
    while (!m_inFlight && !m_queue.empty() && !(m_future.valid())) {
        Navigation next = std::move(m_queue.front());
        m_queue.pop_front();
        begin(std::move(next));
    }
    return isLoading();
}

// True means the matter is settled and pump() must not report the error; false lets the
// certificate error go to fail().
bool PageEngine::challengeUntrusted(const PageError& error)
{
    PageServerTrustChallenge challenge;
    challenge.host = hostOf(error.failingURL);
    // A host already accepted for this load failed again: no second ask.
    if (!m_delegate || challenge.host.empty() || !m_current.acceptedHost.empty())
        return false;
    // m_inFlight is still set during this call, so the check after it can tell whether the
    // delegate stopped the load.
    const PageChallengeDisposition answer = m_delegate->didReceiveServerTrustChallenge(this, challenge);
    // The delegate may have started another load meanwhile.
    if (!m_inFlight || !m_queue.empty())
        return true;
    if (answer == PageChallengeDisposition::UseServerTrust) {
        // Fetches the same navigation again. The stored host also prevents a second question
        // should that fail as well.
        m_current.acceptedHost = challenge.host;
        startFetch();
        return true;
    }
    if (answer == PageChallengeDisposition::Cancel) {
        m_inFlight = false;
        fail(urlError(-999, "cancelled", error.failingURL));
        return true;
    }
    return false;
}

void PageEngine::begin(Navigation navigation)
{
    PageNavigationAction action;
    action.url = navigation.entry.url;
    action.type = navigation.type;
    // A refused navigation ends here silently: the page shown, the history and m_failed stay as
    // they are.
    if (m_delegate && !m_delegate->decidePolicy(this, action))
        return;
    // A move to another fragment of the page shown is no load.
    const bool sameDocument = !navigation.entry.isData && navigation.type == PageNavigationType::LinkActivated
        && navigation.entry.url.find('#') != std::string::npos && !m_url.empty()
        && withoutFragment(navigation.entry.url) == withoutFragment(m_url);
    if (sameDocument) {
        m_url = navigation.entry.url;
        // Drops the entries ahead before adding one. At index 1 of four entries, two remain, and
        // the new one becomes index 2. The document and its layout are kept, and no start or
        // finish is reported.
        m_history.resize(size_t(m_index + 1));
        m_history.push_back(navigation.entry);
        m_index = int32_t(m_history.size()) - 1;
        return;
    }
    m_current = navigation;
    // Set before the delegate hears of the start, so that a stop or a new load made inside that
    // call shows up as a cleared flag.
    m_inFlight = true;
    if (m_delegate)
        m_delegate->didStartProvisionalNavigation(this);
    if (!m_inFlight)
        return; // the delegate stopped it
    startFetch();
}

void PageEngine::startFetch()
{
    // The worker gets copies and does not capture this, since m_current may be replaced while it
    // runs.
    const Entry entry = m_current.entry;
    const std::string accepted = m_current.acceptedHost;
    // The async policy matters: a deferred task would never become ready for the zero-wait polls
    // in pump(). m_future must be empty here, as assigning over a running task would block.
    m_future = std::async(std::launch::async, [entry, accepted]() {
        Loaded loaded;
        if (entry.isData) {
            loaded.page.ok = true;
            loaded.page.url = entry.url;
            loaded.page.bytes = entry.bytes;
            loaded.page.mimeType = entry.mimeType;
        } else {
            loaded.page = fetchResource(entry.url, entry.readAccessDir, accepted);
        }
        if (loaded.page.ok && isHtml(loaded.page.mimeType)) {
            // This parse only finds the images to fetch; commit() parses the bytes again for the
            // page itself.
            const Document doc = parseDocument(loaded.page.bytes);
            size_t count = 0;
            for (const Block& block : doc.blocks) {
                // The order of the tests matters: the counter rises only for an image whose src is
                // not stored yet, so repeats of a fetched image do not use up the 64.
                if (block.kind != Block::Image || loaded.images.count(block.src) || ++count > 64)
                    continue;
                const std::string url = resolveURL(loaded.page.url, block.src);
                // String content reads no files of the machine.
                if (entry.isData && schemeOf(url) == "file")
                    continue;
                // A failed image is stored too, so it is not tried again for the same src, and the
                // page loads without it. Images are fetched one after another before the page is
                // delivered.
                loaded.images[block.src] = fetchResource(url, entry.readAccessDir, accepted);
            }
        }
        return loaded;
    });
}

// Replaces the page shown with a finished load. All state is in place before the delegate is told,
// so its callback sees the new URL, history and document.
void PageEngine::commit(const Navigation& navigation, Loaded& loaded)
{
    m_failed.reset();
    Entry entry = navigation.entry;
    m_url = navigation.entry.isData ? navigation.entry.url : loaded.page.url;
    entry.url = m_url;
    // The range is checked because a link to a fragment can shorten the history after a failed
    // load has kept its index.
    if (navigation.historyIndex >= 0 && navigation.historyIndex < int32_t(m_history.size())) {
        m_index = navigation.historyIndex;
        m_history[size_t(m_index)] = entry;
    } else {
        m_history.resize(size_t(m_index + 1));
        m_history.push_back(entry);
        m_index = int32_t(m_history.size()) - 1;
    }
    if (isHtml(loaded.page.mimeType) || loaded.page.mimeType.empty())
        m_document = parseDocument(loaded.page.bytes);
    else if (loaded.page.mimeType.compare(0, 5, "text/") == 0)
        m_document = plainTextDocument(loaded.page.bytes);
    else
        m_document = Document();
    // The focused input went with the document it was in.
    blur();
    m_images.clear();
    for (auto& [src, fetched] : loaded.images) {
        Image image;
        // Images that fail to load or decode are left out. The size check ensures there is one
        // pixel for each position of width times height before anything paints them. The key is
        // src as written, which layout looks up.
        if (fetched.ok && m_decoder && m_decoder(fetched.bytes, image) && image.width > 0 && image.height > 0
            && image.pixels.size() == size_t(image.width) * size_t(image.height))
            m_images[src] = std::move(image);
    }
    // Only marks the layout stale; the next layout() call computes it.
    m_layoutValid = false;
    if (m_delegate)
        m_delegate->didFinishNavigation(this);
}

// The guard keeps an engine without a focused input from lowering a keyboard raised elsewhere.
void PageEngine::blur()
{
    if (m_focusedInput < 0)
        return;
    m_focusedInput = -1;
    SoftKeyboard::shared().hide();
}

void PageEngine::fail(const PageError& error)
{
    // Stored before the callback, so a delegate that calls reload() from it retries this load. The
    // page shown before stays.
    m_failed = m_current;
    if (m_delegate)
        m_delegate->didFailNavigation(this, error);
}

// Pumps at least once, then until the load ends or the time is up, so a load may still be running
// on return.
void PageEngine::settle(int32_t maxMilliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMilliseconds);
    while (pump() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

namespace {

// A request that only learns whether the server answers, on a thread of
// its own; its results reach the delegate from pump().
class EngineConnection final : public PageConnection {
public:
    EngineConnection(const std::string& url, PageConnectionDelegate* delegate)
        : m_url(url)
        , m_delegate(delegate)
    {
        // Captures the url argument by value, not the member, so the worker does not refer to this
        // object.
        m_future = std::async(std::launch::async, [url]() {
            const std::string scheme = schemeOf(url);
            return scheme == "http" || scheme == "https" ? fetchHttp(url, std::string(), true)
                                                         : fetchResource(url, std::string());
        });
    }
    // Destroying the connection, even a cancelled one, waits for its transfer to end.
    ~EngineConnection() override
    {
        if (m_future.valid())
            m_future.wait();
    }
    // Ends the delegate calls but not the transfer, whose result is then never collected.
    void cancel() override { m_state = State::Done; }
    // Only marks the state. The failure is reported by pump(), in the same call when the delegate
    // cancels from inside its challenge callback.
    void cancelAuthenticationChallenge() override
    {
        if (m_state == State::Challenged)
            m_state = State::ChallengeCancelled;
    }
    bool pump() override
    {
        if (m_state == State::Running && m_future.valid()
            && m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            m_result = m_future.get();
            if (m_result.ok) {
                m_state = State::Done;
                m_delegate->didReceiveResponse(this);
            } else if (m_result.error.code == kUntrustedCertificate
                && m_delegate->canAuthenticateAgainstProtectionSpace(
                    this, hostOf(m_url), "NSURLAuthenticationMethodServerTrust")) {
                // The question just asked may have made the delegate cancel, so the state is
                // tested again before the challenge is sent.
                if (m_state == State::Running) {
                    // Set before the callback, because cancelAuthenticationChallenge() acts only
                    // in this state.
                    m_state = State::Challenged;
                    m_delegate->didReceiveAuthenticationChallenge(this, hostOf(m_url));
                }
            } else if (m_state == State::Running) {
                m_state = State::Done;
                m_delegate->didFailWithError(this, m_result.error);
            }
        }
        if (m_state == State::ChallengeCancelled) {
            m_state = State::Done;
            m_delegate->didFailWithError(
                this, urlError(-1012, "The operation couldn't be completed.", m_url));
        }
        return m_state != State::Done;
    }

private:
    enum class State { Running, Challenged, ChallengeCancelled, Done };
    std::string m_url;
    // Not owned, and called without a null check; makeConnection() refuses null, and the delegate
    // has to stay valid while pump() is used.
    PageConnectionDelegate* m_delegate;
    std::future<Fetched> m_future;
    Fetched m_result;
    State m_state = State::Running;
};

} // namespace

std::unique_ptr<PageConnection> PageEngine::makeConnection(
    const std::string& url, PageConnectionDelegate* delegate)
{
    if (!delegate)
        return nullptr;
    return std::make_unique<EngineConnection>(url, delegate);
}

void PageEngine::setFrame(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Only the width affects line breaking, so a move or a new height keeps the layout.
    if (width != m_frame[2])
        m_layoutValid = false;
    m_frame[0] = x;
    m_frame[1] = y;
    m_frame[2] = std::max(0, width);
    m_frame[3] = std::max(0, height);
}

void PageEngine::frame(int32_t out[4]) const
{
    std::copy(m_frame, m_frame + 4, out);
}

void PageEngine::setAttached(bool attached)
{
    // Leaving early when nothing changes keeps the view from being listed twice.
    if (attached == m_attached)
        return;
    m_attached = attached;
    if (!attached)
        blur();
    std::vector<PageView*>& shown = attachedPageViews();
    if (attached)
        shown.push_back(this);
    else
        shown.erase(std::remove(shown.begin(), shown.end(), this), shown.end());
}

// Computed on demand and cached until the width or the page changes. The reference is to the
// member, so its contents change with the next computation.
const Layout& PageEngine::layout()
{
    if (!m_layoutValid) {
        m_layout
            = layoutDocument(m_document, m_frame[2], m_fonts, [this](const std::string& src) -> const Image* {
                  auto found = m_images.find(src);
                  return found == m_images.end() ? nullptr : &found->second;
              });
        m_layoutValid = true;
    }
    return m_layout;
}

// Returns whether the page used the tap. Inputs are tested before links.
bool PageEngine::tap(int32_t x, int32_t y)
{
    // A text input takes the focus and raises the device's keyboard; a tap
    // anywhere else in the page takes the focus away and lowers it.
    const std::vector<Rect>& inputs = layout().inputs;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].contains(x, y))
            continue;
        if (m_focusedInput != int32_t(i)) {
            // The focus is an index into the layout's inputs, which is why commit() has to clear
            // it when the document changes.
            m_focusedInput = int32_t(i);
            SoftKeyboard::shared().show();
        }
        return true;
    }
    blur();
    for (const LinkArea& link : layout().links) {
        if (!link.box.contains(x, y))
            continue;
        // No page script runs: a script link is no navigation at all.
        if (schemeOf(link.href) == "javascript")
            return true;
        Navigation navigation;
        navigation.entry.url = resolveURL(m_url, link.href);
        // This type is what allows begin() to treat a link to a fragment of the same page as a
        // move without a load.
        navigation.type = PageNavigationType::LinkActivated;
        queue(std::move(navigation));
        return true;
    }
    return false;
}

bool PageEngine::snapshot(uint32_t* pixels, int32_t width, int32_t height, int32_t rowWords)
{
    // rowWords is the distance between rows in 32-bit pixels and may exceed the width, but not
    // fall below it.
    if (!pixels || width <= 0 || height <= 0 || rowWords < width)
        return false;
    if (width != m_frame[2]) {
        // A snapshot of another width lays the page out for it.
        Layout other
            = layoutDocument(m_document, width, m_fonts, [this](const std::string& src) -> const Image* {
                  auto found = m_images.find(src);
                  return found == m_images.end() ? nullptr : &found->second;
              });
        // Painted from a temporary layout, so the cached one for the frame's width stays valid.
        paintLayout(other, m_fonts, pixels, width, height, rowWords);
        return true;
    }
    paintLayout(layout(), m_fonts, pixels, width, height, rowWords);
    return true;
}

} // namespace webpage
