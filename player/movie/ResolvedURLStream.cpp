// player/movie/ResolvedURLStream.cpp: the network pump's side of a Loader's
// or a script URLStream's stream, and the transport's face of it.
#include "player/movie/ResolvedURLStream.h"

#include "net/access/URLStreamQueue.h"
#include "player/core/CorePlayer.h"

#include <cctype>

namespace {

// Gives an empty string when the text is all white space, since from then meets to. The casts keep
// bytes above 127 from reaching isspace as negative values, which is undefined.
std::string trimmed(const std::string& text)
{
    size_t from = 0, to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1])))
        --to;
    return text.substr(from, to - from);
}

bool equalsNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both texts must end together, so "Content" does not match "Content-Type".
    return i == a.size() && !b[i];
}

} // namespace

std::string ResolvedURLStream::withoutQuery(const std::string& url)
{
    // Without a "?" find gives npos, and substr then copies the whole text.
    return url.substr(0, url.find('?'));
}

bool ResolvedURLStream::mhtmlPart(const std::string& url, std::string* part)
{
    size_t at = 0;
    while (at < url.size() && std::isspace(static_cast<unsigned char>(url[at])))
        ++at;
    static constexpr char kScheme[] = "mhtml:";
    // Only the URL's side is lowered, so kScheme must stay in lower case. The - 1 leaves out its
    // terminating null.
    for (size_t i = 0; i < sizeof kScheme - 1; ++i)
        if (at + i >= url.size() || std::tolower(static_cast<unsigned char>(url[at + i])) != kScheme[i])
            return false;
    // For " mhtml:a!b", at is 1, start is 7 and bang is 8, which gives the part "a".
    const size_t start = at + sizeof kScheme - 1;
    const size_t bang = url.find('!', start);
    *part = url.substr(start, bang == std::string::npos ? std::string::npos : bang - start);
    return true;
}

std::string ResolvedURLStream::checkedResponseUrl(const std::string& requested, const std::string& given)
{
    std::string text = given;
    // A request for "a?x=1" answered from "b?y=2" gives "b?x=1". A request without a query leaves
    // the response's own in place.
    if (const size_t query = requested.find('?'); query != std::string::npos)
        text = withoutQuery(given) + requested.substr(query);
    std::string part;
    if (mhtmlPart(given, &part))
        text = part;
    return text;
}

ResolvedURLStream::~ResolvedURLStream()
{
    // The transport goes first: it reports to this stream no more.
    transport.reset();
    if (queuedToStart && m_player)
        m_player->urlStreamQueue().cancelStart(this);
}

void ResolvedURLStream::queueForPump()
{
    if (m_player && !request.closed)
        m_player->urlStreamQueue().queueStart(this);
}

bool ResolvedURLStream::start()
{
    // startLoad may lead to dispose(). The pin puts the deletion off until the result has been
    // taken, so nothing here may touch the stream after that.
    Pin pin(this);
    return startLoad();
}

void ResolvedURLStream::dispose(std::unique_ptr<ResolvedURLStream> stream)
{
    // An unpinned stream is deleted by the parameter itself on return.
    if (stream && stream->m_pins > 0) {
        stream->m_disposed = true;
        stream.release(); // the last pin deletes it
    }
}

void ResolvedURLStream::send()
{
    if (m_sent || request.closed || !m_player)
        return;
    // Set before the call, so a send() made from inside sendURLStream returns at once.
    m_sent = true;
    m_player->sendURLStream(*this);
}

void ResolvedURLStream::takeResponse()
{
    request.responseHeaderText = responseHeaders.text();
    // A status of 0 or less leaves the request's earlier value, which starts at -1.
    if (httpStatus > 0)
        request.status = httpStatus;
    if (!responseUrl.empty())
        request.responseUrl = responseUrl;
}

bool ResolvedURLStream::streamRedirected(URLStream*, const std::string& newUrl)
{
    // Runs first so that a kind's redirect() can read the status and headers of the redirecting
    // response.
    takeResponse();
    return redirect(newUrl);
}

void ResolvedURLStream::releaseStream(URLStream*)
{
    // Shares its count with Pin. The stream may be gone after this, so no member may be used
    // below.
    if (--m_pins == 0 && m_disposed)
        delete this;
}

bool ResolvedURLStream::streamHeadersReceived(URLStream*)
{
    if (request.closed)
        return false;
    takeResponse();
    // A transport without HTTP (a local file) reports status 0: none.
    if (request.status < 0)
        request.status = 0;
    opened();
    // opened() may close the request, so the flag is read again here and once more for the answer.
    if (!request.closed)
        contentLengthKnown(bytesTotal);
    return !request.closed;
}

void ResolvedURLStream::streamDataArrived(URLStream*, const uint8_t* bytes, int32_t count)
{
    dataReceived(bytes, count);
}

void ResolvedURLStream::streamCompleted(URLStream*, bool success)
{
    if (success)
        completed();
    else
        failed();
    // Still uses this stream after the kind's call, so a hold must outlast a dispose() made there.
    complete(success ? 0 : -1);
}

void ResolvedURLStream::streamFailed(URLStream*, int32_t httpStatus)
{
    if (httpStatus > 0)
        request.status = httpStatus;
    // Qualified because this class's failed() method hides the base's flag of the same name.
    URLStream::failed = true;
    failed();
    complete(-1);
}

std::vector<std::string> ResolvedURLStream::headerNames() const
{
    // "text/plain\nX-A: 1\nContent-Type: b" gives just "X-A". Repeated names are kept, in the
    // order of their lines.
    std::vector<std::string> names;
    size_t at = 0;
    const std::string& text = request.headerText;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue; // the content type line
        const std::string name = trimmed(line.substr(0, colon));
        if (!name.empty() && !equalsNoCase(name, "Content-Type"))
            names.push_back(name);
    }
    return names;
}
