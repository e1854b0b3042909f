// net/access/url/Zarn_PlayerURLAdapter.cpp: one HTTP transfer over libcurl
// on a network thread.
#include "net/access/url/Zarn_PlayerURLAdapter.h"
#include "net/access/url/TransfersInFlight.h"

#include "net/access/NetworkASync.h"

#include <curl/curl.h>

#include <cctype>
#include <thread>

// Runs one HTTP transfer on its own detached thread and turns what libcurl reports into messages
// for the player. start copies the global settings into a Shared object, which the adapter and the
// thread own together, so the thread can outlast the adapter. libcurl's callbacks then collect the
// response head and pass on the response, the data and the finish or error through Shared::post to
// this sink. The sink takes ownership of each message and deletes it once detached. The post
// function runs under the sink's lock, so it must not call back into the sink.
void URLMessageSink::send(NetworkASync* message)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_post)
        m_post(message);
    else
        delete message;
}

// Waits for a send in progress; once this returns, the post function is not called again and
// whatever it refers to may go.
void URLMessageSink::detach()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_post = nullptr;
}

namespace {

// Guards the two settings below, which are set on one thread and read by start on whichever thread
// calls it.
std::mutex g_settingsLock;
std::string g_trustedCertificates;
Zarn_PlayerURLAdapter::ProxyLookup g_proxyLookup = nullptr;

// The proxy a transfer of url goes through ("http://host:port"), empty for none
// (which keeps the transport from any proxy of its own).
std::string proxyFor(const std::string& url, Zarn_PlayerURLAdapter::ProxyLookup lookup)
{
    // lookup must not be null here. A URL that does not parse leaves the proxy empty.
    CURLU* parsed = curl_url();
    char* scheme = nullptr;
    char* host = nullptr;
    std::string proxy;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
        && curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
        && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string proxyHost;
        int proxyPort = 0;
        const bool secure = std::string(scheme) == "https";
        if (lookup(host, secure, proxyHost, proxyPort) && proxyPort > 0) {
            const bool bracket = proxyHost.find(':') != std::string::npos;
            proxy = "http://" + std::string(bracket ? "[" : "") + proxyHost + (bracket ? "]" : "") + ":"
                + std::to_string(proxyPort);
        }
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return proxy;
}

// Cookies live in memory, one store for every transfer that manages them.
struct CookieShare {
    CURLSH* handle = nullptr;
    std::mutex lock;
    // Global set-up has to come before any other libcurl call. If no share can be made, handle
    // stays null and run leaves the option out.
    CookieShare()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        handle = curl_share_init();
        if (!handle)
            return;
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        // Transfers on several threads use the one cookie store, and libcurl does no locking of
        // its own for a share.
        curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &CookieShare::lockShare);
        curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &CookieShare::unlockShare);
        curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
    }
    static void lockShare(CURL*, curl_lock_data, curl_lock_access, void* self)
    {
        static_cast<CookieShare*>(self)->lock.lock();
    }
    static void unlockShare(CURL*, curl_lock_data, void* self)
    {
        static_cast<CookieShare*>(self)->lock.unlock();
    }
};

CookieShare& cookieShare()
{
    // Made once, before the first transfer; it lives as long as the process,
    // since a transfer thread may outlast every provider.
    static CookieShare* share = new CookieShare;
    return *share;
}

bool headerStartsWith(const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(uint8_t(text[i])) != std::tolower(uint8_t(prefix[i])))
            return false;
    return true;
}

} // namespace

// Takes one header line at a time and answers true only for a status line. That line also clears
// the earlier headers, so what is held belongs to the latest response alone.
bool URLResponseHead::readLine(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    if (headerStartsWith(line, "HTTP/")) {
        // In "HTTP/1.1 404 Not Found" the space is at 8 and the digits at 9 to 11 give 404. The
        // reason text may be missing, as in "HTTP/2 200".
        const size_t space = line.find(' ');
        status = 0;
        // Three digits, or no status at all.
        if (space != std::string::npos && line.size() >= space + 4 && std::isdigit(uint8_t(line[space + 1]))
            && std::isdigit(uint8_t(line[space + 2])) && std::isdigit(uint8_t(line[space + 3])))
            status = (line[space + 1] - '0') * 100 + (line[space + 2] - '0') * 10 + (line[space + 3] - '0');
        headers.clear();
        location.clear();
        return true;
    }
    const size_t colon = line.find(':');
    // The blank line that ends the headers has no colon and leaves here.
    if (colon == std::string::npos || colon == 0)
        return false;
    const std::string name = line.substr(0, colon);
    size_t from = colon + 1;
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
        ++from;
    const std::string value = line.substr(from);
    headers += name + ": " + value + "\r\n";
    // Length and prefix together make this an exact match in any case, so "Location-X" does not
    // count. The last such header wins.
    if (name.size() == 8 && headerStartsWith(name, "Location"))
        location = value;
    return false;
}

// Filled before the thread starts and then used by that thread alone, except for cancelled, which
// is atomic for that reason. The other fields therefore need no lock.
struct Zarn_PlayerURLAdapter::Shared {
    std::shared_ptr<URLMessageSink> sink;
    URLTransferMessages messages;
    std::atomic<bool> cancelled { false };
    URLTransferRequest request;
    std::string trustedCertificates;
    Zarn_PlayerURLAdapter::ProxyLookup proxyLookup = nullptr;
    // The proxy option's text, kept for the transfer's length.
    std::string proxy;
    CURL* easy = nullptr;
    // The response being heard: a new status line starts another (an
    // interim 100, or the answer to a login challenge).
    URLResponseHead head;
    bool responsePosted = false;

    // Takes ownership of message, which may be null. After a cancel it is deleted instead of sent.
    void post(NetworkASync* message)
    {
        if (message && !cancelled.load())
            sink->send(message);
        else
            delete message;
    }

    // Posts the head once for each response. It is called at the first data and again at the end,
    // so a response without a body is reported too. The expected length stays -1 when the server
    // gives none.
    void postResponse()
    {
        if (responsePosted)
            return;
        responsePosted = true;
        char* url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
        curl_off_t expected = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        post(messages.response(
            head.status, head.headers, url ? url : request.url, int64_t(expected), head.location));
    }

    static size_t onHeader(char* bytes, size_t size, size_t count, void* self)
    {
        auto* shared = static_cast<Shared*>(self);
        const size_t length = size * count;
        // A new status line allows another post. An interim 100 brings no data, so its head is
        // replaced before anything is posted.
        if (shared->head.readLine(std::string(bytes, length)))
            shared->responsePosted = false;
        return length;
    }

    static size_t onData(char* bytes, size_t size, size_t count, void* self)
    {
        auto* shared = static_cast<Shared*>(self);
        const size_t length = size * count;
        if (shared->cancelled.load())
            return 0; // ends the transfer
        // The response must reach the player ahead of its first data.
        shared->postResponse();
        if (length > 0)
            shared->post(shared->messages.data(std::string(bytes, length)));
        // Any other count than the one received would make libcurl fail the transfer.
        return length;
    }

    // A result other than 0 aborts the transfer. libcurl also calls this while nothing arrives, so
    // a cancel takes hold on a silent connection, where onData is not called.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Shared*>(self)->cancelled.load() ? 1 : 0;
    }

    void run();
};

// Blocks its thread until the transfer is over. It ends by posting either finish or an error,
// never both.
void Zarn_PlayerURLAdapter::Shared::run()
{
    easy = curl_easy_init();
    if (!easy) {
        post(messages.error(errorCodeOf(CURLE_FAILED_INIT)));
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // libcurl may otherwise use signals for time-outs, which does not work with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Redirects are not followed here: the response goes out with its Location, and the decision
    // is left to the receiver.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // The provider reads local URLs itself; nothing else is fetched here.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    // The two checks go together: this one tests the certificate's chain, the next that it was
    // issued for this host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trustedCertificates.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, trustedCertificates.c_str());
    // Without a lookup the option is not set, and libcurl goes by its own proxy environment
    // variables.
    if (proxyLookup) {
        proxy = proxyFor(request.url, proxyLookup);
        curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    }
    if (request.manageCookies) {
        CookieShare& share = cookieShare();
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
        if (share.handle)
            curl_easy_setopt(easy, CURLOPT_SHARE, share.handle);
    }
    // Limits the connecting and the idle time, not the whole transfer, so a long download that
    // keeps moving is not cut off.
    if (request.timeoutMs > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeoutMs));
        // Idle: less than a byte a second for the whole time-out.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // libcurl counts this in whole seconds and takes 0 as no limit, so it is rounded up: 1500
        // ms gives 2, and 1 ms gives 1.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long((request.timeoutMs + 999) / 1000));
    }
    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        // Tells libcurl to expect no body; only changing the method's name to HEAD would leave it
        // waiting for one.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method == "POST")
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // A POST comes here even without a body, since libcurl would otherwise try to read one from
    // its read callback.
    if (request.method != "GET" && request.method != "HEAD"
        && (request.hasBody || request.method == "POST")) {
        // The explicit size lets the body contain NUL bytes. libcurl does not copy the body, so
        // request.body must stay unchanged until the transfer ends.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    }
    if (request.authenticate && !request.user.empty()) {
        // Two schemes: the login goes only in answer to a challenge.
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
    // libcurl keeps only the pointer to this list, so it is freed after the transfer and not
    // before.
    curl_slist* headerList = nullptr;
    for (const std::string& line : request.headers)
        headerList = curl_slist_append(headerList, line.c_str());
    // The body goes at once, never after an interim answer.
    headerList = curl_slist_append(headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Shared::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    // What one receive gives goes as one message: a larger buffer means
    // fewer of them on a fast link, and no wait on a slow one.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 1024L * 1024);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Shared::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // Progress calls are off by default; without this onProgress would never run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Shared::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // The callbacks run inside this call on this same thread, so head and responsePosted need no
    // lock.
    const CURLcode code = curl_easy_perform(easy);
    // This covers the transfer, not the HTTP status: a 404 arrives here as a response and a
    // finish.
    if (code == CURLE_OK) {
        postResponse();
        post(messages.finish());
    } else {
        post(messages.error(errorCodeOf(code)));
    }
    curl_slist_free_all(headerList);
    curl_easy_cleanup(easy);
    easy = nullptr;
}

Zarn_PlayerURLAdapter::Zarn_PlayerURLAdapter(
    std::shared_ptr<URLMessageSink> sink, URLTransferMessages messages)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->sink = std::move(sink);
    m_shared->messages = std::move(messages);
}

// Does not wait for the thread, which holds its own reference to Shared.
Zarn_PlayerURLAdapter::~Zarn_PlayerURLAdapter()
{
    cancel();
}

bool Zarn_PlayerURLAdapter::start(URLTransferRequest request)
{
    cookieShare(); // global set-up happens on this thread, once
    m_shared->request = std::move(request);
    {
        // Copied under the lock, so a later change of the settings affects only transfers started
        // after it.
        std::lock_guard<std::mutex> hold(g_settingsLock);
        m_shared->trustedCertificates = g_trustedCertificates;
        m_shared->proxyLookup = g_proxyLookup;
    }
    // Taken before the thread exists, so that settle cannot miss a transfer that has just been
    // started.
    const uint64_t ticket = urltransfers::begin();
    try {
        std::thread([shared = m_shared, ticket] {
            shared->run();
            // Comes after run has posted its last message, so once settle sees the end, the
            // messages have been handed over.
            urltransfers::end(ticket);
        }).detach();
    } catch (const std::system_error&) {
        // No thread was made, so nobody else would end the ticket and settle would wait out its
        // budget. The caller learns of the failure from the false alone; no message is posted.
        urltransfers::end(ticket);
        return false;
    }
    return true;
}

// Only sets the flag and returns at once; the thread sees it at its next callback or post.
void Zarn_PlayerURLAdapter::cancel()
{
    m_shared->cancelled.store(true);
}

void Zarn_PlayerURLAdapter::setTrustedCertificates(const std::string& path)
{
    std::lock_guard<std::mutex> hold(g_settingsLock);
    g_trustedCertificates = path;
}

// Null turns the lookup off. The function is called on transfer threads, possibly on several at
// once.
void Zarn_PlayerURLAdapter::setProxyLookup(ProxyLookup lookup)
{
    std::lock_guard<std::mutex> hold(g_settingsLock);
    g_proxyLookup = lookup;
}

Zarn_PlayerURLAdapter::ProxyLookup Zarn_PlayerURLAdapter::proxyLookup()
{
    std::lock_guard<std::mutex> hold(g_settingsLock);
    return g_proxyLookup;
}
