// platform/ios/app/tests/RuntimeHostServicesTest.cpp: what the runtime
// answers the VM binding — the APIs each sandbox may use, the "app:" URLs
// it resolves and maps, the application's key and storage directory — and
// what closing the initial window does.
#include "platform/ios/app/RuntimeHostServices.h"

#include "gen/platform/NativeApplication.h"
#include "platform/api/ApplicationObject.h"
#include "platform/ios/app/ZarnRuntime.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

class RuntimeHostServicesTest : public RaisingFixture {
protected:
    RuntimeHostServicesTest()
        : frame(core(), toplevel->codeContext())
        , services(core())
    {
        services.setApplicationDirectory("/bundle");
        services.setApplicationSupportDirectory("/support");
    }
    void asSandbox(int32_t sandbox) { toplevel->codeContext()->securityContext()->setSandboxType(sandbox); }
    // The refusal's name and message, or "allowed".
    std::string verdict(const char* api)
    {
        ScriptObject* error = services.checkApiPermission(api);
        if (!error)
            return "allowed";
        const Atom name = toplevel->getPublicProperty(error->toAtom(), str("name"));
        const Atom message = toplevel->getPublicProperty(error->toAtom(), str("message"));
        return textOfAtom(name) + ": " + textOfAtom(message);
    }
    // The message of what work threw, or "nothing".
    std::string thrown(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const ScriptException& e) {
            return messageOf(e);
        }
        return "nothing";
    }
    void identify(const char* application, const char* publisher)
    {
        core()->setApplicationId(application ? str(application) : nullptr);
        core()->setPublisherId(publisher ? str(publisher) : nullptr);
    }
    std::string textOrNull(String* value) { return value ? textOf(value) : "null"; }
    std::string textOfAtom(Atom value)
    {
        return atomIsString(value) ? textOf(atomPointer<String>(value)) : "not a String";
    }

    CodeContextFrameGuard frame;
    RuntimeHostServices services;
};

TEST_F(RuntimeHostServicesTest, ApplicationContentMayUseTheApplicationApisAndNoSandboxBelowIt)
{
    const struct {
        int32_t sandbox;
        const char* api;
        const char* verdict;
    } cases[] = {
        { 5, "fileRead", "allowed" },
        { 5, "screen", "allowed" },
        { 5, "httpAll", "allowed" },
        { 5, "camera", "SecurityError: camera" },
        { 5, "FileRead", "SecurityError: FileRead" },
        { 4, "camera", "allowed" },
        { 0, "remote", "SecurityError: remote" },
        { 0, "fileRead", "SecurityError: fileRead" },
        { 1, "fileRead", "SecurityError: fileRead" },
        { 2, "screen", "SecurityError: screen" },
        { 3, "fileRead", "SecurityError: fileRead" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sandbox) + " " + c.api);
        asSandbox(c.sandbox);
        EXPECT_EQ(verdict(c.api), c.verdict);
    }
    // Through the binding, as the screens and file APIs ask.
    core()->setRuntimeServices(&services);
    asSandbox(0);
    EXPECT_EQ(thrown([&] { core()->enforceRequestPolicy(str("screen")->toAtom()); }), "screen");
    asSandbox(5);
    EXPECT_EQ(thrown([&] { core()->enforceRequestPolicy(str("screen")->toAtom()); }), "nothing");
    core()->setRuntimeServices(nullptr);
}

TEST_F(RuntimeHostServicesTest, AppUrlsResolveUnderTheirSchemeAndKeepTheirQuery)
{
    const struct {
        const char* relative;
        const char* base;
        const char* resolved;
    } cases[] = {
        { "images/a.png", "app:/content/main.qmv", "app:/content/images/a.png" },
        { "images/a.png?q=1", "app:/content/main.qmv", "app:/content/images/a.png?q=1" },
        { "/images/a.png", "app:/content/main.qmv", "app:/images/a.png" },
        { "../a.png", "app:/content/main.qmv", "app:/a.png" },
        { "./x/../b.txt", "app-storage:/saves/s.qmvd", "app-storage:/saves/b.txt" },
        { "a.png", "APP:/main.qmv", "APP:/a.png" },
        { "http://host/a.png", "app:/main.qmv", nullptr },
        { "a.png", "file:///bundle/main.qmv", nullptr },
        { "a.png", "http://host/main.qmv", nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            textOrNull(services.resolveUrl(str(c.relative), str(c.base))), c.resolved ? c.resolved : "null")
            << c.relative << " against " << c.base;
    EXPECT_EQ(services.resolveUrl(str("a.png"), nullptr), nullptr);

    identify("a.b", "");
    const struct {
        const char* url;
        const char* path;
    } mapped[] = {
        { "app:/content/main.qmv", "/bundle/content/main.qmv" },
        { "app:/x/../main.qmv?v=2", "/bundle/main.qmv" },
        { "app-storage:/saves/s.qmvd", "/support/a.b/Local Store/saves/s.qmvd" },
        { "file:///bundle/main.qmv", nullptr },
    };
    for (const auto& c : mapped)
        EXPECT_EQ(textOrNull(services.mapUrl(str(c.url))), c.path ? c.path : "null") << c.url;
}

TEST_F(RuntimeHostServicesTest, TheStorageDirectoryFollowsTheIdsOfItsFirstRequest)
{
    const struct {
        const char* application;
        const char* publisher;
        const char* directory;
    } cases[] = {
        { "com.example.parlour", "", "/support/com.example.parlour/Local Store" },
        { "com.example.parlour", "P", "/support/com.example.parlour.P/Local Store" },
        { "[Worker]", nullptr, "/support/[Worker]/Local Store" },
    };
    for (const auto& c : cases) {
        RuntimeHostServices fresh(core());
        fresh.setApplicationSupportDirectory("/support");
        identify(c.application, c.publisher);
        EXPECT_EQ(fresh.storageDirectory(), c.directory);
        identify("other.id", "Q");
        EXPECT_EQ(fresh.storageDirectory(), c.directory) << "kept from the first request";
    }
    EXPECT_EQ(services.runtimeStorageDirectory(), "/support/Korvath/Zarn");
}

TEST_F(RuntimeHostServicesTest, TheIdentityQuestionsAnswerWithoutAKeyOrPublisherClass)
{
    identify("com.example.parlour", "");
    EXPECT_EQ(services.applicationKey(), nullptr) << "two valid ids, and still no key";
    identify(nullptr, "");
    EXPECT_EQ(services.applicationKey(), nullptr);
    EXPECT_FALSE(services.isPublisherIdDeprecated());
    EXPECT_EQ(services.verifiedPublisherIdentifier(1), "");
    EXPECT_EQ(services.applicationHash(), "");

    asSandbox(5);
    Atom argv[1] = { kNullObjectAtom };
    auto* application = hold(static_cast<ApplicationObject*>(atomPointer<ScriptObject>(
        platformClass(platformlib::classes::NativeApplication)->construct(0, argv))));
    using platformlib::NativeApplicationDispatch;
    console.text.clear();
    EXPECT_EQ(
        textOfAtom(callByDispatchId(toplevel, application, NativeApplicationDispatch::applicationID_get)),
        "");
    EXPECT_NE(console.text.find("#2044"), std::string::npos) << console.text;
    EXPECT_NE(console.text.find("missing appId"), std::string::npos) << console.text;
    identify("com.example.parlour", "");
    console.text.clear();
    EXPECT_EQ(
        textOfAtom(callByDispatchId(toplevel, application, NativeApplicationDispatch::applicationID_get)),
        "com.example.parlour");
    EXPECT_EQ(
        textOfAtom(callByDispatchId(toplevel, application, NativeApplicationDispatch::publisherID_get)), "");
    EXPECT_EQ(console.text, "");

    asSandbox(0);
    std::string message;
    raised(
        [&] {
            callByDispatchId(toplevel, platformClass(platformlib::classes::NativeApplication),
                NativeApplicationDispatch::class_nativeApplication_get);
        },
        &message);
    EXPECT_NE(
        message.find("Only Application content can access the NativeApplication object."), std::string::npos)
        << message;
}

// The application's version is the descriptor's as the delegate holds it,
// asked on the first request; none before the application object exists.
TEST_F(RuntimeHostServicesTest, TheApplicationVersionIsTheDelegatesDescriptors)
{
    EXPECT_EQ(services.applicationVersion(), "");
    struct Shell final : ApplicationShell {
        bool executeInBackground() override { return false; }
        void setExecuteInBackground(bool) override { }
        std::optional<std::string> applicationVersion() const override { return "2.5.1"; }
    } shell;
    struct Restore {
        ~Restore() { ApplicationObject::setShell(nullptr); }
    } restore;
    ApplicationObject::setShell(&shell);
    ASSERT_NE(ApplicationObject::of(toplevel), nullptr);
    EXPECT_EQ(services.applicationVersion(), "2.5.1");
}

// The runtime's end of the initial window, told to a runtime that records
// what it is asked.
class RecordingRuntime final : public Runtime {
public:
    void launchHook(bool, bool) override { }
    void exitWithCode(int32_t code) override { calls.push_back("exit " + std::to_string(code)); }
    void cancelSystemExit() override { calls.push_back("cancel"); }
    std::vector<std::string> calls;
};

TEST_F(RuntimeHostServicesTest, ClosingTheInitialWindowExitsUnlessAListenerCancels)
{
    asSandbox(5);
    Atom argv[1] = { kNullObjectAtom };
    auto* application = hold(static_cast<ApplicationObject*>(atomPointer<ScriptObject>(
        platformClass(platformlib::classes::NativeApplication)->construct(0, argv))));
    int heard = 0;
    bool cancel = false;
    application->addEventListener(str("exiting"), hold(listener([&](EventObject* e) {
        ++heard;
        EXPECT_EQ(toplevel->getPublicProperty(e->toAtom(), str("cancelable")), kTrueAtom);
        if (cancel)
            e->preventDefault();
    })),
        false, 0, false);
    const struct {
        const char* name;
        bool anotherWindowOpen;
        bool cancel;
        std::vector<std::string> calls;
        int heard;
    } cases[] = {
        { "exits", false, false, { "exit 0" }, 1 },
        { "cancelled", false, true, { "cancel" }, 1 },
        { "another window open", true, false, {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRuntime runtime;
        heard = 0;
        cancel = c.cancel;
        afterInitialWindowClosed(runtime, application, c.anotherWindowOpen);
        EXPECT_EQ(runtime.calls, c.calls);
        EXPECT_EQ(heard, c.heard);
    }
    callByDispatchId(toplevel, application, platformlib::NativeApplicationDispatch::autoExit_set, kFalseAtom);
    EXPECT_EQ(callByDispatchId(toplevel, application, platformlib::NativeApplicationDispatch::autoExit_get),
        kTrueAtom)
        << "a device application always exits with its window";
    RecordingRuntime runtime;
    afterInitialWindowClosed(runtime, nullptr, false);
    EXPECT_EQ(runtime.calls, std::vector<std::string> { "exit 0" }) << "no application object: exit";
}

} // namespace
} // namespace tvmplus::player_vm_test
