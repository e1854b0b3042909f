// platform/linux/webview/tests/PageEngineTest.cpp: the stage web view's
// page engine: what the tolerant parser makes of pages (good and broken),
// URL resolution, the loads of each scheme with their delegate calls,
// history, taps on links and text inputs, and the painted page.
#include "platform/linux/webview/PageEngine.h"
#include "platform/linux/webview/HtmlPage.h"
#include "platform/linux/webview/tests/PageServer.h"
#include "text/engine/input/NativeTextView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace webpage {
namespace {

// Flattens parsed pages into one-line strings so parser cases can be compared as text, then drives
// a PageEngine through loads, taps, history and painting while a recording delegate logs its
// callbacks. An engine test starts an action, calls settle() to let it complete, and only then
// checks the title, log or layout. A navigation logs its policy question first, then a start, then
// a finish or a failure. The fixture's pages, 320 x 200 frame and recorder are shared by the
// engine tests, so changing them shifts the expected logs and tap points.
std::string describe(const Document& doc)
{
    std::string out = "title=" + doc.title;
    for (const Block& block : doc.blocks) {
        out += block.kind == Block::Heading ? " |h" + std::to_string(block.level) + ":"
            : block.kind == Block::Image    ? " |img:" + block.src
            : block.kind == Block::Input    ? " |input:" + block.value
                                            : std::string(" |p:");
        // A break is tested before the link, so a run marked as one prints as <br> whatever its
        // text or href holds.
        for (const TextRun& run : block.runs) {
            if (run.lineBreak)
                out += "<br>";
            else if (!run.href.empty())
                out += "[" + run.text + "->" + run.href + "]";
            else
                out += run.text;
        }
    }
    return out;
}

TEST(HtmlPage, DocumentsOfGoodAndBrokenPages)
{
    // The expected strings show block boundaries as " |". In the input case one paragraph gives
    // three blocks, "p:a", "input:v w" and "p:b", because the box splits the text around it.
    // describe prints no href for an image, so the linked picture reads like the plain one. The
    // last case has a number too big for 32 bits, zero, and 55296 (0xD800, a surrogate half); each
    // turns into U+FFFD, the bytes EF BF BD.
    struct Case {
        const char* html;
        const char* expected;
    } cases[] = {
        { "<html><head><title> A  page </title></head><body><h1>Hi</h1><p>one\n two</p></body></html>",
            "title=A page |h1:Hi |p:one two" },
        { "<p>a<br>b<br/>c</p>", "title= |p:a<br>b<br>c" },
        { "<p>go <a href='x.html'>there</a> now</p>", "title= |p:go [there->x.html] now" },
        { "<P>caps <A HREF=\"y\">Y</A></P>", "title= |p:caps [Y->y]" },
        { "<p>&amp; &lt;b&gt; &#65;&#x42; &unknown; &</p>", "title= |p:& <b> AB &unknown; &" },
        { "<script>document.write('<p>no</p>')</script><style>p{}</style><p>yes</p>", "title= |p:yes" },
        { "<!-- <p>hidden</p> --><p>shown</p>", "title= |p:shown" },
        { "<img src=\"pic.png\"><a href=\"l\"><img src=\"b.png\"></a>", "title= |img:pic.png |img:b.png" },
        // Text inputs are boxes of their own; the other kinds take no text.
        { "<p>a <input value=\" v  w \">b</p><input type=checkbox><input type=SEARCH><input type=hidden>",
            "title= |p:a |input:v w |p:b |input:" },
        // Broken input: unterminated tags, comments and attributes end the page.
        { "<p>text <a href=\"never", "title= |p:text" },
        { "<p>one <!-- open comment", "title= |p:one" },
        { "<title>no end", "title=no end" },
        { "a < b and c <3 d", "title= |p:a < b and c <3 d" },
        { "</p></div></a>loose", "title= |p:loose" },
        { "<h2>x</h3>y", "title= |h2:x |p:y" },
        { "&#xFFFFFFFFF;&#0;&#55296;", "title= |p:\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(parseDocument(c.html)), c.expected) << c.html;
}

TEST(HtmlPage, BoundsWhatOnePageHolds)
{
    // The equality holds only while kMaxBlocks is at most 10000; a higher limit needs more
    // paragraphs here, or the test would no longer reach it.
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += "<p>x</p>";
    EXPECT_EQ(parseDocument(many).blocks.size(), kMaxBlocks);
    // Deep nesting costs nothing: the builder keeps no stack.
    std::string deep(200000, '\0');
    // 200000 is a multiple of 5, so each step overwrites five bytes in place and the string ends
    // up as 40000 open tags with no text.
    for (size_t i = 0; i < deep.size(); i += 5)
        deep.replace(i, 5, "<div>");
    EXPECT_TRUE(parseDocument(deep).blocks.empty());
}

TEST(PageEngine, ResolvesReferences)
{
    // A relative name replaces what follows the base path's last slash, and the base's query and
    // fragment go with it. A reference that is only a fragment keeps the file name, a base without
    // a path gains a slash, and a reference with its own scheme is taken unchanged.
    struct Case {
        const char* base;
        const char* reference;
        const char* expected;
    } cases[] = {
        { "http://h:8/a/b.html?q#f", "c.html", "http://h:8/a/c.html" },
        { "http://h/a/b.html", "/root.png", "http://h/root.png" },
        { "http://h/a/b.html", "//other/x", "http://other/x" },
        { "http://h/a/b.html#old", "#new", "http://h/a/b.html#new" },
        { "http://h", "x", "http://h/x" },
        { "http://h/a/", "mailto:z", "mailto:z" },
        { "file:///tmp/d/p.html", "i.png", "file:///tmp/d/i.png" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveURL(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
}

// Records what the engine tells its delegate; cancels the URLs it is told.
class Recorder : public PageViewDelegate {
public:
    bool decidePolicy(PageView*, const PageNavigationAction& action) override
    {
        // Logged before the answer is worked out, so a cancelled navigation still leaves its
        // "decide" line. The number is the action's type: in these tests -1 for a load call, 0 for
        // a tapped link, 2 for going back and 3 for a reload.
        log.push_back("decide " + action.url + " " + std::to_string(int(action.type)));
        return std::find(cancel.begin(), cancel.end(), action.url) == cancel.end();
    }
    void didStartProvisionalNavigation(PageView*) override { log.push_back("start"); }
    void didFinishNavigation(PageView* view) override { log.push_back("finish " + view->url()); }
    void didFailNavigation(PageView*, const PageError& error) override
    {
        log.push_back("fail " + std::to_string(error.code));
    }
    std::vector<std::string> log;
    // Matched as whole strings against the resolved URL, so an entry must be spelled just as the
    // engine reports it, escapes included.
    std::vector<std::string> cancel;
};

class PageEngineTest : public ::testing::Test {
protected:
    PageEngineTest()
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir = std::filesystem::temp_directory_path() / ("pageengine-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "site");
        // The space in the name makes the tests ask for it as %20, so a load succeeds only if the
        // engine decodes the path.
        write("site/first page.html",
            "<title>First</title><h1>Welcome</h1><p>See <a href=\"second.html\">the second</a> "
            "or <a href=\"javascript:alert(1)\">nothing</a>.</p>");
        write("site/second.html", "<title>Second</title><p>Here.</p>");
        // Lies beside site, not in it, so it exists but is outside the directory the tests give
        // read access to.
        write("secret.html", "<p>outside</p>");
        engine.setDelegate(&recorder);
        engine.setFrame(0, 0, 320, 200);
    }
    ~PageEngineTest() override { std::filesystem::remove_all(dir); }

    void write(const std::string& name, const std::string& text)
    {
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before any load reads it.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Nothing is escaped here: callers pass the name already in URL form, such as
    // "site/first%20page.html".
    std::string fileURL(const std::string& name) { return "file://" + (dir / name).string(); }

    std::filesystem::path dir;
    // Declared before the engine, so it is destroyed after it and the engine's delegate pointer
    // stays valid for the engine's whole life.
    Recorder recorder;
    PageEngine engine;
};

TEST_F(PageEngineTest, LoadsEachSchemeWithItsDelegateCalls)
{
    engine.loadData("<title>Str</title><p>s</p>", "text/html", "http://made.up/");
    engine.settle();
    EXPECT_EQ(engine.title(), "Str");
    engine.loadRequest("data:text/html;base64,PHRpdGxlPkI2NDwvdGl0bGU+");
    engine.settle();
    EXPECT_EQ(engine.title(), "B64");
    engine.loadRequest("about:blank");
    engine.settle();
    EXPECT_EQ(engine.title(), "");
    const std::string first = fileURL("site/first%20page.html");
    engine.loadFileURL(first, fileURL("site"));
    // The load has not finished when the call returns, which is why each check of its result comes
    // after settle().
    EXPECT_TRUE(engine.isLoading());
    engine.settle();
    EXPECT_EQ(engine.title(), "First");
    // A file outside the directory read access was given for fails.
    engine.loadFileURL(fileURL("site/../secret.html"), fileURL("site"));
    engine.settle();
    engine.loadFileURL(fileURL("site/missing.html"), fileURL("site"));
    engine.settle();
    // Both failing loads are still put to the delegate and started before they fail. The refused
    // file begins with the permitted folder's text but leaves it through "..", so comparing
    // prefixes alone would let it in. It gives -1102, the missing file -1100.
    const std::vector<std::string> expected = { "decide http://made.up/ -1", "start",
        "finish http://made.up/", "decide data:text/html;base64,PHRpdGxlPkI2NDwvdGl0bGU+ -1", "start",
        "finish data:text/html;base64,PHRpdGxlPkI2NDwvdGl0bGU+", "decide about:blank -1", "start",
        "finish about:blank", "decide " + first + " -1", "start", "finish " + first,
        "decide " + fileURL("site/../secret.html") + " -1", "start", "fail -1102",
        "decide " + fileURL("site/missing.html") + " -1", "start", "fail -1100" };
    EXPECT_EQ(recorder.log, expected);
    EXPECT_EQ(engine.title(), "First"); // failures keep the page
}

TEST_F(PageEngineTest, LinksHistoryAndCancelledNavigations)
{
    engine.loadFileURL(fileURL("site/first%20page.html"), fileURL("site"));
    engine.settle();
    const Layout& layout = engine.layout();
    // One area a word of a link.
    ASSERT_EQ(layout.links.size(), 3u);
    // Copied, since these boxes are used for taps after further navigation. "the second" gives
    // areas 0 and 1 and "nothing" gives area 2.
    const LinkArea second = layout.links[1];
    const LinkArea script = layout.links[2];
    EXPECT_EQ(layout.links[0].href, "second.html");
    EXPECT_EQ(second.href, "second.html");
    EXPECT_EQ(script.href, "javascript:alert(1)");
    // A script link is taken and does nothing.
    recorder.log.clear();
    EXPECT_TRUE(engine.tap(script.box.x + 1, script.box.y + 1));
    engine.settle();
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_FALSE(engine.tap(1, 199));
    // Cancelled: nothing changes.
    recorder.cancel = { fileURL("site/second.html") };
    // The result says that the tap hit a link, not that a page will load: it is true even though
    // the delegate then refuses.
    EXPECT_TRUE(engine.tap(second.box.x + 1, second.box.y + 1));
    engine.settle();
    EXPECT_EQ(recorder.log, std::vector<std::string>({ "decide " + fileURL("site/second.html") + " 0" }));
    EXPECT_EQ(engine.title(), "First");
    EXPECT_FALSE(engine.canGoBack());
    recorder.cancel.clear();
    // The refused navigation left the first page in place, so the same point still hits the link.
    engine.tap(second.box.x + 1, second.box.y + 1);
    engine.settle();
    EXPECT_EQ(engine.title(), "Second");
    ASSERT_TRUE(engine.canGoBack());
    recorder.log.clear();
    engine.goBack();
    engine.settle();
    EXPECT_EQ(engine.title(), "First");
    EXPECT_TRUE(engine.canGoForward());
    EXPECT_EQ(recorder.log.front(), "decide " + fileURL("site/first%20page.html") + " 2");
    engine.reload();
    engine.settle();
    // Going back logged three lines (decide, start, finish) at 0 to 2, so the reload's question is
    // entry 3. The reload also leaves the forward entry in place.
    EXPECT_EQ(recorder.log[3], "decide " + fileURL("site/first%20page.html") + " 3");
    EXPECT_TRUE(engine.canGoForward());
}

TEST_F(PageEngineTest, FetchesPagesFromAServer)
{
    PageServer server(dir / "site");
    ASSERT_TRUE(server.running());
    engine.loadRequest(server.url("/second.html"));
    engine.settle();
    EXPECT_EQ(engine.title(), "Second");
    EXPECT_EQ(engine.url(), server.url("/second.html"));
    engine.loadRequest(server.url("/absent.html"));
    engine.settle();
    // A server's error page is a page.
    EXPECT_EQ(recorder.log.back(), "finish " + server.url("/absent.html"));
    const std::string closed = server.url("/second.html");
    // With the server gone nothing listens on its port, so the connection is refused: a failure,
    // unlike the absent page, where a server did answer.
    server.stop();
    engine.loadRequest(closed);
    engine.settle();
    EXPECT_EQ(recorder.log.back(), "fail -1004");
}

TEST_F(PageEngineTest, PaintsTheTextAndLinks)
{
    engine.loadFileURL(fileURL("site/first%20page.html"), fileURL("site"));
    engine.settle();
    // Starts as zeros, so any white counted below was painted by the snapshot.
    std::vector<uint32_t> pixels(320 * 200, 0);
    ASSERT_TRUE(engine.snapshot(pixels.data(), 320, 200, 320));
    const auto count = [&](uint32_t colour) { return std::count(pixels.begin(), pixels.end(), colour); };
    // 48000 of the 64000 pixels, so three quarters of the view must be plain background.
    EXPECT_GT(count(0xFFFFFFFF), 320 * 150); // the page is white
    EXPECT_GT(count(0xFF0000EE), 20); // link underlines
    // The heading's dark glyphs lie in its line.
    const Layout& layout = engine.layout();
    // Only the low byte, blue, is tested. White has 0xFF there and link blue 0xEE, so neither
    // counts as dark and only the text's own ink does.
    int64_t dark = 0;
    for (int32_t y = 8; y < 48; ++y)
        for (int32_t x = 0; x < 320; ++x)
            dark += (pixels[size_t(y) * 320 + size_t(x)] & 0xFF) < 0x80;
    EXPECT_GT(dark, 100);
    EXPECT_GT(layout.height, 48);
    EXPECT_FALSE(engine.snapshot(pixels.data(), 0, 200, 320));
}

// A tap on a text input raises the device's keyboard (will-show, then
// did-show); a tap elsewhere in the page, or a new document, lowers it.
TEST_F(PageEngineTest, TextInputsTakeTheKeyboard)
{
    std::vector<SoftKeyboard::Notice> notices;
    SoftKeyboard& keyboard = SoftKeyboard::shared();
    // The keyboard is shared by the process and the observer writes to a local vector, so it must
    // be removed before the test returns.
    const int32_t observer = keyboard.addObserver(
        [&](SoftKeyboard::Notice notice, const NativeRect&) { notices.push_back(notice); });
    engine.loadData("<p>Name</p><input value=\"Ann\"><p>after</p>", "text/html", "http://made.up/");
    engine.settle();
    ASSERT_EQ(engine.layout().inputs.size(), 1u);
    const Rect box = engine.layout().inputs[0];
    std::vector<uint32_t> pixels(320 * 200, 0);
    ASSERT_TRUE(engine.snapshot(pixels.data(), 320, 200, 320));
    // The box's top left pixel already has the frame's colour, so the frame lies inside the box
    // and not around it.
    EXPECT_EQ(pixels[size_t(box.y) * 320 + size_t(box.x)], 0xFF767676u); // the frame
    EXPECT_EQ(engine.focusedInput(), -1);
    using N = SoftKeyboard::Notice;
    EXPECT_TRUE(engine.tap(box.x + 2, box.y + 2));
    EXPECT_TRUE(engine.tap(box.x + 3, box.y + 3)); // focused already: no notice
    EXPECT_EQ(engine.focusedInput(), 0);
    EXPECT_TRUE(keyboard.shown());
    EXPECT_EQ(notices, std::vector<N>({ N::WillShow, N::DidShow }));
    EXPECT_FALSE(engine.tap(1, 199));
    EXPECT_EQ(engine.focusedInput(), -1);
    EXPECT_FALSE(keyboard.shown());
    EXPECT_EQ(notices, std::vector<N>({ N::WillShow, N::DidShow, N::WillHide, N::DidHide }));
    // Focuses the input again so that the load below has a focus and a raised keyboard to clear.
    engine.tap(box.x + 2, box.y + 2);
    engine.loadData("<p>next</p>", "text/html", "http://made.up/next");
    engine.settle();
    EXPECT_EQ(engine.focusedInput(), -1);
    EXPECT_FALSE(keyboard.shown());
    keyboard.removeObserver(observer);
}

} // namespace
} // namespace webpage
