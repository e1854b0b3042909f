// platform/api/clipboard/tests/ClipboardTest.cpp: the clipboard as script
// meets it on this device: text is the one format the pasteboard keeps,
// the general clipboard's read and write rules, deferred handlers, and
// the drag-and-drop and file-promise classes that never drag.
#include "gen/platform/Clipboard.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/BitmapData.h"
#include "gen/platform/ClipboardDeferredHandler.h"
#include "gen/platform/JSClipboard.h"
#include "gen/platform/NativeDragManager.h"
#include "gen/platform/NativeDragOptions.h"
#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityDomainRecord.h"
#include "platform/api/clipboard/ClipboardObject.h"
#include "platform/ios/PlatformClipboard.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using Calls = platformlib::ClipboardDispatch;

constexpr int32_t kRemoteSandbox = 0;
constexpr int32_t kApplicationSandbox = 5;

// A function whose calls run a callback of the test and answer its value.
class ValueFunction final : public FunctionObject {
public:
    using Callback = std::function<Atom()>;
    ValueFunction(VTable* functionVTable, Callback callback)
        : FunctionObject(functionVTable, nullptr, &ValueFunction::callThrough)
    {
        callbacks()[this] = std::move(callback);
    }
    ~ValueFunction() override { callbacks().erase(this); }

private:
    static std::map<const void*, Callback>& callbacks()
    {
        static std::map<const void*, Callback> all;
        return all;
    }
    static Atom callThrough(FunctionObject* function, int32_t, Atom*) { return callbacks()[function](); }
};

class ClipboardTest : public BitmapDataFixture {
protected:
    ClipboardTest()
        : frame(core(), content(10, kRemoteSandbox))
    {
        PlatformClipboard::setText("");
    }
    ~ClipboardTest() override { PlatformClipboard::setText(""); }

    // The code context of content of version whose domain record is of
    // sandbox, kept for the test.
    PlayerCodeContext* content(int32_t version, int32_t sandbox)
    {
        SecurityContext* security = SecurityContext::create(core()->gc(), this, version);
        keep(security);
        UrlResolution url;
        url.set(sandbox == kApplicationSandbox ? "app:/content.qmv" : "http://example.test/content.qmv");
        SecurityDomainRecord* record = SecurityDomainRecord::create(
            core()->gc(), nullptr, nullptr, uint32_t(sandbox), url, true, false);
        keep(record);
        security->setRecords(record, record);
        PlayerCodeContext* base = toplevel->codeContext();
        PlayerCodeContext* made
            = PlayerCodeContext::create(core()->gc(), base->domainEnv(), base->playerFlags(), security);
        keep(made);
        return made;
    }
    ClipboardObject* privateClipboard() { return static_cast<ClipboardObject*>(make(classes::Clipboard)); }
    ClipboardObject* general()
    {
        const Atom made = callByDispatchId(
            toplevel, platformClass(classes::Clipboard), Calls::class_generalClipboard_get);
        return atomIsObject(made) ? atomPointer<ClipboardObject>(made) : nullptr;
    }
    Atom setData(ClipboardObject* clipboard, const char* format, Atom data)
    {
        return callByDispatchId(toplevel, clipboard, Calls::setData, str(format)->toAtom(), data, kTrueAtom);
    }
    Atom getData(ClipboardObject* clipboard, const char* format, const char* mode = "originalPreferred")
    {
        return callByDispatchId(
            toplevel, clipboard, Calls::getData, str(format)->toAtom(), str(mode)->toAtom());
    }
    std::string shown(Atom value)
    {
        if (value == kUndefinedAtom)
            return "undefined";
        if (atomIsNull(value))
            return "null";
        return textOf(core()->atomToString(value));
    }
    // "<id>: <message>" of what work raised, "" for nothing.
    std::string failure(const std::function<void()>& work)
    {
        std::string message;
        const int32_t id = raised(work, &message);
        return id || !message.empty() ? std::to_string(id) + ": " + message : "";
    }
    ValueFunction* function(ValueFunction::Callback callback)
    {
        VTable* functionVTable = toplevel->builtinClass(builtinlib::classes::Function)->ivtable();
        const uint32_t size = functionVTable->traits()->totalSize();
        const size_t extra = size > sizeof(ValueFunction) ? size - sizeof(ValueFunction) : 0;
        return hold(new (core()->gc(), ScriptObject::kObjectFlags, extra)
                ValueFunction(functionVTable, std::move(callback)));
    }
    void write(ScriptObject* object, const char* name, Atom value)
    {
        toplevel->setPublicProperty(object->toAtom(), str(name), value);
    }
    Atom utf8(const char* text)
    {
        return core()
            ->newStringUTF8(reinterpret_cast<const uint8_t*>(text), int32_t(std::strlen(text)))
            ->toAtom();
    }

    CodeContextFrameGuard frame;
};

// Text is kept and read back; every other standard format is taken and
// dropped; an application format is kept nowhere, so its reference read
// passes undefined through and its clone read gives null.
TEST_F(ClipboardTest, OnlyTextStaysOnThePasteboard)
{
    struct Case {
        const char* format;
        const char* mode;
        const char* stored;
        const char* read;
    };
    const Case cases[] = {
        { "zarn:text", "originalPreferred", "true", "a" },
        { "zarn:html", "originalPreferred", "true", "null" },
        { "zarn:url", "originalPreferred", "true", "null" },
        { "custom", "originalPreferred", "true", "null" },
        { "custom", "clonePreferred", "true", "null" },
        { "custom", "cloneOnly", "true", "null" },
        { "custom", "originalOnly", "true", "undefined" },
        { "zarn:unmapped", "originalPreferred", "false", "null" },
        // Letter case counts: this is an application format.
        { "Zarn:x", "originalOnly", "true", "undefined" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.mode);
        ClipboardObject* clipboard = privateClipboard();
        EXPECT_EQ(shown(setData(clipboard, c.format, str("a")->toAtom())), c.stored);
        EXPECT_EQ(shown(getData(clipboard, c.format, c.mode)), c.read);
    }

    ClipboardObject* clipboard = privateClipboard();
    setData(clipboard, "zarn:html", str("<b>a</b>")->toAtom());
    setData(clipboard, "zarn:text", utf8("P\xC3\xA2te"));
    const Atom formats = callByDispatchId(toplevel, clipboard, Calls::formats_get);
    EXPECT_EQ(shown(formats), "zarn:text");
    EXPECT_EQ(shown(getData(clipboard, "zarn:text")), "P\xC3\xA2te");
    EXPECT_EQ(callByDispatchId(toplevel, clipboard, Calls::hasFormat, str("zarn:text")->toAtom()), kTrueAtom);
    EXPECT_EQ(
        callByDispatchId(toplevel, clipboard, Calls::hasFormat, str("zarn:html")->toAtom()), kFalseAtom);
    EXPECT_TRUE(PlatformClipboard::text().empty()) << "a private clipboard has a pasteboard of its own";
}

// The transfer mode is read only when the format has no native value: an
// empty text converts to false, so it reads as nothing, and a bad mode
// then throws.
TEST_F(ClipboardTest, TheTransferModeIsReadOnlyWithoutNativeValue)
{
    ClipboardObject* clipboard = privateClipboard();
    EXPECT_EQ(failure([&] { getData(clipboard, "zarn:text", "sideways"); }),
        "0: Illegal value for transferMode: sideways");
    setData(clipboard, "zarn:text", str("")->toAtom());
    EXPECT_EQ(shown(getData(clipboard, "zarn:text")), "null");
    setData(clipboard, "zarn:text", str("kept")->toAtom());
    EXPECT_EQ(shown(getData(clipboard, "zarn:text", "sideways")), "kept");
    callByDispatchId(toplevel, clipboard, Calls::clearData, str("zarn:text")->toAtom());
    EXPECT_EQ(shown(getData(clipboard, "zarn:text")), "null");
}

// Content of version 9 gets false for a missing format; newer content the
// null-argument error naming it.
TEST_F(ClipboardTest, AMissingArgumentIsNamedFromVersionTen)
{
    const std::string nullFormat = "2007: Error #2007: Parameter format must be non-null.";
    {
        CodeContextFrameGuard older(core(), content(9, kRemoteSandbox));
        ClipboardObject* clipboard = privateClipboard();
        EXPECT_EQ(callByDispatchId(
                      toplevel, clipboard, Calls::setData, kNullObjectAtom, str("a")->toAtom(), kTrueAtom),
            kFalseAtom);
    }
    ClipboardObject* clipboard = privateClipboard();
    EXPECT_EQ(failure([&] {
        callByDispatchId(toplevel, clipboard, Calls::setData, kNullObjectAtom, str("a")->toAtom(), kTrueAtom);
    }),
        nullFormat);
    EXPECT_EQ(failure([&] {
        callByDispatchId(toplevel, clipboard, Calls::setDataHandler, str("zarn:text")->toAtom(),
            kNullObjectAtom, kTrueAtom);
    }),
        "2007: Error #2007: Parameter handler must be non-null.");
    ScriptObject* picture = bitmap(2, 2);
    callByDispatchId(toplevel, picture, platformlib::BitmapDataDispatch::dispose);
    EXPECT_EQ(failure([&] { setData(clipboard, "zarn:bitmap", picture->toAtom()); }),
        "2015: Error #2015: Invalid BitmapData.");
}

// The general clipboard is read only while a "paste" event is answered
// (or by application content), and written only by the user's action
// (or by application content); a private clipboard meets neither rule.
TEST_F(ClipboardTest, TheGeneralClipboardKeepsItsReadAndWriteRules)
{
    ClipboardObject* board = general();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(general(), board) << "one instance";
    const std::string writeRefused = "2191: Error #2191: The Clipboard.generalClipboard object may only be "
                                     "written to as the result of user interaction, for example by a mouse "
                                     "click or button press.";
    const std::string readRefused
        = "2179: Error #2179: The Clipboard.generalClipboard object may only be read "
          "while processing a vexa.events.Event.PASTE event.";
    EXPECT_EQ(failure([&] { setData(board, "zarn:text", str("no")->toAtom()); }), writeRefused);
    player()->setUserEventActive(true);
    EXPECT_EQ(shown(setData(board, "zarn:text", str("scoop")->toAtom())), "true");
    player()->setUserEventActive(false);
    EXPECT_EQ(PlatformClipboard::text(), "scoop");

    EXPECT_EQ(failure([&] { getData(board, "zarn:text"); }), readRefused);
    player()->setPasteReadDeadline(int32_t(uint32_t(player()->clock()) + 15000u));
    EXPECT_EQ(shown(getData(board, "zarn:text")), "scoop");
    // The window has passed: the deadline was set 15000 ms ago.
    player()->setPasteReadDeadline(player()->clock());
    EXPECT_EQ(failure([&] { getData(board, "zarn:text"); }), readRefused);
    player()->setPasteReadDeadline(-1);

    {
        CodeContextFrameGuard application(core(), content(10, kApplicationSandbox));
        EXPECT_EQ(shown(setData(board, "zarn:text", str("app")->toAtom())), "true");
        EXPECT_EQ(shown(getData(board, "zarn:text")), "app");
    }
    ClipboardObject* own = privateClipboard();
    EXPECT_EQ(shown(setData(own, "zarn:text", str("mine")->toAtom())), "true");
    EXPECT_EQ(shown(getData(own, "zarn:text")), "mine");
}

// A worker's player has no general clipboard and makes none.
TEST_F(ClipboardTest, AWorkersPlayerHasNoClipboard)
{
    CorePlayer mainPlayer(core()->gc());
    player()->setPrimordialPlayer(&mainPlayer);
    EXPECT_EQ(general(), nullptr);
    std::string message;
    EXPECT_EQ(raised([&] { make(classes::Clipboard); }, &message), 3731);
    EXPECT_NE(message.find("This feature is not available within this context."), std::string::npos)
        << message;
    player()->setPrimordialPlayer(nullptr);
}

// A platform whose factory gives no platform clipboard makes no Clipboard,
// private or general: the same refusal, and nothing half made is kept.
TEST_F(ClipboardTest, AFactoryThatMakesNoPlatformClipboardRefusesTheClipboard)
{
    struct NoClipboards final : PlatformObjectFactory {
        Clipboard* newClipboard(ClipboardObject*, bool) override { return nullptr; }
    };
    toplevel->setPlatformFactory(std::make_unique<NoClipboards>());
    const std::function<void()> makers[] = { [&] { privateClipboard(); }, [&] { general(); } };
    for (const std::function<void()>& make : makers) {
        std::string message;
        EXPECT_EQ(raised(make, &message), 3731);
        EXPECT_NE(message.find("This feature is not available within this context."), std::string::npos)
            << message;
    }
    toplevel->setPlatformFactory(nullptr);
    ASSERT_NE(general(), nullptr) << "the player's factory makes it again";
    EXPECT_NE(general()->platformClipboard(), nullptr);
}

// A text handler runs before every read and its value is stored even
// outside the user's action; one that throws leaves the text as it was,
// and so does one whose value the store refuses, which leaves the mark
// of a handler's store cleared.
TEST_F(ClipboardTest, ATextHandlerRunsOnEveryRead)
{
    ClipboardObject* board = general();
    player()->setUserEventActive(true);
    setData(board, "zarn:text", str("before")->toAtom());
    int reads = 0;
    const Atom handler = function([&] {
        ++reads;
        return str(reads == 2 ? "second" : "first")->toAtom();
    })->toAtom();
    EXPECT_EQ(callByDispatchId(
                  toplevel, board, Calls::setDataHandler, str("zarn:text")->toAtom(), handler, kTrueAtom),
        kTrueAtom);
    player()->setUserEventActive(false);
    player()->setPasteReadDeadline(int32_t(uint32_t(player()->clock()) + 15000u));
    EXPECT_EQ(shown(getData(board, "zarn:text")), "first");
    EXPECT_EQ(shown(getData(board, "zarn:text")), "second");
    EXPECT_EQ(reads, 2);

    ClipboardObject* own = privateClipboard();
    setData(own, "zarn:text", str("earlier")->toAtom());
    const Atom throwing = function([&]() -> Atom { toplevel->throwArgumentError(2004); })->toAtom();
    callByDispatchId(toplevel, own, Calls::setDataHandler, str("zarn:text")->toAtom(), throwing, kTrueAtom);
    EXPECT_EQ(shown(getData(own, "zarn:text")), "earlier");
    const Atom empty = function([] { return kNullObjectAtom; })->toAtom();
    callByDispatchId(toplevel, own, Calls::setDataHandler, str("zarn:text")->toAtom(), empty, kTrueAtom);
    EXPECT_EQ(shown(getData(own, "zarn:text")), "earlier");
    EXPECT_FALSE(own->isStoringHandlerData());
    player()->setPasteReadDeadline(-1);

    // What the platform dropped: older content stores the null and the
    // text native names it; newer content names the data already.
    for (const auto& [version, named] : { std::pair { 9, "string" }, std::pair { 10, "data" } }) {
        CodeContextFrameGuard running(core(), content(version, kRemoteSandbox));
        ClipboardObject* clipboard = privateClipboard();
        ScriptObject* deferred = make(classes::ClipboardDeferredHandler);
        platformlib::ClipboardDeferredHandlerSlotsAccess<> fields(deferred);
        fields.setClipboard(clipboard);
        fields.setFormat(str("zarn:text"));
        fields.setHandler(atomPointer<FunctionObject>(empty));
        EXPECT_EQ(failure([&] {
            callByDispatchId(toplevel, deferred, platformlib::ClipboardDeferredHandlerDispatch::run);
        }),
            std::string("2007: Error #2007: Parameter ") + named + " must be non-null.");
        EXPECT_FALSE(clipboard->isStoringHandlerData());
    }
}

TEST_F(ClipboardTest, AFileListHoldsOnlyFiles)
{
    ClipboardObject* clipboard = privateClipboard();
    ArrayObject* list = hold(arrayClassOf(toplevel)->newArray());
    list->push(str("/tmp/x")->toAtom());
    EXPECT_EQ(failure([&] { setData(clipboard, "zarn:file list", list->toAtom()); }),
        "0: Data for file list format must be an array of Files");
}

// No drag ever starts here; the script classes still build options,
// events and data objects as content expects.
TEST_F(ClipboardTest, DragAndDropNeverDragsButItsClassesWork)
{
    using DragCalls = platformlib::NativeDragManagerDispatch;
    ClassClosure* manager = platformClass(classes::NativeDragManager);
    EXPECT_EQ(read(manager, "isSupported"), kFalseAtom);
    EXPECT_EQ(read(manager, "isDragging"), kFalseAtom);
    write(manager, "dropAction", str("copy")->toAtom());
    EXPECT_EQ(shown(read(manager, "dropAction")), "none");
    EXPECT_EQ(shown(read(manager, "dragInitiator")), "null");
    EXPECT_EQ(failure([&] {
        callByDispatchId(toplevel, manager, DragCalls::class_doDrag, kNullObjectAtom, kNullObjectAtom);
    }),
        "2007: Error #2007: Parameter clipboard must be non-null.");
    EXPECT_EQ(failure([&] {
        callByDispatchId(
            toplevel, manager, DragCalls::class_doDrag, kNullObjectAtom, privateClipboard()->toAtom());
    }),
        "");
    ScriptObject* options = make(classes::NativeDragOptions);
    EXPECT_EQ(shown(options->toAtom()), "[NativeDragOptions allowCopy=true,allowMove=true,allowLink=true]");

    for (const char* type : { "nativeDragDrop", "nativeDragComplete", "nativeDragOver" }) {
        ScriptObject* event = make(classes::NativeDragEvent, { str(type)->toAtom() });
        EXPECT_EQ(read(event, "buttonDown"), std::string(type) == "nativeDragOver" ? kTrueAtom : kFalseAtom)
            << type;
    }

    ScriptObject* data = make(classes::JSClipboard, { kTrueAtom, kTrueAtom });
    write(data, "effectAllowed", str("copyLink")->toAtom());
    ScriptObject* allowed = atomPointer<ScriptObject>(read(data, "dragOptions"));
    EXPECT_EQ(shown(allowed->toAtom()), "[NativeDragOptions allowCopy=true,allowMove=false,allowLink=true]");
    EXPECT_EQ(shown(read(data, "effectAllowed")), "copyLink");
    write(data, "effectAllowed", str("sideways")->toAtom());
    EXPECT_EQ(shown(read(data, "effectAllowed")), "copyLink");
    EXPECT_EQ(shown(read(make(classes::JSClipboard, { kTrueAtom, kFalseAtom }), "effectAllowed")), "all");

    using JSCalls = platformlib::JSClipboardDispatch;
    auto jsSet = [&](const char* type, Atom value) {
        return callByDispatchId(toplevel, data, JSCalls::setData, str(type)->toAtom(), value);
    };
    EXPECT_EQ(jsSet("text/uri-list", str("http://a/x\nhttp://b/y")->toAtom()), kFalseAtom);
    EXPECT_EQ(jsSet("text/uri-list", str("#comment\nhttp://a/x")->toAtom()), kTrueAtom);
    EXPECT_EQ(jsSet("text/uri-list", str("http://a/x")->toAtom()), kTrueAtom);
    EXPECT_EQ(
        failure([&] { jsSet("text/plain", intToAtom(5)); }), "0: Data for text/plain must be of type String");
    EXPECT_EQ(jsSet("text/plain", str("typed")->toAtom()), kTrueAtom);
    EXPECT_EQ(shown(read(data, "types")), "text/plain");
    EXPECT_EQ(
        shown(callByDispatchId(toplevel, data, JSCalls::getData, str("text/plain")->toAtom())), "typed");
}

// This device's clipboards take no file promises: the format is refused
// before its list is looked at, and reads as an empty list.
TEST_F(ClipboardTest, FilePromisesAreNeverTaken)
{
    ClipboardObject* own = privateClipboard();
    EXPECT_EQ(read(own, "supportsFilePromise"), kFalseAtom);
    EXPECT_EQ(read(general(), "supportsFilePromise"), kFalseAtom);
    EXPECT_EQ(setData(own, "zarn:file promise list", str("not a list")->toAtom()), kFalseAtom);
    const Atom promises = getData(own, "zarn:file promise list", "sideways");
    ASSERT_TRUE(atomIsObject(promises));
    EXPECT_EQ(atomPointer<ScriptObject>(promises)->getLengthProperty(), 0u);

    // The list's check, as a platform that took promises would meet it.
    ArrayObject* list = hold(arrayClassOf(toplevel)->newArray());
    list->push(str("a/b")->toAtom());
    EXPECT_EQ(failure([&] { callByDispatchId(toplevel, own, Calls::putFilePromiseList, list->toAtom()); }),
        "0: Data for file promise list format must be an array of IFilePromises");
}

} // namespace
} // namespace tvmplus::player_vm_test
