// platform/api/webview/tests/ExternalInterfaceTest.cpp: the external
// interface as script meets it on a device no page hosts: nothing is
// available and every call refuses, requests are checked before they would
// leave, a callback's name is replaced only by code that may access the
// first one's, and values take the page's two forms exactly.
#include "gen/platform/ExternalInterface.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"
#include "platform/api/webview/ExternalInterfaceClass.h"
#include "platform/api/webview/ExternalInterfaceGlobalData.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <functional>
#include <string>

namespace tvmplus::player_vm_test {
namespace {

using Dispatch = platformlib::ExternalInterfaceDispatch;

class ExternalInterfaceTest : public RaisingFixture {
protected:
    ExternalInterfaceTest()
        : frame(core(), toplevel->codeContext())
    {
    }
    ExternalInterfaceClass* externalInterface() { return platformlib::ExternalInterface_class(toplevel); }
    Atom invoke(uint32_t id, std::initializer_list<Atom> args = {})
    {
        Atom argv[4] = {};
        size_t n = 0;
        for (Atom a : args)
            argv[n++] = a;
        switch (n) {
        case 0:
            return callByDispatchId(toplevel, externalInterface(), id);
        case 1:
            return callByDispatchId(toplevel, externalInterface(), id, argv[0]);
        case 2:
            return callByDispatchId(toplevel, externalInterface(), id, argv[0], argv[1]);
        default:
            return callByDispatchId(toplevel, externalInterface(), id, argv[0], argv[1], argv[2]);
        }
    }
    std::string text(Atom value)
    {
        if (atomIsNull(value))
            return "null";
        return textOf(core()->atomToString(value));
    }
    // "<id>: <message>" of the error work raised, "" for none.
    std::string error(const std::function<void()>& work)
    {
        std::string message;
        const int32_t id = raised(work, &message);
        return id ? std::to_string(id) + ": " + message : "";
    }
    // Code of content at url (its own domain key) runs work.
    void asContentAt(const char* url, int32_t sandbox, const void* domain, const std::function<void()>& work)
    {
        SecurityContext* context = SecurityContext::create(core()->gc(), domain, 19);
        context->setUrl(url);
        context->setSandboxType(sandbox);
        keep(context);
        PlayerToplevel* top = core()->newToplevel(context, 100);
        keep(top);
        CodeContextFrameGuard running(core(), top->codeContext());
        work();
    }
    Atom function()
    {
        return hold(listener([](EventObject*) {}))->toAtom();
    }

    CodeContextFrameGuard frame;
};

TEST_F(ExternalInterfaceTest, NothingHostsThePlayerSoCallsRefuseAndRequestsAnswerNothing)
{
    EXPECT_EQ(invoke(Dispatch::class_available_get), kFalseAtom);
    EXPECT_EQ(invoke(Dispatch::class_activeX_get), kFalseAtom);
    EXPECT_TRUE(atomIsNull(invoke(Dispatch::class_objectID_get)));
    const std::string refused
        = "2067: Error #2067: The ExternalInterface is not available in this container. "
          "ExternalInterface requires Internet Explorer ActiveX, Firefox, Mozilla 1.7.5 "
          "and greater, or other browsers that support NPRuntime.";
    EXPECT_EQ(error([&] { invoke(Dispatch::class_call, { str("f")->toAtom() }); }), refused);
    EXPECT_EQ(error([&] {
        invoke(Dispatch::class_addCallback, { str("f")->toAtom(), function() });
    }),
        refused);

    // Remote content may script the page, which answers nothing; content
    // of a local file may not: an evaluation raises, a call-out is null.
    static const int remote = 0, local = 0;
    asContentAt("http://a.example/m.qmv", 0, &remote,
        [&] { EXPECT_TRUE(atomIsNull(invoke(Dispatch::class_evalJS_, { str("1")->toAtom() }))); });
    asContentAt("file:///m.qmv", 1, &local, [&] {
        EXPECT_EQ(error([&] { invoke(Dispatch::class_evalJS_, { str("1")->toAtom() }); }),
            "2060: Error #2060: Security sandbox violation: ExternalInterface caller file:///m.qmv cannot "
            "access "
            "<unknown>.");
        EXPECT_EQ(error([&] { invoke(Dispatch::class_callOut_, { str("<invoke/>")->toAtom() }); }), "");
        EXPECT_TRUE(atomIsNull(invoke(Dispatch::class_callOut_, { str("<invoke/>")->toAtom() })));
    });
    EXPECT_EQ(raised([&] { invoke(Dispatch::class_evalJS_, { kNullObjectAtom }); }), 2007);
}

TEST_F(ExternalInterfaceTest, ACallbackNameIsReplacedOnlyByCodeThatMayAccessTheFirst)
{
    static const int first = 0, other = 0;
    auto* bridge = ExternalInterfaceGlobalData::of(player());
    ASSERT_NE(bridge, nullptr);
    const auto add = [&] {
        invoke(Dispatch::class_addCallback_, { str("f")->toAtom(), function(), kFalseAtom });
    };
    SecurityContext* registered = nullptr;
    asContentAt("http://a.example/m.qmv", 0, &first, [&] {
        add();
        add();
        registered = bridge->findCallback("f")->context();
    });
    EXPECT_EQ(bridge->liveCount(), 1u);
    EXPECT_EQ(bridge->retiredCount(), 1u) << "the same domain replaced it";
    asContentAt("http://b.example/m.qmv", 0, &other, [&] {
        EXPECT_EQ(error(add),
            "2059: Error #2059: Security sandbox violation: http://b.example/m.qmv cannot overwrite an "
            "ExternalInterface callback added by http://a.example/m.qmv.");
    });
    EXPECT_EQ(bridge->findCallback("f")->context(), registered) << "the first one stays";
    EXPECT_EQ(bridge->liveCount(), 1u);
    EXPECT_EQ(raised([&] {
        invoke(Dispatch::class_addCallback_, { kNullObjectAtom, function(), kFalseAtom });
    }),
        2007);
}

TEST_F(ExternalInterfaceTest, TextsQuotedAsPageScriptLiterals)
{
    const Atom sample = str("a\tb/c\"\n\x1F")->toAtom();
    const struct {
        int version;
        const char* quoted;
    } cases[] = {
        { 25, "\"a\\tb\\/c\\\"\\n\\u001F\"" },
        { 24, "\"a\tb/c\\\"\\n\x1F\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        player()->setRootMovieVersion(c.version);
        EXPECT_EQ(text(invoke(Dispatch::class_quotedStringFromString_, { sample })), c.quoted);
    }
    EXPECT_EQ(raised([&] { invoke(Dispatch::class_quotedStringFromString_, { kNullObjectAtom }); }), 2007);
}

TEST_F(ExternalInterfaceTest, ValuesInTheXMLFormAndTheExpressionForm)
{
    const auto xml = [&](Atom v) {
        std::string out;
        const std::string e = error([&] { out = text(invoke(Dispatch::class_toXML_, { v })); });
        return e.empty() ? out : e;
    };
    const auto js = [&](Atom v) {
        std::string out;
        const std::string e = error([&] { out = text(invoke(Dispatch::class_toJS_, { v })); });
        return e.empty() ? out : e;
    };
    EXPECT_EQ(xml(str("<&\"&lt;")->toAtom()), "<string>&lt;&amp;&quot;&amp;lt;</string>");
    ArrayObject* pair = arrayClassOf(toplevel)->newArray();
    pair->push(intToAtom(1));
    pair->push(str("x")->toAtom());
    EXPECT_EQ(xml(pair->toAtom()),
        "<array><property id=\"0\"><number>1</number></property>"
        "<property id=\"1\"><string>x</string></property></array>");
    EXPECT_EQ(xml(function()), "<null/>");
    EXPECT_EQ(xml(kUndefinedAtom), "<undefined/>");
    EXPECT_EQ(xml(kTrueAtom), "<true/>");
    player()->setRootMovieVersion(25);
    EXPECT_EQ(js(kNullObjectAtom), "null");
    EXPECT_EQ(js(pair->toAtom()), "[1,\"x\"]");

    // Back from the XML form: an element of each kind, unknown ones as
    // undefined.
    const auto parsed = [&](const char* element) {
        // XML(element), parsed as compiled code with the unnamed default
        // namespace parses it.
        MethodFrameWithDxns parsing {};
        parsing.previous = core()->currentMethodFrame();
        core()->setCurrentMethodFrame(&parsing);
        core()->setDxns(&parsing, core()->internStringLatin1(""));
        Atom argv[2] = { kNullObjectAtom, str(element)->toAtom() };
        const Atom xml = toplevel->builtinClass(builtinlib::classes::XML)->call(1, argv);
        core()->setCurrentMethodFrame(parsing.previous);
        Atom out = kUndefinedAtom;
        EXPECT_EQ(error([&] { out = invoke(Dispatch::class_toAS_, { xml }); }), "") << element;
        return out;
    };
    EXPECT_EQ(core()->atomToNumber(parsed("<number>2.5</number>")), 2.5);
    EXPECT_EQ(text(parsed("<string>a&amp;b</string>")), "a&b");
    EXPECT_EQ(parsed("<undefined/>"), kUndefinedAtom);
    EXPECT_EQ(parsed("<blink/>"), kUndefinedAtom);
    EXPECT_EQ(
        text(toplevel->callPublicMethod(atomPointer<ScriptObject>(parsed("<date>0</date>")), str("getTime"))),
        "0");
    const Atom list = parsed("<array><property id=\"0\"><number>1</number></property>"
                             "<property id=\"1\"><string>x</string></property></array>");
    EXPECT_EQ(js(list), "[1,\"x\"]");
}

TEST_F(ExternalInterfaceTest, LegacyEscapesAreOnePassEach)
{
    const LegacyNativeDispatcher native = findNativeDispatcher(kNativeClassExternalInterface);
    const auto run = [&](uint64_t method, const char* argument) {
        ScriptAtom value;
        value.setString(player(), argument, 8);
        LegacyNativeCall call;
        call.player = player();
        call.methodId = method;
        call.argumentCount = 1;
        call.arguments = &value;
        native(call);
        return std::string(call.result.resolved().stringValue()->utf8());
    };
    const std::string text = "<a href='x'>\"&\"</a>";
    EXPECT_EQ(run(5, text.c_str()), "&lt;a href=&apos;x&apos;&gt;&quot;&amp;&quot;&lt;/a&gt;");
    EXPECT_EQ(run(6, run(5, text.c_str()).c_str()), text);
    EXPECT_EQ(run(6, "&amp;lt;"), "&lt;");
    EXPECT_EQ(run(7, "a\"b\nc"), "a\\\"b\\nc");
}

} // namespace
} // namespace tvmplus::player_vm_test
