// player/movie/natives/tests/URLLoaderTest.cpp: a URLLoader as its
// listeners hear it (its stream's events passed on, data made of the whole
// response as text, bytes or variables, also after an I/O error), and
// URLVariables decoding and encoding its pairs.
#include <functional>
#include <string>

#include "gen/platform/URLLoader.h"
#include "gen/platform/URLRequest.h"
#include "gen/platform/URLVariables.h"
#include "player/movie/natives/URLStreamObject.h"
#include "player/movie/natives/tests/LoadTestSupport.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using platformlib::URLLoaderDispatch;
using platformlib::URLVariablesDispatch;
using LoaderSlots = platformlib::URLLoaderSlotsAccess<>;

// Builds its objects through the native constructors and calls them by dispatch id inside a caller
// frame, while the slot accessor reads or plants state directly. The usual order is newLoader(),
// an optional data format, load(), then pump(), after which the log and the slots are compared.
class URLLoaderTest : public LoadTestFixture {
protected:
    void asCaller(const std::function<void()>& work) { asCallerAt("file:///app/game.qmv", 1, work, 19); }
    ScriptObject* request(const std::string& url)
    {
        // Entry 0 is the receiver's place and is not counted, hence the count of 0. The URL is
        // then written straight to its slot, so neither the constructor's argument nor the url
        // setter takes part in these tests.
        Atom argv[1] = { kUndefinedAtom };
        auto* made = atomPointer<ScriptObject>(platformlib::URLRequest_new(toplevel, 0, argv));
        platformlib::URLRequestSlotsAccess<>(made).setM_url(core()->newStringUTF8OrEmpty(url.c_str()));
        return hold(made);
    }
    // A loader whose events the log records; with a request it loads at
    // construction.
    URLLoaderObject* newLoader(ScriptObject* loadAtOnce = nullptr)
    {
        // The count passed below is 1 only when there is a request. Without one, the undefined
        // second entry is not an argument at all, which differs from passing undefined.
        Atom argv[2] = { kUndefinedAtom, loadAtOnce ? loadAtOnce->toAtom() : kUndefinedAtom };
        auto* made = hold(static_cast<URLLoaderObject*>(
            atomPointer<ScriptObject>(platformlib::URLLoader_new(toplevel, loadAtOnce ? 1 : 0, argv))));
        // The listeners go on after the constructor has returned, so an event sent during
        // construction would not reach the log. The test of a constructor-started load therefore
        // looks at the stream and the data instead.
        auto* record = hold(listener([this](EventObject* e) { log += eventEntry(e, true) + ";"; }));
        // httpResponseStatus is left out on purpose of this list: a later test needs a loader
        // nobody listens to for that type, and adding it here would break its first pass.
        for (const char* type : { "open", "progress", "httpStatus", "complete", "ioError", "securityError" })
            callByDispatchId(
                toplevel, made, URLLoaderDispatch::addEventListener, str(type)->toAtom(), record->toAtom());
        return made;
    }
    void load(URLLoaderObject* loader, ScriptObject* with)
    {
        callByDispatchId(toplevel, loader, URLLoaderDispatch::load, with->toAtom());
    }
    Atom property(Atom object, const char* name) { return toplevel->getPublicProperty(object, str(name)); }
    // Converts as script would, so an Array comes out with its elements joined by commas.
    std::string text(Atom value) { return textOf(core()->atomToString(value)); }
    URLStreamObject* streamOf(URLLoaderObject* loader)
    {
        // The cast is unchecked and relies on the loader's stream slot holding a URLStreamObject
        // from construction on.
        return static_cast<URLStreamObject*>(LoaderSlots(loader).stream());
    }
    Atom newVariables(const char* source)
    {
        Atom argv[2] = { kUndefinedAtom, str(source)->toAtom() };
        return platformlib::URLVariables_new(toplevel, 1, argv);
    }
};

TEST_F(URLLoaderTest, ANewLoaderStartsAsTextWithItsOwnStream)
{
    asCaller([&] {
        URLLoaderObject* loader = newLoader();
        LoaderSlots slots(loader);
        EXPECT_EQ(slots.data(), kUndefinedAtom);
        EXPECT_EQ(textOf(slots.dataFormat()), "text");
        ASSERT_NE(slots.stream(), nullptr);
        EXPECT_FALSE(streamOf(loader)->getConnected());
        // raised() gives the id of the error the work threw, or 0 if it threw none.
        EXPECT_EQ(raised([&] { callByDispatchId(toplevel, loader, URLLoaderDispatch::close); }), 2029)
            << "closing without a load is the stream's refusal";
    });
}

TEST_F(URLLoaderTest, TheWholeResponseBecomesDataInEachFormat)
{
    // These 13 bytes serve every format: as text they stay as they are, while as variables the
    // repeated a becomes an Array and the plus a space.
    const std::string body = "a=1&a=2&b=x+y";
    const std::string url = fileWith(body);
    struct Case {
        const char* format;
        std::function<void(Atom)> check;
    };
    const Case cases[] = {
        { "text", [&](Atom data) { EXPECT_EQ(text(data), body); } },
        { nullptr, [&](Atom data) { EXPECT_EQ(text(data), body) << "a format of null reads as text"; } },
        { "binary",
            [&](Atom data) {
                // ASSERT leaves only this lambda, so the remaining cases still run. It also keeps
                // the pointer cast below from being applied to an atom that is not an object.
                ASSERT_TRUE(atomIsObject(data));
                auto* bytes = dynamic_cast<ByteArrayObject*>(atomPointer<ScriptObject>(data));
                ASSERT_NE(bytes, nullptr);
                EXPECT_EQ(bytes->getLength(), body.size());
            } },
        { "variables",
            [&](Atom data) {
                ASSERT_TRUE(platformlib::URLVariables_class(toplevel)->isInstance(data));
                EXPECT_EQ(text(property(data, "b")), "x y");
                // The two values of a are kept in order in an Array, and its text is "1,2".
                EXPECT_EQ(text(property(data, "a")), "1,2");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format ? c.format : "null");
        // The log belongs to the fixture and would otherwise still hold the events of the case
        // before.
        log.clear();
        asCaller([&] {
            URLLoaderObject* loader = newLoader();
            LoaderSlots(loader).setDataFormat(c.format ? str(c.format) : nullptr);
            load(loader, request(url));
            // The load finishes in pump(), so events, counters and data are compared only after
            // it.
            pump();
            // A file has no HTTP status, so the event carries 0. It comes after the progress and
            // before complete.
            EXPECT_EQ(log, "open;progress 13/13;httpStatus 0;complete;");
            EXPECT_EQ(LoaderSlots(loader).bytesLoaded(), 13u);
            EXPECT_EQ(LoaderSlots(loader).bytesTotal(), 13u);
            c.check(LoaderSlots(loader).data());
        });
    }
}

TEST_F(URLLoaderTest, EmptyVariablesAndAFailedLoadStillSetData)
{
    const std::string empty = fileWith("");
    asCaller([&] {
        URLLoaderObject* loader = newLoader();
        LoaderSlots(loader).setDataFormat(str("variables"));
        load(loader, request(empty));
        pump();
        // No progress event is expected when there are no bytes to report.
        EXPECT_EQ(log, "open;httpStatus 0;complete;");
        const Atom data = LoaderSlots(loader).data();
        EXPECT_TRUE(atomIsString(data)) << "an empty response gives the empty text, not URLVariables";
        EXPECT_EQ(text(data), "");
        // The same loader is used again and keeps its "variables" format; clearing the log leaves
        // only the second load's events in it.
        log.clear();
        load(loader, request("file:///nowhere/at/all.txt"));
        pump();
        // A file that cannot be opened sends no open event. The status event still comes, with -1,
        // ahead of the error.
        EXPECT_EQ(log, "httpStatus -1;ioError 2032;");
        EXPECT_EQ(text(LoaderSlots(loader).data()), "") << "the I/O error path reads the stream too";
    });
}

TEST_F(URLLoaderTest, ARequestGivenToTheConstructorLoadsAtOnce)
{
    const std::string url = fileWith("xyz");
    asCaller([&] {
        URLLoaderObject* loader = newLoader(request(url));
        // Checked before pump(): the constructor alone must have started the load, as load() is
        // not called here.
        EXPECT_TRUE(streamOf(loader)->getConnected());
        pump();
        EXPECT_EQ(text(LoaderSlots(loader).data()), "xyz");
    });
}

TEST_F(URLLoaderTest, OnlyAResponseStatusListenerMakesTheStreamAskForTheStatus)
{
    const std::string url = fileWith("xyz");
    for (const bool listens : { false, true }) {
        SCOPED_TRACE(listens ? "with a listener" : "without");
        asCaller([&] {
            URLLoaderObject* loader = newLoader();
            if (listens) {
                // The listener's body does not matter, only that one is registered. It must be
                // added before load(), because the flag is checked right after that call, with no
                // pump() between.
                auto* none = hold(listener([](EventObject*) {}));
                callByDispatchId(toplevel, loader, URLLoaderDispatch::addEventListener,
                    str("httpResponseStatus")->toAtom(), none->toAtom());
            }
            load(loader, request(url));
            ASSERT_NE(streamOf(loader)->stream(), nullptr);
            EXPECT_EQ(streamOf(loader)->stream()->request.responseStatusListener, listens);
        });
    }
}

TEST_F(URLLoaderTest, URLVariablesDecodeTheirPairs)
{
    asCaller([&] {
        // Covers a repeated name, a plus read as a space, and percent escapes: %41 is A and %20 a
        // space, so c reads "A b".
        const Atom pairs = newVariables("a=1&a=2&b=x+y&c=%41%20b");
        const Atom a = property(pairs, "a");
        // The class is checked before the casts to ArrayObject below, which check nothing
        // themselves.
        ASSERT_TRUE(atomIsObject(a) && arrayClassOf(toplevel)->isInstance(a));
        EXPECT_EQ(atomPointer<ArrayObject>(a)->getLength(), 2u);
        EXPECT_EQ(text(atomPointer<ArrayObject>(a)->getUintProperty(1)), "2");
        EXPECT_EQ(text(property(pairs, "b")), "x y");
        EXPECT_EQ(text(property(pairs, "c")), "A b");
        EXPECT_EQ(text(property(newVariables("a==b"), "a")), "=b") << "only the first = splits";
    });
    struct Refused {
        const char* source;
        // Name of a pair that stands before the bad one and must survive the error, or null if
        // there is none.
        const char* setBefore;
    };
    // In "a=1&b" the pair a=1 is stored first; b has no equals sign, and decoding stops there with
    // 2101.
    for (const Refused& r : { Refused { "", nullptr }, Refused { "a=1&b", "a" } }) {
        SCOPED_TRACE(r.source);
        asCaller([&] {
            Atom argv[1] = { kUndefinedAtom };
            // Made without an argument and decoded in a separate call, so the object is still at
            // hand after the error and its pairs can be read.
            const Atom made = platformlib::URLVariables_new(toplevel, 0, argv);
            EXPECT_EQ(raised([&] {
                callByDispatchId(toplevel, atomPointer<ScriptObject>(made), URLVariablesDispatch::decode,
                    str(r.source)->toAtom());
            }),
                2101);
            if (r.setBefore) {
                EXPECT_EQ(text(property(made, r.setBefore)), "1") << "pairs before the bad one stay";
            }
            // A null source is a different error from a malformed one.
            EXPECT_EQ(raised([&] {
                callByDispatchId(
                    toplevel, atomPointer<ScriptObject>(made), URLVariablesDispatch::decode, kNullObjectAtom);
            }),
                1009);
        });
    }
}

TEST_F(URLLoaderTest, URLVariablesEncodeArraysAsRepeatedNames)
{
    asCaller([&] {
        const Atom pairs = newVariables("a=1&a=2&b=x+y");
        const Atom encoded
            = callByDispatchId(toplevel, atomPointer<ScriptObject>(pairs), URLVariablesDispatch::toString);
        // The round trip is not exact: the space that came in as a plus goes out as %20.
        EXPECT_EQ(text(encoded), "a=1&a=2&b=x%20y");
        Atom argv[1] = { kUndefinedAtom };
        const Atom none = platformlib::URLVariables_new(toplevel, 0, argv);
        // Set as properties because decoding makes an Array only from repeated names, so it could
        // give neither an empty Array nor a null value.
        toplevel->setPublicProperty(none, str("e"), arrayClassOf(toplevel)->newArray(0)->toAtom());
        toplevel->setPublicProperty(none, str("n"), kNullObjectAtom);
        // The exact text also shows that the skipped Array leaves no stray ampersand, and that
        // null is written as the word.
        EXPECT_EQ(
            text(callByDispatchId(toplevel, atomPointer<ScriptObject>(none), URLVariablesDispatch::toString)),
            "n=null")
            << "an empty Array adds nothing";
    });
}

} // namespace
} // namespace tvmplus::player_vm_test
