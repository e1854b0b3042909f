// platform/api/webview/stage/PlatformWebViewIOS.cpp
#include "platform/api/webview/stage/PlatformWebViewIOS.h"

#include "net/access/UrlText.h"
#include "net/access/security/HostToAscii.h"
#include "platform/api/webview/stage/CTStageWebViewController.h"
#include "platform/api/webview/stage/StageWebViewObjects.h"
#include "platform/ios/CTUtilities.h"
#include "platform/ios/PlatformView.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayGeometry.h"
#include "player/display/DisplayList.h"
#include "player/input/ViewClient.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/vm/core/StringCopies.h"
#include "text/engine/input/StageViewPan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <strings.h>
#include <thread>

namespace {

// Passed as the error number for refused schemes and unusable addresses. Load failures pass 0
// instead, which the client turns into its own number.
constexpr int32_t kUnsupportedProtocol = 3229;

// The list owns nothing: the constructor adds a view and the destructor takes it out, so whoever
// keeps a pointer across a report must look it up here again.
std::vector<PlatformWebViewIOS*>& liveViews()
{
    static std::vector<PlatformWebViewIOS*> views;
    return views;
}

// Takes digits of either case, 'C' and 'c' both giving 12; -1 marks anything else, which the
// callers use as their test for a valid escape.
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

// "%2F" becomes 2 * 16 + 15 = 47, a slash. A '%' without two hexadecimal digits after it stays as
// it is, so "50%" comes back unchanged. Decoded text is not read again: "%2541" gives "%41".
std::string percentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Folds "//", "." and ".." of a path, as the platform's path standardising
// does.
std::string standardizePath(const std::string& path)
{
    // "/a/./b/../c" collects a and b, drops b at "..", then adds c, giving "/a/c". A ".." at the
    // root has nothing to drop and is ignored, and a slash at the end is lost.
    std::vector<std::string> parts;
    size_t at = 0;
    // The end itself is allowed, so the part after the last slash is handled too; the step past it
    // then ends the loop.
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? std::string("/") : out;
}

// The URL query's allowed characters.
bool queryAllowed(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating zero of its list, so a zero byte has to be excluded
    // separately. '%' and '#' are not in the list and get escaped unless a caller keeps them.
    return std::strchr("!$&'()*+,-./:;=?@_~", c) != nullptr && c != 0;
}

bool startsWithIgnoringCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && ::strncasecmp(text.data(), prefix, n) == 0;
}

} // namespace

// --- Scheme table and URL text ---------------------------------------------------------------

int32_t PlatformWebViewIOS::schemeCode(const std::string& scheme)
{
    return webViewSchemeIndex(scheme.c_str());
}

int32_t PlatformWebViewIOS::urlSchemeCode(const char* url)
{
    // 1000 is above every accepted code, so a null text, one without a colon such as "page.html",
    // or one with more than 31 characters before the colon ends up as an unsupported protocol.
    if (!url)
        return 1000;
    // A bare path gets the code that loadURL treats as a local file.
    if (url[0] == '/')
        return 2;
    const char* colon = std::strchr(url, ':');
    if (!colon || colon - url > 31)
        return 1000;
    return schemeCode(std::string(url, size_t(colon - url)));
}

bool PlatformWebViewIOS::parsesAsURL(const std::string& text)
{
    // The parser takes printable ASCII without spaces, with every '%'
    // starting an escape and one '#' at most.
    int32_t hashes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = text[i];
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`'
            || c == '{' || c == '|' || c == '}')
            return false;
        // Both digits must be there: "a%20" passes, while "a%2" and "a%2G" fail. The bounds test
        // comes first, so neither digit is read past the end.
        if (c == '%' && (i + 2 >= text.size() + 0 || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0))
            return false;
        hashes += c == '#';
    }
    return !text.empty() && hashes <= 1;
}

std::string PlatformWebViewIOS::normalizeURLForParsing(const std::string& text, const std::string& kept)
{
    std::string scheme, rest = text;
    // Without "://" the whole text is treated as host and rest. The pieces are joined again in the
    // same order, so nothing is lost by the split.
    const size_t marker = text.find("://");
    if (marker != std::string::npos) {
        scheme = text.substr(0, marker + 3);
        rest = text.substr(marker + 3);
    }
    const size_t tailAt = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string authority = rest.substr(0, tailAt);
    std::string tail;
    // Works byte by byte as unsigned values, so a two-byte UTF-8 character gives two escapes, C3
    // A9 becoming "%C3%A9".
    for (unsigned char c : rest.substr(tailAt)) {
        if (queryAllowed(c) || (c && kept.find(char(c)) != std::string::npos)) {
            tail += char(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            tail += escape;
        }
    }
    const size_t at = authority.find('@');
    const std::string user = at == std::string::npos ? std::string() : authority.substr(0, at + 1);
    const std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
    const size_t colon = hostPort.find(':');
    std::string host = hostPort.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : hostPort.substr(colon);
    if (!host.empty()) {
        // UTF-8 to UTF-16 for the conversion; a failure keeps the host.
        std::u16string units;
        bool good = true;
        for (size_t i = 0; i < host.size() && good;) {
            const unsigned char c = host[i];
            uint32_t code = c;
            // The number of bytes that follow the lead byte: none for ASCII, one for 110xxxxx, two
            // for 1110xxxx. Longer sequences give -1 and leave the host as it is, so each
            // character read here fits one UTF-16 unit.
            int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : -1;
            // A sequence cut off by the end of the host is refused. For ASCII nothing follows, and
            // the added 1 keeps the last character from failing this test.
            if (extra < 0 || i + size_t(extra) >= host.size() + (extra == 0)) {
                good = false;
                break;
            }
            // Strips the length bits from the lead byte, then each following byte adds six bits:
            // C3 BC gives 3, then 3 * 64 + 60 = 252.
            if (extra)
                code = c & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k)
                code = code << 6 | (uint8_t(host[i + size_t(k)]) & 0x3F);
            units.push_back(char16_t(code));
            i += size_t(extra) + 1;
        }
        char ascii[1024];
        // Goes in as the room in the buffer and comes back as the length written, which is what
        // the assignment below relies on.
        size_t length = sizeof ascii;
        int32_t status = 0;
        if (good && hostToAscii(units.data(), units.size(), ascii, &length, &status) == 0)
            host.assign(ascii, length);
    }
    return scheme + user + host + port + tail;
}

// --- Creation -------------------------------------------------------------------------------

PlatformWebViewIOS* PlatformWebViewIOS::create(
    tvmplus::PlayerTvmCore* core, CoreWebViewClient* client, bool media)
{
    // The page is made first: without one there is no web view, and null goes back before anything
    // else is created.
    std::unique_ptr<PageView> page = makePageView(core ? core->player() : nullptr);
    if (!page)
        return nullptr;
    auto controller = std::make_unique<CTStageWebViewController>();
    return new PlatformWebViewIOS(core, client, std::move(page), std::move(controller), media);
}

PlatformWebView* PlatformWebViewIOS::createForClient(CoreWebViewClient* client, bool media)
{
    tvmplus::StageWebViewObject* owner = client ? client->owner() : nullptr;
    // Without an owner there is no core. The view still works, but string() then gives null and
    // enter() runs no report.
    return create(owner ? tvmplus::PlayerTvmCore::of(owner->core()) : nullptr, client, media);
}

PlatformWebViewIOS::PlatformWebViewIOS(tvmplus::PlayerTvmCore* core, CoreWebViewClient* client,
    std::unique_ptr<PageView> page, std::unique_ptr<CTStageWebViewController> controller, bool media)
    : PlatformWebView(client, core)
    , m_page(std::move(page))
    , m_controller(std::move(controller))
    , m_media(media)
{
    // The parent is set before the page learns of its delegate, because the controller refuses
    // every navigation while it has none.
    m_controller->setParent(this);
    m_page->setDelegate(m_controller.get());
    liveViews().push_back(this);
}

PlatformWebViewIOS::~PlatformWebViewIOS()
{
    std::erase(liveViews(), this);
    // The page knows the controller by a plain pointer, and both go with this object. Taking the
    // delegate away first keeps the page from calling a controller that is already destroyed.
    m_page->setDelegate(nullptr);
    m_page->setAttached(false);
}

const std::vector<PlatformWebViewIOS*>& PlatformWebViewIOS::all()
{
    return liveViews();
}

void PlatformWebViewIOS::pumpAll(int32_t waitMilliseconds)
{
    // One deadline for all views together. The clock is read only after a tick, so with a wait of
    // 0, or once an earlier view has used up the time, each remaining view still gets one tick.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    // A report may dispose of a web view: walk a copy, skipping the gone.
    const std::vector<PlatformWebViewIOS*> views = liveViews();
    const auto live = [](PlatformWebViewIOS* view) {
        return std::find(liveViews().begin(), liveViews().end(), view) != liveViews().end();
    };
    for (PlatformWebViewIOS* view : views) {
        while (live(view)) {
            bool busy = view->m_page->pump();
            // The certificate question's answer and the probe (a report may
            // have disposed of the view).
            if (!live(view))
                break;
            view->m_controller->pump();
            // A probe held for the user's answer does not count as busy, so an open alert does not
            // use up the wait.
            busy = busy || view->m_controller->pending();
            if (!busy || std::chrono::steady_clock::now() >= until)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// --- Operations -----------------------------------------------------------------------------

void PlatformWebViewIOS::dispose()
{
    // Client and flag go first, so that nothing set off by the steps below can reach script any
    // more.
    m_client = nullptr;
    m_tornDown = true;
    stop();
    // cleanEverythingUp does nothing without this flag, so it has to be set before that call.
    m_controller->setTearDown(true);
    m_page->loadData("<html><body></body></html>", "text/html", "about:blank");
    // Deletes this object through its controller; no member may be touched afterwards.
    m_controller->cleanEverythingUp();
}

void PlatformWebViewIOS::stop()
{
    m_page->stopLoading();
    // A stopped load leaves no mark behind that would let the page's next navigation pass without
    // script being asked.
    m_programLoad = false;
}

void PlatformWebViewIOS::resetForLoad()
{
    // stop() also clears the program-load mark, so callers have to set it after this call, not
    // before.
    stop();
    m_errorReported = false;
    m_stringContent = false;
    // At zero, the next decision counts as the start of a top-level navigation, which also closes
    // an open certificate alert.
    m_controller->resetRequestsFinishedCount();
}

void PlatformWebViewIOS::reload()
{
    if (m_tornDown)
        return;
    resetForLoad();
    m_page->reload();
    m_programLoad = true;
}

tvmplus::String* PlatformWebViewIOS::string(const std::string& utf8)
{
    return m_core ? m_core->newStringUTF8OrEmpty(utf8.c_str()) : nullptr;
}

tvmplus::String* PlatformWebViewIOS::location()
{
    if (m_tornDown)
        return nullptr;
    std::string text;
    const std::string* last = m_controller->lastRequestedURL();
    // For loadString the last requested "URL" is the text itself, so script gets back the string
    // it passed in.
    if (m_stringContent && last) {
        text = *last;
    } else if (!m_errorReported && m_page->url().empty()) {
        text = "about:blank";
    } else if (m_errorReported || m_page->isLoading()) {
        // The page's own address cannot be relied on in these states: the last location reported
        // is used or, if there has been none, the last address requested.
        if (m_controller->locationChangeDispatched() || !m_controller->webViewLocation().empty())
            text = m_controller->webViewLocation();
        else if (last)
            text = *last;
    } else {
        text = m_page->url();
    }
    // Once string content has finished, the page gives the made-up base address. It is turned back
    // into the text here, so script does not see that address.
    if (const std::string* content = m_controller->contentHTMLFromBaseURL(text))
        text = *content;
    return string(text);
}

tvmplus::String* PlatformWebViewIOS::title()
{
    if (m_tornDown)
        return nullptr;
    // The title is empty during a load and after a failure, so the previous page's title is not
    // taken for the new one's.
    if (m_errorReported || m_page->isLoading())
        return string("");
    return string(m_page->title());
}

bool PlatformWebViewIOS::isHistoryBackEnabled()
{
    return !m_tornDown && m_page->canGoBack();
}

bool PlatformWebViewIOS::isHistoryForwardEnabled()
{
    return !m_tornDown && m_page->canGoForward();
}

void PlatformWebViewIOS::historyBack()
{
    if (m_tornDown)
        return;
    // Clears the program-load mark, so it is set again on the next line, before the page can ask
    // for a decision.
    resetForLoad();
    m_programLoad = true;
    m_page->goBack();
}

void PlatformWebViewIOS::historyForward()
{
    if (m_tornDown)
        return;
    resetForLoad();
    m_programLoad = true;
    m_page->goForward();
}

void PlatformWebViewIOS::loadURL(tvmplus::String* url)
{
    const std::string text = url ? std::string(tvmplus::StringUtf8Copy(url).c_str()) : std::string();
    // A null address is told apart from an empty text only here; both get 1000 and are reported as
    // unsupported.
    const int32_t code = urlSchemeCode(url ? text.c_str() : nullptr);
    // Refused before anything is reset, so a page that is still loading carries on.
    if (code >= 6) {
        m_controller->setLastRequestedURL(text);
        reportUnsupportedProtocol(text);
        return;
    }
    if (m_tornDown)
        return;
    resetForLoad();
    m_programLoad = true;
    if (code == 2) {
        std::string path = text;
        if (text.compare(0, 4, "file") == 0 && startsWithIgnoringCase(text, "file:"))
            path = text.substr(5);
        // Folded before decoding, so "%2E%2E" is not taken for a step up and an escaped slash does
        // not split a part. Decoding first and escaping again below keeps an existing "%20" from
        // turning into "%2520".
        path = percentDecode(standardizePath(path));
        std::string encoded;
        for (unsigned char c : path) {
            // In a file path '?' and '#' belong to the name and must not start a query or
            // fragment: "a?b" becomes "a%3Fb".
            if (queryAllowed(c) && c != '?' && c != '#') {
                encoded += char(c);
            } else {
                char escape[4];
                std::snprintf(escape, sizeof escape, "%%%02X", c);
                encoded += escape;
            }
        }
        const std::string fileURL = "file://" + encoded;
        const size_t slash = fileURL.rfind('/');
        m_page->loadFileURL(fileURL, fileURL.substr(0, slash > 7 ? slash : 8));
        return;
    }
    // The load in progress has already been stopped by the reset. The mark is dropped again
    // because no decision will come to use it up.
    if (code == 4) {
        // Page script is not run by this engine: nothing happens.
        m_programLoad = false;
        return;
    }
    std::string parsed = text;
    if (!parsesAsURL(parsed))
        parsed = normalizeURLForParsing(text, "%#");
    if (!parsesAsURL(parsed))
        parsed = normalizeURLForParsing(text, "#");
    if (!parsesAsURL(parsed)) {
        m_controller->setLastRequestedURL(text);
        reportUnsupportedProtocol(text);
        return;
    }
    m_page->loadRequest(parsed);
}

void PlatformWebViewIOS::loadString(tvmplus::String* text, tvmplus::String* mimeType)
{
    if (m_tornDown)
        return;
    resetForLoad();
    loadStringContent(
        nullptr, tvmplus::StringUtf8Copy(text).c_str(), tvmplus::StringUtf8Copy(mimeType).c_str());
}

void PlatformWebViewIOS::loadStringContent(
    const std::string* baseURL, const std::string& text, const std::string& mimeType)
{
    // Serves loadString, which passes no base address, and the controller's history and reload,
    // which pass the one stored earlier. The marks are set before the page loads, so the decision
    // for it passes without asking script.
    m_programLoad = true;
    m_stringContent = true;
    m_controller->setLastRequestedURL(text);
    std::string base;
    if (baseURL) {
        base = *baseURL;
    } else {
        // The address is built from the current time in seconds and serves as the key under which
        // the controller finds the text again when the user goes back to it.
        base = "http://stagewebview." + std::to_string(long(std::time(nullptr))) + ".string.content/";
        m_controller->addString(base, text, mimeType);
    }
    m_page->loadData(text, mimeType, base);
}

void PlatformWebViewIOS::fitToFullScreen(SRECT& r) const
{
    // Full screen with a source rectangle: the stage is drawn into the view
    // client's rectangle, the source alone at its own size, and the stage
    // view shows that rectangle scaled to fit its bounds and centred; the
    // view goes where that puts the stage. (The root view is fitted to the
    // source's aspect, so the fit fills the stage view's bounds.)
    CorePlayer* player = m_core ? m_core->player() : nullptr;
    PlatformView* parent = m_list->platformView();
    ViewClient* client = m_list->viewClient();
    if (!player || !player->hasStageSizeOverride() || !parent || !parent->isFullScreen() || !client
        || !m_page->attached())
        return;
    // From here on r is changed in place; every earlier return leaves it as the view matrix gave
    // it. The display list must be set, which applyViewport has checked.
    const PlatformView::Bounds bounds = parent->bounds();
    const int64_t w = int64_t(bounds.width), h = int64_t(bounds.height);
    const SRECT drawn = client->getClientRect();
    const double drawnWidth = double(drawn.xmax) - drawn.xmin, drawnHeight = double(drawn.ymax) - drawn.ymin;
    if (w <= 0 || h <= 0 || drawnWidth <= 0 || drawnHeight <= 0)
        return;
    // The smaller ratio, so that the whole rectangle fits. Bounds of 1024 by 768 and a drawn 640
    // by 400 give 1.6 and 1.92, so 1.6 is used.
    const double u = std::min(double(w) / drawnWidth, double(h) / drawnHeight);
    const auto scaled = [u](int32_t v) { return saturateDoubleToInt32(std::trunc(v * u)); };
    // Read before the scaling, which would change the marker value and leave an empty rectangle
    // looking like a real one.
    const bool empty = r.xmin == SRECT::kEmpty;
    r = SRECT { scaled(r.xmin), scaled(r.xmax), scaled(r.ymin), scaled(r.ymax) };
    if (empty)
        return;
    // Half of what is left over on each axis. In the same case dx is 0 and dy is (768 - 640) / 2 =
    // 64, so an edge at y 100 lands at 160 + 64 = 224.
    const int32_t dx = int32_t((w - int64_t(u * drawnWidth)) / 2);
    const int32_t dy = int32_t((h - int64_t(u * drawnHeight)) / 2);
    r = SRECT { r.xmin + dx, r.xmax + dx, r.ymin + dy, r.ymax + dy };
}

void PlatformWebViewIOS::applyViewport()
{
    // Runs on each viewport change and on attaching. Without a client, a stage or a list there is
    // nothing to place the view by, and the frame stays as it was.
    if (!m_client || !m_client->stageView() || !m_list)
        return;
    MATRIX view;
    m_list->getViewMatrix(&view);
    // The viewport is in stage pixels, while the matrix expects units of a twentieth of that. Only
    // the four scale and skew terms grow; the translation is already in the units of the result.
    view.setA(view.getA() * 20);
    view.setB(view.getB() * 20);
    view.setC(view.getC() * 20);
    view.setD(view.getD() * 20);
    SRECT r;
    view.transformRect(m_viewport, &r);
    fitToFullScreen(r);
    // An empty result becomes plain zeros, so the marker value never enters the arithmetic below.
    if (r.isEmpty())
        r = SRECT { 0, 0, 0, 0 };
    // From device pixels to screen points. At a scale of 2, edges at 100 and 300 give position 50
    // and width 100. The subtraction is done in double, so edges far apart cannot overflow.
    const double s = CTUtilities::scale();
    m_page->setFrame(int32_t(std::lround(r.xmin / s)), int32_t(std::lround(r.ymin / s)),
        int32_t(std::lround((double(r.xmax) - r.xmin) / s)),
        int32_t(std::lround((double(r.ymax) - r.ymin) / s)));
}

void PlatformWebViewIOS::attachToStage(DisplayList* list)
{
    // The list and the attached state both come before applyViewport: it returns without a list,
    // and the full-screen fit is left out for a page that is not attached.
    m_list = list;
    m_page->setAttached(true);
    applyViewport();
}

void PlatformWebViewIOS::detachFromStage(DisplayList*)
{
    m_list = nullptr;
    m_page->setAttached(false);
}

bool PlatformWebViewIOS::drawViewPortToBitmapData(tvmplus::BitmapDataObject* bitmap)
{
    BitmapDataCore* core = bitmap ? bitmap->bitmapCore() : nullptr;
    if (!core)
        return false;
    // Pending drawing is brought into the bitmap first, so that it does not land on top of the
    // snapshot.
    core->commitChanges();
    PixelSurface* surface = core->surface();
    // The snapshot writes whole 32-bit pixels, so other formats are refused. The lock is the last
    // condition, which means a refusal never leaves the surface locked.
    if (!surface || (surface->format() != kSurface32Opaque && surface->format() != kSurface32Premultiplied)
        || !surface->lock(nullptr))
        return false;
    // The row length is passed in pixels, hence the bytes divided by 4; it can be larger than the
    // width.
    const bool drawn = m_page->snapshot(reinterpret_cast<uint32_t*>(surface->getPixels()), surface->width(),
        surface->height(), surface->getRowBytes() / 4);
    // The whole surface is marked and unlocked whether or not the snapshot succeeded; only the
    // result tells the caller which it was.
    core->markChanged(SRECT { 0, surface->width(), 0, surface->height() }, true);
    surface->unlock();
    return drawn;
}

bool PlatformWebViewIOS::hitTest(double x, double y)
{
    int32_t frame[4];
    m_page->frame(frame);
    // The frame holds x, y, width and height. The right and bottom edges lie outside, so a view at
    // 0 with width 100 takes x up to just below 100.
    const bool inside = m_page->attached() && x >= frame[0] && y >= frame[1] && x < frame[0] + frame[2]
        && y < frame[1] + frame[3];
    m_controller->pointInsideWebView(inside);
    // A tap elsewhere is stored as 0, 0, which keeps the controller from scrolling for a keyboard
    // raised by some other field.
    m_controller->setTapPoint(inside ? x : 0, inside ? y : 0);
    return inside;
}

void PlatformWebViewIOS::tapPage(double x, double y)
{
    int32_t frame[4];
    m_page->frame(frame);
    // From screen to page coordinates, with fractions cut off.
    m_page->tap(int32_t(x - frame[0]), int32_t(y - frame[1]));
}

bool PlatformWebViewIOS::tapAt(double x, double y)
{
    const bool inside = hitTest(x, y);
    if (inside)
        tapPage(x, y);
    return inside;
}

void PlatformWebViewIOS::keyboardWillShow(double height)
{
    if (m_tornDown || !m_list)
        return;
    // Also the sign for keyboardWillHide that there is something to undo, so it is stored before
    // the stage moves.
    m_keyboardHeight = height;
    if (height <= 0)
        return;
    int32_t f[4];
    m_page->frame(f);
    StageViewPan& stageView = StageViewPan::shared();
    const NativeRect b = stageView.bounds();
    // What the keyboard leaves free: 480 points less 216 give 264. A web view 400 high is cut to
    // 264 for the scroll, since its full height could never fit.
    const double visible = b.height - height;
    stageView.scrollRectIntoView(
        { double(f[0]), double(f[1]), double(f[2]), std::min(double(f[3]), visible) },
        { b.x, b.y, b.width, visible });
    stageView.setStageWebViewScrolled(true);
}

void PlatformWebViewIOS::keyboardWillHide()
{
    // The hide notice reaches every web view, so one that did not scroll the stage leaves it
    // alone.
    if (m_tornDown || m_keyboardHeight <= 0)
        return;
    StageViewPan& stageView = StageViewPan::shared();
    stageView.setStageWebViewScrolled(false);
    // Asking for the full bounds within the full bounds brings the stage back to where it was
    // before the keyboard.
    stageView.scrollRectIntoView(stageView.bounds(), stageView.bounds());
    m_keyboardHeight = 0;
}

// --- Reports --------------------------------------------------------------------------------

template <class Report> bool PlatformWebViewIOS::enter(Report&& report)
{
    // All events for script go through here. A view that is torn down or has no player runs
    // nothing and gives false.
    if (m_tornDown)
        return false;
    CorePlayer* player = m_core ? m_core->player() : nullptr;
    if (!player)
        return false;
    return enterPlayer(player, std::forward<Report>(report));
}

bool PlatformWebViewIOS::reportLocationChanging(const std::string& url)
{
    // Stays false when script cannot be reached, so the navigation goes ahead as if no listener
    // had objected.
    bool result = false;
    enter([&] {
        if (m_client)
            result = m_client->notifyLocationChanging(string(url));
    });
    return result;
}

void PlatformWebViewIOS::reportLocationChange()
{
    enter([&] {
        if (m_client)
            m_client->notifyLocationChange();
    });
}

void PlatformWebViewIOS::reportError(const std::string& text)
{
    if (m_tornDown)
        return;
    // Set before script runs: a listener that reads the title gets an empty text, and the location
    // is the last one reported, not that of the failed page.
    m_errorReported = true;
    enter([&] {
        if (m_client)
            m_client->notifyError(string(text), 0);
    });
}

void PlatformWebViewIOS::reportComplete()
{
    if (m_tornDown)
        return;
    // Lowered before the event, so that a listener of "complete" can read the finished page's
    // title and address.
    m_errorReported = false;
    enter([&] {
        if (m_client)
            m_client->notifyComplete();
    });
    if (m_client && !m_tornDown) {
        m_programLoad = false;
        m_stringContent = false;
    }
}

void PlatformWebViewIOS::reportUnsupportedProtocol(const std::string& url)
{
    if (m_tornDown)
        return;
    // Handled like a failed load: title and location follow the error state until the next load or
    // "complete".
    m_errorReported = true;
    const std::string text = "The protocol is not supported.: " + url;
    enter([&] {
        if (m_client)
            m_client->notifyError(string(text), kUnsupportedProtocol);
    });
}

void PlatformWebViewIOS::reportFocusIn(int32_t direction)
{
    enter([&] {
        if (m_client)
            m_client->notifyFocusIn(direction);
    });
}

void PlatformWebViewIOS::reportFocusOut(int32_t direction)
{
    enter([&] {
        if (m_client)
            m_client->notifyFocusOut(direction);
    });
}

void PlatformWebViewIOS::trackTouchFocus(bool inside)
{
    // Only a change is reported: several taps in a row inside the view give one focus-in, and taps
    // outside give nothing until the view has had the focus. Direction 1 means "none", as a touch
    // comes from no side.
    if (m_hasFocus && !inside) {
        reportFocusOut(1);
        m_hasFocus = false;
    } else if (!m_hasFocus && inside) {
        reportFocusIn(1);
        m_hasFocus = true;
    }
}
