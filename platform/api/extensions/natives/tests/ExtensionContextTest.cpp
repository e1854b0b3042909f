// platform/api/extensions/natives/tests/ExtensionContextTest.cpp: extension
// contexts as script code and extension code meet them: a test extension
// whose native functions (plain C, found in this test's symbol table) run
// the call interface and keep what it answered.
#include "gen/platform/ExtensionContext.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/api/extensions/host/NativeExtension.h"
#include "platform/api/extensions/host/vre.h"
#include "platform/api/extensions/natives/ExtensionContextObject.h"
#include "platform/api/extensions/natives/ExtensionLoader.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

// What the test extension's functions do: the test sets it before a call.
std::function<VREObject(uint32_t, VREObject*)> g_body;
uint32_t g_lastArgc = 99;
VREObject* g_lastArgv = reinterpret_cast<VREObject*>(1);
int g_finalized = 0;
VREContext g_ctx = nullptr;
VREObject g_kept = nullptr;

VREObject runBody(VREContext ctx, void*, uint32_t argc, VREObject argv[])
{
    g_ctx = ctx;
    g_lastArgc = argc;
    g_lastArgv = argv;
    return g_body ? g_body(argc, argv) : nullptr;
}

VREObject answerOne(VREContext, void*, uint32_t, VREObject[])
{
    VREObject one = nullptr;
    vreNewInt32(1, &one);
    return one;
}

VREObject answerTwo(VREContext, void*, uint32_t, VREObject[])
{
    VREObject two = nullptr;
    vreNewInt32(2, &two);
    return two;
}

const VRENamedFunction kFunctions[] = {
    { reinterpret_cast<const uint8_t*>("run"), nullptr, runBody },
    { reinterpret_cast<const uint8_t*>("twice"), nullptr, answerOne },
    { reinterpret_cast<const uint8_t*>("twice"), nullptr, answerTwo },
};

std::string g_ctxType;

void contextInitializer(
    void*, const uint8_t* type, VREContext ctx, uint32_t* count, const VRENamedFunction** functions)
{
    g_ctxType = reinterpret_cast<const char*>(type);
    g_ctx = ctx;
    *count = 3;
    *functions = kFunctions;
}

void contextFinalizer(VREContext)
{
    ++g_finalized;
}

void testInitializer(void** data, VREContextInitializer* init, VREContextFinalizer* fin)
{
    *data = nullptr;
    *init = contextInitializer;
    *fin = contextFinalizer;
}

int g_hiddenRuns = 0;
void hiddenInitializer(void** data, VREContextInitializer* init, VREContextFinalizer* fin)
{
    ++g_hiddenRuns;
    testInitializer(data, init, fin);
}

// Two names alike in their first 120 bytes: the first entry answers both.
const std::string kLongA = std::string(120, 'n') + "A";
const std::string kLongB = std::string(120, 'n') + "B";
int g_longRuns = 0;
void longInitializer(void** data, VREContextInitializer* init, VREContextFinalizer* fin)
{
    ++g_longRuns;
    testInitializer(data, init, fin);
}
void otherInitializer(void**, VREContextInitializer*, VREContextFinalizer*)
{
}

const VREStaticSymbol kSymbols[] = {
    { "TestInit", reinterpret_cast<void (*)()>(testInitializer) },
    { "test.hidden_HiddenInit", reinterpret_cast<void (*)()>(hiddenInitializer) },
    { kLongA.c_str(), reinterpret_cast<void (*)()>(longInitializer) },
    { kLongB.c_str(), reinterpret_cast<void (*)()>(otherInitializer) },
    { nullptr, nullptr },
};

bool g_hide = false;

class ExtensionContextTest : public BitmapDataFixture {
protected:
    ExtensionContextTest()
        : frame(core(), toplevel->codeContext())
    {
        extensions::releaseExtensionTable();
        extensions::setStaticExtensionSymbols(kSymbols);
        extensions::setHideExtensionSymbolsSource([] { return g_hide; });
        extensions::forgetHideExtensionSymbols();
        g_hide = false;
        g_body = nullptr;
        g_finalized = 0;
        extensions::registerExtension("test.ext", "/bundle/test.ext", false, "lib", "TestInit", "");
    }
    ~ExtensionContextTest() override
    {
        extensions::releaseExtensionTable();
        extensions::setStaticExtensionSymbols(nullptr);
        extensions::setHideExtensionSymbolsSource(nullptr);
        extensions::forgetHideExtensionSymbols();
        g_body = nullptr;
    }
    ExtensionContextClass* contexts()
    {
        return static_cast<ExtensionContextClass*>(platformClass(platformlib::classes::ExtensionContext));
    }
    Atom staticCall(uint32_t dispatchId, std::initializer_list<Atom> args)
    {
        std::vector<Atom> argv { contexts()->toAtom() };
        argv.insert(argv.end(), args);
        return toplevel->invokeMethod(contexts()->vtable(), dispatchId, int32_t(args.size()), argv.data());
    }
    ExtensionContextObject* create(const char* id, const char* type = "")
    {
        const Atom made = staticCall(platformlib::ExtensionContextDispatch::class_createExtensionContext,
            { str(id)->toAtom(), type ? str(type)->toAtom() : kNullObjectAtom });
        return atomIsNull(made) ? nullptr : hold(atomPointer<ExtensionContextObject>(made));
    }
    // context.call(name, args...) as script calls it.
    Atom call(ExtensionContextObject* context, const char* name, std::initializer_list<Atom> args = {})
    {
        std::vector<Atom> argv { context->toAtom(), str(name)->toAtom() };
        argv.insert(argv.end(), args);
        return toplevel->invokeMethod(context->vtable(), platformlib::ExtensionContextDispatch::call,
            int32_t(argv.size() - 1), argv.data());
    }
    // Runs body as the native function "run" of context.
    Atom run(ExtensionContextObject* context, std::function<VREObject(uint32_t, VREObject*)> body,
        std::initializer_list<Atom> args = {})
    {
        g_body = std::move(body);
        std::vector<Atom> argv { context->toAtom(), str("run")->toAtom() };
        argv.insert(argv.end(), args);
        return toplevel->invokeMethod(context->vtable(), platformlib::ExtensionContextDispatch::call,
            int32_t(argv.size() - 1), argv.data());
    }
    Atom number(double value) { return core()->doubleToAtom(value); }
    CodeContextFrameGuard frame;
};

// --- Packages -----------------------------------------------------------------------------------

TEST_F(ExtensionContextTest, RegistrationKeepsTheFirstPackageOfAnId)
{
    EXPECT_EQ(extensions::registerExtension("test.ext", "/other", true, "", "", ""), nullptr);
    ASSERT_NE(extensions::findExtension("test.ext"), nullptr);
    EXPECT_EQ(extensions::findExtension("test.ext")->directory(), "/bundle/test.ext");
    EXPECT_EQ(extensions::findExtension("test.missing"), nullptr);
}

TEST_F(ExtensionContextTest, EntryPointNamesResolveInTheSymbolTable)
{
    // An empty initializer name: contexts have no functions.
    extensions::registerExtension("test.empty", "/e", false, "", "", "");
    ExtensionContextObject* empty = create("test.empty");
    ASSERT_NE(empty, nullptr);
    std::string message;
    EXPECT_EQ(raised([&] { call(empty, "run"); }, &message), 3500);
    EXPECT_NE(message.find("run"), std::string::npos) << message;

    // With the switch set, a name is looked up after the id and "_".
    extensions::registerExtension("test.hidden", "/h", false, "", "HiddenInit", "");
    g_hide = true;
    extensions::forgetHideExtensionSymbols();
    ASSERT_NE(create("test.hidden"), nullptr);
    EXPECT_EQ(g_hiddenRuns, 1);
    EXPECT_EQ(extensions::findExtension("test.ext")->resolveInitializer(), nullptr)
        << "TestInit is not test.ext_TestInit";
    g_hide = false;
    extensions::forgetHideExtensionSymbols();

    // Names alike in their first 120 bytes find the first entry.
    EXPECT_EQ(extensions::findStaticExtensionSymbol(kLongB), reinterpret_cast<void (*)()>(longInitializer));
}

// A package is registered when its library movie can be read: found below
// the directory's URL text for an application-deployed one, which reports
// that text as its directory; a package without one is not registered.
TEST_F(ExtensionContextTest, PackagesWithAndWithoutALibraryMovie)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-ext-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/app/META-INF/ZNE/iPhone-ARM");
    std::ofstream(dir + "/app/META-INF/ZNE/iPhone-ARM/library.qmv", std::ios::binary)
        << std::string("VMQ\x10", 4);
    std::filesystem::create_directories(dir + "/bare/META-INF/ZNE/iPhone-ARM");
    const extensions::ExtensionPackage deployed { "test.app", dir + "/nowhere", "file://" + dir + "/app/",
        "iPhone-ARM", true, "", "TestInit", std::nullopt };
    const extensions::ExtensionPackage bare { "test.bare", dir + "/bare", "file://" + dir + "/bare/",
        "iPhone-ARM", false, "", "TestInit", std::nullopt };
    extensions::NativeExtension* registered = extensions::loadExtension(player(), deployed);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->directory(), "file://" + dir + "/app/");
    EXPECT_EQ(extensions::loadExtension(player(), bare), nullptr);
    EXPECT_EQ(extensions::findExtension("test.bare"), nullptr);
    std::filesystem::remove_all(dir);
}

// --- Contexts -----------------------------------------------------------------------------------

// A worker's player neither makes contexts nor reads their directories, and
// what it refused leaves the root player's contexts as they were.
TEST_F(ExtensionContextTest, OutsideTheRootPlayerContextsAndDirectoriesRaise3731)
{
    CorePlayer mainPlayer(core()->gc());
    player()->setPrimordialPlayer(&mainPlayer);
    std::string message;
    EXPECT_EQ(raised([&] { create("test.ext"); }, &message), 3731);
    EXPECT_NE(message.find("This feature is not available within this context."), std::string::npos)
        << message;
    EXPECT_EQ(raised([&] {
        staticCall(platformlib::ExtensionContextDispatch::class_getExtensionDirectory_,
            { str("test.ext")->toAtom() });
    }),
        3731);
    player()->setPrimordialPlayer(nullptr);
    ExtensionContextObject* context = create("test.ext");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(call(context, "twice"), intToAtom(1));
}

TEST_F(ExtensionContextTest, UnknownIdsAndFunctions)
{
    EXPECT_EQ(create("test.missing"), nullptr);
    std::string message;
    EXPECT_EQ(raised([&] {
        staticCall(platformlib::ExtensionContextDispatch::class_getExtensionDirectory_,
            { str("test.missing")->toAtom() });
    }),
        1508);
    const Atom directory = staticCall(
        platformlib::ExtensionContextDispatch::class_getExtensionDirectory_, { str("test.ext")->toAtom() });
    EXPECT_EQ(textOf(atomPointer<String>(directory)), "/bundle/test.ext");
    ExtensionContextObject* context = create("test.ext", nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(g_ctxType, "") << "a null context type is the empty text";
    EXPECT_EQ(raised([&] { call(context, "absent"); }, &message), 3500);
    EXPECT_NE(message.find("absent"), std::string::npos) << message;
    // The initializer's first entry of a name wins.
    EXPECT_EQ(call(context, "twice"), intToAtom(1));
}

TEST_F(ExtensionContextTest, CallsDisposalAndResults)
{
    ExtensionContextObject* context = create("test.ext", "main");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(g_ctxType, "main");
    EXPECT_EQ(run(context, [](uint32_t, VREObject*) { return nullptr; }), kNullObjectAtom);
    EXPECT_EQ(g_lastArgc, 0u);
    EXPECT_EQ(g_lastArgv, nullptr);

    // A handle of a finished call is no result; an integer always is.
    run(context,
        [](uint32_t, VREObject* argv) {
            g_kept = argv[0];
            return nullptr;
        },
        { str("kept text")->toAtom() });
    EXPECT_EQ(raised([&] { run(context, [](uint32_t, VREObject*) { return g_kept; }); }), 3502);
    EXPECT_EQ(
        run(context, [](uint32_t, VREObject* argv) { return argv[0]; }, { intToAtom(7) }), intToAtom(7));

    context->dispose();
    context->dispose();
    EXPECT_EQ(g_finalized, 1);
    EXPECT_EQ(raised([&] { run(context, [](uint32_t, VREObject*) { return nullptr; }); }), 3501);
}

TEST_F(ExtensionContextTest, LocksLeftBehind)
{
    ExtensionContextObject* context = create("test.ext");
    ASSERT_NE(context, nullptr);
    ClassClosure* byteArrays = toplevel->builtinClass(builtinlib::classes::ByteArray);
    Atom argv[1] = { byteArrays->toAtom() };
    ScriptObject* bytes = hold(atomPointer<ScriptObject>(byteArrays->construct(0, argv)));
    VREResult code = 0;
    // Locking an empty ByteArray holds the lock, with no bytes.
    VREByteArray record { 5, reinterpret_cast<uint8_t*>(1) };
    EXPECT_EQ(raised([&] {
        run(context,
            [&](uint32_t, VREObject* args) {
                code = vreLockByteArray(args[0], &record);
                return nullptr;
            },
            { bytes->toAtom() });
    }),
        3503);
    EXPECT_EQ(code, VRE_OK);
    EXPECT_EQ(record.length, 0u);
    EXPECT_EQ(record.bytes, nullptr);
    // Still locked: the object functions answer 8, and every call ends in 3503.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(raised([&] {
            run(context,
                [&](uint32_t, VREObject* args) {
                    uint32_t length = 0;
                    code = vreGetArrayLength(args[0], &length);
                    return nullptr;
                },
                { toplevel->builtinClass(builtinlib::classes::Array)->toAtom() });
        }),
            3503);
        EXPECT_EQ(code, VRE_ILLEGAL_STATE);
    }
    EXPECT_EQ(run(context,
                  [&](uint32_t, VREObject* args) {
                      code = vreLockByteArray(args[0], &record);
                      vreUnlockByteArray(args[0]);
                      return nullptr;
                  },
                  { bytes->toAtom() }),
        kNullObjectAtom);
    EXPECT_EQ(code, VRE_ILLEGAL_STATE) << "a second lock";
    EXPECT_EQ(run(context, [](uint32_t, VREObject*) { return nullptr; }), kNullObjectAtom);
}

// A bitmap never stays locked past the native call: it is unlocked, and the
// call raises 3503; a second lock in the call answers 8.
TEST_F(ExtensionContextTest, ABitmapLeftLockedIsUnlockedAndRaises)
{
    ExtensionContextObject* context = create("test.ext");
    ASSERT_NE(context, nullptr);
    ScriptObject* bitmap = hold(this->bitmap(3, 2, false, 0xFF102030u));
    VREResult first = 99, second = 99;
    VREBitmapData record {};
    record.reserved = 77;
    EXPECT_EQ(raised([&] {
        run(context,
            [&](uint32_t, VREObject* args) {
                first = vreLockBitmapData(args[0], &record);
                VREBitmapData again {};
                second = vreLockBitmapData(args[0], &again);
                return nullptr;
            },
            { bitmap->toAtom() });
    }),
        3503);
    EXPECT_EQ(first, VRE_OK);
    EXPECT_EQ(second, VRE_ILLEGAL_STATE);
    EXPECT_EQ(record.width, 3u);
    EXPECT_EQ(record.height, 2u);
    EXPECT_EQ(record.hasAlpha, 0u);
    EXPECT_EQ(record.isPremultiplied, 1u);
    EXPECT_GE(record.lineStride32, 3u);
    EXPECT_EQ(record.reserved, 77u) << "left as the caller set it";
    ASSERT_NE(record.bits, nullptr);
    EXPECT_EQ(record.bits[0] & 0xFFFFFFu, 0x102030u);
    // Unlocked by the return: a new call locks and unlocks it cleanly.
    VREResult unlock = 99;
    EXPECT_EQ(run(context,
                  [&](uint32_t, VREObject* args) {
                      first = vreLockBitmapData(args[0], &record);
                      unlock = vreUnlockBitmapData(args[0]);
                      return nullptr;
                  },
                  { bitmap->toAtom() }),
        kNullObjectAtom);
    EXPECT_EQ(first, VRE_OK);
    EXPECT_EQ(unlock, VRE_OK);
}

// While the player is going, disposal marks the context disposed without
// running its finalizer.
TEST_F(ExtensionContextTest, NoFinalizerWhileThePlayerIsGoing)
{
    ExtensionContextObject* context = create("test.ext");
    ASSERT_NE(context, nullptr);
    player()->setAbortFlag(true);
    context->dispose();
    player()->setAbortFlag(false);
    EXPECT_EQ(g_finalized, 0);
    EXPECT_TRUE(context->_disposed());
}

// --- Values -------------------------------------------------------------------------------------

TEST_F(ExtensionContextTest, NumbersAndTexts)
{
    ExtensionContextObject* context = create("test.ext");
    ASSERT_NE(context, nullptr);
    struct Case {
        const char* what;
        Atom value;
        int kind; // 0 int32, 1 uint32, 2 bool
        VREResult code;
        int64_t out;
    };
    const Case cases[] = {
        { "3.0 as int32", number(3.0), 0, VRE_OK, 3 },
        { "3.5 as int32", number(3.5), 0, VRE_TYPE_MISMATCH, 0 },
        { "2^31 as int32", number(2147483648.0), 0, VRE_TYPE_MISMATCH, 0 },
        { "-2^31 as int32", number(-2147483648.0), 0, VRE_OK, -2147483648LL },
        { "-1 as uint32", intToAtom(-1), 1, VRE_TYPE_MISMATCH, 0 },
        { "2^32-1 as uint32", number(4294967295.0), 1, VRE_OK, 4294967295LL },
        { "a string as int32", str("3")->toAtom(), 0, VRE_TYPE_MISMATCH, 0 },
        { "1 as bool", intToAtom(1), 2, VRE_TYPE_MISMATCH, 0 },
        { "true as bool", kTrueAtom, 2, VRE_OK, 1 },
    };
    for (const Case& c : cases) {
        VREResult code = 99;
        int64_t out = 0;
        run(context,
            [&](uint32_t, VREObject* argv) {
                if (c.kind == 0) {
                    int32_t v = 0;
                    code = vreObjectToInt32(argv[0], &v);
                    out = v;
                } else if (c.kind == 1) {
                    uint32_t v = 0;
                    code = vreObjectToUint32(argv[0], &v);
                    out = v;
                } else {
                    uint32_t v = 0;
                    code = vreObjectToBool(argv[0], &v);
                    out = v;
                }
                return nullptr;
            },
            { c.value });
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
    }

    VREResult made = 99, read = 99, nullRead = 99;
    uint32_t length = 7;
    const uint8_t* bytes = nullptr;
    const Atom empty = run(context,
        [&](uint32_t, VREObject* argv) {
            VREObject text = nullptr;
            made = vreNewUTF8(0, reinterpret_cast<const uint8_t*>("ignored"), &text);
            read = vreObjectToUTF8(text, &length, &bytes);
            EXPECT_EQ(bytes[0], 0);
            nullRead = vreObjectToUTF8(argv[0], &length, &bytes);
            return text;
        },
        { kNullObjectAtom });
    EXPECT_EQ(made, VRE_OK);
    EXPECT_EQ(read, VRE_OK);
    EXPECT_EQ(nullRead, VRE_TYPE_MISMATCH);
    EXPECT_EQ(textOf(atomPointer<String>(empty)), "");
    const Atom cut = run(context, [&](uint32_t, VREObject*) {
        VREObject text = nullptr;
        vreNewUTF8(40, reinterpret_cast<const uint8_t*>("ab\0cd"), &text);
        return text;
    });
    EXPECT_EQ(textOf(atomPointer<String>(cut)), "ab");

    // Outside a native call there is no current context.
    int32_t v = 0;
    EXPECT_EQ(vreObjectToInt32(nullptr, &v), VRE_WRONG_THREAD);
    VREObject out = nullptr;
    EXPECT_EQ(vreNewBool(1, &out), VRE_WRONG_THREAD);
}

TEST_F(ExtensionContextTest, ObjectsPropertiesAndArrays)
{
    ExtensionContextObject* context = create("test.ext");
    ASSERT_NE(context, nullptr);
    VREResult code = 99;
    Atom thrown = 0;
    // An undefined class: 4, with ReferenceError 2131.
    run(context, [&](uint32_t, VREObject*) {
        VREObject made = nullptr, exception = nullptr;
        code = vreNewObject(reinterpret_cast<const uint8_t*>("no.such.Thing"), 0, nullptr, &made, &exception);
        thrown = Atom(reinterpret_cast<uintptr_t>(exception));
        retainAtom(thrown);
        return nullptr;
    });
    EXPECT_EQ(code, VRE_SCRIPT_ERROR);
    ASSERT_TRUE(atomIsObject(thrown));
    EXPECT_EQ(core()->atomToInt32(toplevel->getPublicProperty(thrown, str("errorID"))), 2131);
    releaseAtom(thrown);

    // A missing property: 1 on a sealed object, 0 and undefined on a
    // dynamic one; a read-only one cannot be set.
    ClassClosure* objects = toplevel->builtinClass(builtinlib::classes::Object);
    Atom argv[1] = { objects->toAtom() };
    const Atom dynamicObject = objects->construct(0, argv);
    hold(atomPointer<ScriptObject>(dynamicObject));
    ScriptObject* sealed = make(80); // a Point, sealed
    struct PropertyCase {
        const char* what;
        Atom object;
        const char* name;
        bool set;
        VREResult code;
    };
    const PropertyCase properties[] = {
        { "missing on a sealed object", sealed->toAtom(), "nothing", false, VRE_NO_SUCH_NAME },
        { "missing on a dynamic object", dynamicObject, "nothing", false, VRE_OK },
        { "a read-only property", str("text")->toAtom(), "length", true, VRE_READ_ONLY },
        { "a string's length", str("text")->toAtom(), "length", false, VRE_OK },
    };
    for (const PropertyCase& c : properties) {
        Atom value = 0;
        run(context,
            [&](uint32_t, VREObject* args) {
                VREObject out = nullptr;
                code = c.set
                    ? vreSetProperty(args[0], reinterpret_cast<const uint8_t*>(c.name), args[0], nullptr)
                    : vreGetProperty(args[0], reinterpret_cast<const uint8_t*>(c.name), &out, nullptr);
                value = Atom(reinterpret_cast<uintptr_t>(out));
                return nullptr;
            },
            { c.object });
        EXPECT_EQ(code, c.code) << c.what;
        if (c.code == VRE_OK && std::string(c.name) == "nothing") {
            EXPECT_EQ(value, kUndefinedAtom) << c.what;
        }
    }

    // Arrays answer undefined past their end; vectors raise, answered 5.
    auto* arrays = static_cast<ArrayClass*>(toplevel->builtinClass(builtinlib::classes::Array));
    ArrayObject* array = hold(arrays->newArray(0));
    array->setUintProperty(0, intToAtom(4));
    ClassClosure* vectors = static_cast<PlayerToplevel*>(toplevel)->getClassByName(str("Vector.<int>"));
    Atom vectorCtor[3] = { vectors->toAtom(), intToAtom(1), kTrueAtom };
    ScriptObject* fixed = hold(atomPointer<ScriptObject>(vectors->construct(2, vectorCtor)));
    VREResult past = 99, vectorPast = 99, fixedLength = 99, notArray = 99;
    Atom pastValue = 0;
    run(context,
        [&](uint32_t, VREObject* args) {
            VREObject out = nullptr;
            past = vreGetArrayElement(args[0], 1, &out);
            pastValue = Atom(reinterpret_cast<uintptr_t>(out));
            vectorPast = vreGetArrayElement(args[1], 1, &out);
            fixedLength = vreSetArrayLength(args[1], 5);
            VREByteArray record {};
            notArray = vreLockByteArray(args[0], &record);
            return nullptr;
        },
        { array->toAtom(), fixed->toAtom() });
    EXPECT_EQ(past, VRE_OK);
    EXPECT_EQ(pastValue, kUndefinedAtom);
    EXPECT_EQ(vectorPast, VRE_INVALID_ARGUMENT);
    EXPECT_EQ(fixedLength, VRE_READ_ONLY);
    EXPECT_EQ(notArray, VRE_TYPE_MISMATCH) << "an Array is no ByteArray, and holds no lock after";
}

// --- Status events ------------------------------------------------------------------------------

TEST_F(ExtensionContextTest, StatusEventsFromAnotherThread)
{
    ExtensionContextObject* context = create("test.ext");
    ASSERT_NE(context, nullptr);
    std::string heard;
    TestListener* listener = hold(this->listener([&](EventObject* e) {
        heard += textOf(core()->atomToString(toplevel->getPublicProperty(e->toAtom(), str("code")))) + "/"
            + textOf(core()->atomToString(toplevel->getPublicProperty(e->toAtom(), str("level")))) + ";";
    }));
    callByDispatchId(toplevel, context, platformlib::EventDispatcherDispatch::addEventListener,
        str("status")->toAtom(), listener->toAtom());
    const VREContext ctx = context->nativeContext();
    VREResult sent = 99, noLevel = 99;
    std::thread worker([&] {
        sent = vreDispatchStatusEvent(
            ctx, reinterpret_cast<const uint8_t*>("done"), reinterpret_cast<const uint8_t*>("info"));
        noLevel = vreDispatchStatusEvent(ctx, reinterpret_cast<const uint8_t*>("done"), nullptr);
    });
    worker.join();
    EXPECT_EQ(sent, VRE_OK);
    EXPECT_EQ(noLevel, VRE_INVALID_ARGUMENT);
    EXPECT_EQ(heard, "") << "delivered on the player thread, at its message pass";
    player()->processMessageQueue(100);
    EXPECT_EQ(heard, "done/info;");

    context->dispose();
    VREResult afterDispose = 99;
    std::thread late([&] {
        afterDispose = vreDispatchStatusEvent(
            ctx, reinterpret_cast<const uint8_t*>("late"), reinterpret_cast<const uint8_t*>("info"));
    });
    late.join();
    EXPECT_EQ(afterDispose, VRE_INVALID_ARGUMENT);
    player()->processMessageQueue(100);
    EXPECT_EQ(heard, "done/info;");
}

} // namespace
} // namespace tvmplus::player_vm_test
