// player/core/tests/LegacyGlobalObjectTest.cpp: the set-up of the legacy
// global object, its native classes, the classes registered for symbols and
// the arguments object of legacy calls.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptFunction.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/security/SecurityContextTable.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/legacy/PlayerClassRegistry.h"
#include "player/core/platform/PlayerCapabilities.h"
#include "runtime/gc/tests/SpanNames.h"
#include "tools/debug/PlayerDebugger.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class LegacyGlobalObjectTest : public LegacyPlayerFixture {
protected:
    // The first call in a test triggers the set-up, and later calls answer the same object.
    // Anything that should observe the set-up has to be in place before it.
    LegacyScriptObject* global() { return player()->getGlobalObject(true); }
    TessicStack& stack() { return player()->stack(CorePlayer::kArgumentStack); }
    // Answers null both for a missing member and for one that isn't an object, so a test should
    // check the result before following it.
    LegacyScriptObject* member(LegacyScriptObject* o, const char* memberName)
    {
        const ScriptAtom value = get(o, memberName);
        return value.isObject() ? value.objectValue() : nullptr;
    }
    // Calls function with arguments (the first on top of the stack) and
    // answers what it left.
    ScriptAtom call(LegacyScriptObject* function, std::vector<ScriptAtom> arguments, bool construct = false,
        LegacyScriptObject* receiver = nullptr)
    {
        // Pushing in reverse puts the first argument on top: for { a, b } b goes first and a last.
        // The count passed to the call has to match the number of pushes, or the call would take
        // values that belong to someone else.
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack().push(*it);
        player()->callFunctionAndRun(
            receiver, nullptr, ScriptAtom::undefined(), int32_t(arguments.size()), construct, function, 0, 0);
        // The call leaves one value even when the function sets no result, so this pop is needed
        // each time to keep the stack level.
        return stack().pop();
    }
    LegacyScriptObject* prototypeOf(LegacyScriptObject* classObject)
    {
        return member(classObject, "prototype");
    }

    // A symbol character exported as exportName, placed below level 0.
    SObject* placeSymbol(const char* exportName, int32_t kind = CharacterDefinition::kSprite)
    {
        SObject* node = addClip(level0(), nullptr, kind);
        // The node exposes its character as const, hence the cast. The name has to be set before
        // constructPlacedObject runs, because that looks up the registered class by it.
        const_cast<CharacterDefinition*>(node->character())->exportName = exportName;
        return node;
    }

    // Constructors of the tests count their calls and record their this.
    static void countingConstructor(LegacyNativeCall& call)
    {
        ++s_constructions;
        s_lastThis = call.thisValue;
        s_lastWasConstructor = call.constructor != 0;
    }
    // Static, so the count carries over from one test to the next. A test that counts
    // constructions sets it to 0 first.
    static int s_constructions;
    static ScriptAtom s_lastThis;
    static bool s_lastWasConstructor;
};

int LegacyGlobalObjectTest::s_constructions = 0;
ScriptAtom LegacyGlobalObjectTest::s_lastThis;
bool LegacyGlobalObjectTest::s_lastWasConstructor = false;

TEST_F(LegacyGlobalObjectTest, TheSetUpLeavesEveryBuiltInHiddenAndNamed)
{
    LegacyScriptObject* g = global();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(player()->getGlobalObject(true), g);
    // The global object doesn't list itself: its own name is not among its members.
    EXPECT_EQ(g->findMember(name("_global")), nullptr);
    EXPECT_TRUE(g->flags() & LegacyScriptObject::kMembersSealed);
    std::vector<std::string> names;
    LegacyScriptObject::Iterator members;
    LegacyScriptObject::beginIteration(members, g, false);
    // The iteration reaches members marked as not enumerable, which is what allows the next check
    // to find that mark on each of them.
    while (LegacyMemberRecord* record = LegacyScriptObject::nextProperty(members)) {
        const std::string memberName(record->getName().stringValue()->utf8());
        names.push_back(memberName);
        EXPECT_TRUE(record->getAttributes() & kMemberDontEnum) << memberName;
        const ScriptAtom value = record->value.resolved();
        if (value.isObject()) {
            // An object value remembers the name under which the set-up stored it. Plain values
            // such as NaN have nowhere to keep one and are skipped.
            const ScriptAtom origin = value.objectValue()->auxiliary()->originName;
            EXPECT_EQ(origin, name(memberName.c_str())) << memberName;
        }
    }
    // Compared as an ordered list, so adding, dropping or moving a built-in in the set-up means
    // changing this list as well.
    EXPECT_EQ(names,
        (std::vector<std::string> { "TXnative", "TXconstructor", "Object", "Function", "NaN", "Infinity",
            "Date", "System", "NetConnection", "NetStream", "SharedObject", "XMLNode", "XML" }));
    EXPECT_TRUE(std::isnan(player()->valueToNumber(get(g, "NaN"), false)));
    EXPECT_TRUE(std::isinf(player()->valueToNumber(get(g, "Infinity"), false)));
    EXPECT_NE(member(member(g, "System"), "capabilities"), nullptr);
    // The set-up ran in its own movie at the global level.
    ASSERT_NE(player()->findLevelMovie(ScriptPlayer::kGlobalLevel), nullptr);
}

// The set-up is one telemetry span valued by the running content's URL, and
// a debugger session hears of the new global object.
TEST_F(LegacyGlobalObjectTest, TheSetUpIsASpanOfItsContentAndIsAnnouncedToTheDebugger)
{
    VHgc::TextSpans session;
    static int kContent = 0;
    SecurityContext* content = SecurityContext::create(gc(), &kContent, 10);
    content->setUrl("http://parlour.test/shop.qmv");
    // The span takes its URL from the security context current during the set-up, so the context,
    // the telemetry and the debugger session are all arranged before global() is first called.
    player()->setCurrentSecurityContext(content);
    gc()->setTelemetry(&session);
    player()->debugger().setSessionActive(true);
    ASSERT_NE(global(), nullptr);
    player()->debugger().setSessionActive(false);
    // The session is a local variable, so the collector has to let go of it before the test ends
    // and the pointer dangles.
    gc()->setTelemetry(nullptr);
    player()->setCurrentSecurityContext(nullptr);

    EXPECT_EQ(session.spans, std::vector<std::string> { ".qmv.globalobject http://parlour.test/shop.qmv" });
    // Among the reports of the set-up's objects and members, one announces
    // the global object.
    std::vector<PlayerDebugger::SentMessage> sent;
    // The set-up reports many objects and members, so the messages are narrowed to one type before
    // they are counted.
    for (const PlayerDebugger::SentMessage& message : player()->debugger().sentMessages())
        if (message.type == uint32_t(PlayerDebugger::kMessageReachable))
            sent.push_back(message);
    ASSERT_EQ(sent.size(), 1u);
    // Four bytes come first, then the seven characters of the name and a closing zero, twelve
    // bytes in all.
    EXPECT_EQ(sent[0].payload,
        (std::vector<uint8_t> { 0xFE, 0xFF, 0xFF, 0xFF, '_', 'g', 'l', 'o', 'b', 'a', 'l', 0 }));
}

TEST_F(LegacyGlobalObjectTest, CapabilitiesAreQueriedOnceAndTheQueryIsGone)
{
    LegacyScriptObject* system = member(global(), "System");
    ASSERT_NE(system, nullptr);
    LegacyScriptObject* capabilities = member(system, "capabilities");
    ASSERT_NE(capabilities, nullptr);
    // Query is needed during the set-up alone. It is removed afterwards, so scripts find the
    // values but not the function that filled them in.
    EXPECT_EQ(capabilities->findMember(name("Query")), nullptr);
    // The query's values replaced the defaults, the server string included.
    ASSERT_NE(player()->capabilities().serverString(), nullptr);
    EXPECT_EQ(text(get(capabilities, "serverString")), player()->capabilities().serverString()->c_str());
    EXPECT_NE(text(get(capabilities, "manufacturer")), "");
    // The default is 800, so any other number shows that the query has written over it.
    EXPECT_NE(player()->valueToNumber(get(capabilities, "screenResolutionX"), false), 800);
    EXPECT_NE(system->findMember(name("privateBytes")), nullptr);
    // Class 11 is in the factory's table.
    EXPECT_TRUE(call(member(global(), "TXnative"), { number(11), number(1) }).isObject());
}

TEST_F(LegacyGlobalObjectTest, ObjectAndFunctionChainsEndAtObjectsPrototype)
{
    LegacyScriptObject* objectClass = member(global(), "Object");
    LegacyScriptObject* functionClass = member(global(), "Function");
    ASSERT_TRUE(objectClass && functionClass);
    LegacyScriptObject* objectPrototype = prototypeOf(objectClass);
    LegacyScriptObject* functionPrototype = prototypeOf(functionClass);
    // Object's prototype is the end of the chain, so a member lookup that follows prototypes stops
    // here.
    EXPECT_EQ(objectPrototype->getProtoObject(), nullptr);
    EXPECT_EQ(functionPrototype->getProtoObject(), objectPrototype);
    EXPECT_EQ(member(functionPrototype, "constructor"), functionClass);
    EXPECT_EQ(member(objectPrototype, "constructor"), objectClass);
    for (LegacyScriptObject* classObject : { objectClass, functionClass }) {
        // Both classes are functions, so each has Function's prototype as its parent and Function
        // as its constructor. For Function itself that makes it its own constructor.
        EXPECT_EQ(classObject->getProtoObject(), functionPrototype);
        EXPECT_EQ(member(classObject, "constructor"), functionClass);
        EXPECT_TRUE(classObject->findMember(name("__proto__"))->getAttributes() & kMemberHiddenBelow6);
    }
    // Object() without a value makes an object; with an object answers it.
    const ScriptAtom made = call(objectClass, {});
    ASSERT_TRUE(made.isObject());
    LegacyScriptObject* given = newObject();
    // An object passed in comes back as the same object, not as a copy.
    EXPECT_EQ(call(objectClass, { object(given) }), object(given));
    const ScriptAtom constructed = call(objectClass, {}, true);
    ASSERT_TRUE(constructed.isObject());
    EXPECT_EQ(constructed.objectValue()->getProtoObject(), objectPrototype);
}

TEST_F(LegacyGlobalObjectTest, NewNetConnectionIsAnUnconnectedConnection)
{
    LegacyScriptObject* netConnection = member(global(), "NetConnection");
    ASSERT_NE(netConnection, nullptr);
    const ScriptAtom made = call(netConnection, {}, true);
    ASSERT_TRUE(made.isObject());
    LegacyScriptObject* connection = made.objectValue();
    EXPECT_EQ(connection->kind(), kKindNetConnection);
    EXPECT_EQ(get(connection, "isConnected"), ScriptAtom::boolean(false));
    EXPECT_EQ(connection->findMember(name("isConnected"))->getAttributes() & 7u, 7u);
    EXPECT_EQ(text(get(connection, "contentType")), "application/x-vcs");
    LegacyScriptObject* prototype = prototypeOf(netConnection);
    EXPECT_EQ(connection->getProtoObject(), prototype);
    EXPECT_EQ(text(get(prototype, "proxyType")), "none");
    for (const char* method : { "connect", "close", "call", "farNonce" }) {
        // The methods live on the prototype and are shared by all connections, so the connection
        // has to be passed as the receiver.
        LegacyScriptObject* function = member(prototype, method);
        ASSERT_NE(function, nullptr) << method;
        EXPECT_TRUE(function->isFunction());
        // Without a connection record every method answers undefined.
        EXPECT_EQ(call(function, {}, false, connection), ScriptAtom::undefined()) << method;
    }
    // A Date is an object of kind 8.
    const ScriptAtom date = call(member(global(), "Date"), {}, true);
    ASSERT_TRUE(date.isObject());
    EXPECT_EQ(date.objectValue()->kind(), kKindDate);
}

TEST_F(LegacyGlobalObjectTest, TheFactoryMakesFunctionsOfTheTablesClassesOnly)
{
    LegacyScriptObject* factory = member(global(), "TXnative");
    LegacyScriptObject* constructorFactory = member(global(), "TXconstructor");
    const ScriptAtom method = call(factory, { number(2100), number(3.9) });
    ASSERT_TRUE(method.isObject());
    // The function number is cut to an integer, 3.9 to 3, and kept in the function's native data,
    // where a class's shared dispatcher can tell its functions apart.
    EXPECT_EQ(uintptr_t(method.objectValue()->nativeData()), 3u);
    // What sets the two factories apart is the prototype: TXnative makes a bare function, while
    // TXconstructor adds a prototype whose constructor member points back to the function.
    EXPECT_EQ(method.objectValue()->findMember(name("prototype")), nullptr);
    const ScriptAtom constructor = call(constructorFactory, { number(101), number(9) });
    ASSERT_TRUE(constructor.isObject());
    LegacyScriptObject* prototype = prototypeOf(constructor.objectValue());
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(member(prototype, "constructor"), constructor.objectValue());
    // A class without a dispatcher, NaN, a wrong argument count.
    EXPECT_EQ(call(factory, { number(424242), number(0) }), ScriptAtom::undefined());
    EXPECT_EQ(call(factory, { number(std::nan("")), number(0) }), ScriptAtom::undefined());
    EXPECT_EQ(call(factory, { number(2100) }), ScriptAtom::undefined());
}

TEST_F(LegacyGlobalObjectTest, ARegisteredClassConstructsEachPlacedClipOfItsSymbol)
{
    LegacyScriptObject* constructor = nullptr;
    LegacyScriptObject* prototype = nullptr;
    player()->newNativeClass(countingConstructor, 0, &constructor, &prototype);
    LegacyScriptObject* movieClip = nullptr;
    LegacyScriptObject* movieClipPrototype = nullptr;
    // MovieClip is given the counting constructor too, so that a call to it would show up in the
    // count. That gives the unchanged count after unregistering its meaning.
    player()->newNativeClass(countingConstructor, 0, &movieClip, &movieClipPrototype);
    global()->setMemberByName("MovieClip", object(movieClip), 0);

    // Through Object.registerClass's native.
    const ScriptAtom registerClass = call(member(global(), "TXnative"), { number(101), number(8) });
    ASSERT_TRUE(registerClass.isObject());
    EXPECT_EQ(call(registerClass.objectValue(), { string("Cone"), object(constructor) }, false,
                  member(global(), "Object")),
        ScriptAtom::boolean(true));
    EXPECT_EQ(player()->findRegisteredClass("Cone"), constructor);
    // The registration is recorded on both sides: the registry finds the class by name, and the
    // class carries the name. Unregistering clears both.
    ASSERT_NE(constructor->auxiliary()->registeredName, nullptr);
    EXPECT_STREQ(constructor->auxiliary()->registeredName, "Cone");

    s_constructions = 0;
    // Two rounds show that a registration isn't used up by the first clip and that every clip gets
    // its own constructor call.
    for (int i = 0; i < 2; ++i) {
        SObject* node = placeSymbol("Cone");
        player()->constructPlacedObject(node);
        EXPECT_EQ(s_constructions, i + 1);
        EXPECT_TRUE(s_lastWasConstructor);
        EXPECT_EQ(s_lastThis, object(clip(node)));
        // The clip's prototype is the one of the registered class, not MovieClip's, so the class
        // decides which methods the clip has.
        EXPECT_EQ(clip(node)->getProtoObject(), prototype);
    }
    // The constructor calls must leave nothing behind on the argument stack, or later calls would
    // pick up stale values.
    EXPECT_EQ(stack().depth(), 0u);

    // Null unregisters: plain MovieClip again, without a constructor call.
    EXPECT_TRUE(player()->classRegistries().registerClass("Cone", nullptr));
    EXPECT_EQ(constructor->auxiliary()->registeredName, nullptr);
    SObject* plain = placeSymbol("Cone");
    player()->constructPlacedObject(plain);
    // The count stays at 2: falling back to MovieClip sets the prototype but doesn't run its
    // constructor.
    EXPECT_EQ(s_constructions, 2);
    EXPECT_EQ(clip(plain)->getProtoObject(), movieClipPrototype);
    // A function is the only class there is.
    EXPECT_EQ(
        call(registerClass.objectValue(), { string("Cone"), number(3) }, false, member(global(), "Object")),
        ScriptAtom::boolean(false));
}

// Each security domain registers its own classes: a name one domain
// registers is unknown to another, which may register it for a class of its
// own; dropping a registration drops only the domain's.
TEST_F(LegacyGlobalObjectTest, EachSecurityDomainHasItsOwnRegisteredClasses)
{
    LegacyScriptObject* cone = nullptr;
    LegacyScriptObject* cup = nullptr;
    LegacyScriptObject* prototype = nullptr;
    player()->newNativeClass(countingConstructor, 0, &cone, &prototype);
    player()->newNativeClass(countingConstructor, 0, &cup, &prototype);
    SecurityContextTable& table = player()->securityTable();
    // The two contexts come from different hosts, which places them in separate security domains.
    SecurityContext* a
        = table.getContextForMovie(UrlResolution("http://a.example/m.qmv"), 8, false, 1, nullptr);
    SecurityContext* b
        = table.getContextForMovie(UrlResolution("http://b.example/m.qmv"), 8, false, 1, nullptr);
    ASSERT_TRUE(a && b);
    {
        // The scope makes the context current until the closing brace. Without the braces, a's
        // context would still be in force when b's lookups begin.
        SecurityContextScope in(player(), a);
        // The lookup itself doesn't create a registry, so a domain that registers nothing has
        // none.
        EXPECT_EQ(player()->classRegistries().getClassRegistry(), nullptr)
            << "made at the first registration";
        EXPECT_TRUE(player()->classRegistries().registerClass("Scoop", cone));
        EXPECT_EQ(player()->findRegisteredClass("Scoop"), cone);
    }
    {
        SecurityContextScope in(player(), b);
        // The name registered by a is unknown here, although both contexts belong to the same
        // player.
        EXPECT_EQ(player()->findRegisteredClass("Scoop"), nullptr);
        EXPECT_TRUE(player()->classRegistries().registerClass("Scoop", cup));
        EXPECT_EQ(player()->findRegisteredClass("Scoop"), cup);
        EXPECT_TRUE(player()->classRegistries().registerClass("Scoop", nullptr));
        EXPECT_EQ(player()->findRegisteredClass("Scoop"), nullptr);
    }
    // Back in a, its class is still found: b's registration under the same name didn't replace it,
    // and b's removal didn't take it away.
    SecurityContextScope in(player(), a);
    EXPECT_EQ(player()->findRegisteredClass("Scoop"), cone);
}

TEST_F(LegacyGlobalObjectTest, PlacedBuiltInsRunTheirGlobalConstructorWhenOneIsDefined)
{
    SObject* field = placeSymbol("", CharacterDefinition::kEditText);
    s_constructions = 0;
    player()->constructPlacedObject(field);
    // Without a global TextField the placement succeeds quietly and no constructor runs.
    EXPECT_EQ(s_constructions, 0);
    LegacyScriptObject* textField = nullptr;
    LegacyScriptObject* prototype = nullptr;
    player()->newNativeClass(countingConstructor, 0, &textField, &prototype);
    global()->setMemberByName("TextField", object(textField), 0);
    // A new field is placed, since defining TextField afterwards is meant for fields constructed
    // from then on.
    SObject* second = placeSymbol("", CharacterDefinition::kEditText);
    player()->constructPlacedObject(second);
    EXPECT_EQ(s_constructions, 1);
    EXPECT_EQ(s_lastThis, object(clip(second)));
    EXPECT_EQ(clip(second)->getProtoObject(), prototype);

    // Placing content of version 6 and later constructs it the same way.
    SObject* placed = placeSymbol("", CharacterDefinition::kEditText);
    // The thread and the character are both given the root movie, so the version set below is the
    // one that applies to this node.
    placed->thread()->setMovie(player()->rootMovie());
    const_cast<CharacterDefinition*>(placed->character())->movie = player()->rootMovie();
    player()->rootMovie()->setTX3(false);
    player()->rootMovie()->setVersion(8);
    player()->initPlacedNode(placed);
    EXPECT_EQ(s_constructions, 2);
    EXPECT_EQ(clip(placed)->getProtoObject(), prototype);
    // The flag marks a node whose construction is under way and has to be cleared by the time
    // initPlacedNode returns.
    EXPECT_FALSE(placed->hasFlag(SObject::kConstructing));
}

TEST_F(LegacyGlobalObjectTest, ArgumentsNameTheirCalleeAndCaller)
{
    // An empty second-format record: no parameters, no registers.
    static const uint8_t kRecord[] = { 0, 0, 0, 0, 0, 0, 0 };
    LegacyScriptFunction* outer = LegacyScriptFunction::create(player(), nullptr, 0, 0, 7, nullptr);
    outer->setRecord(kRecord, int32_t(sizeof(kRecord)), 2);
    LegacyScriptFunction* inner = LegacyScriptFunction::create(player(), nullptr, 0, 0, 7, nullptr);
    inner->setRecord(kRecord, int32_t(sizeof(kRecord)), 2);
    // One value for the one argument announced in the call below; the activation's arguments
    // object reports it as length 1.
    stack().push(number(4));
    // Unlike callFunctionAndRun, this enters the function and leaves it pending. Its context stays
    // current, so its activation can be examined before any of its code runs.
    ASSERT_TRUE(player()->callFunction(nullptr, nullptr, outer, 1, false));
    LegacyScriptObject* outerArguments = member(player()->currentActionContext()->activation(), "arguments");
    ASSERT_NE(outerArguments, nullptr);
    EXPECT_EQ(member(outerArguments, "callee"), outer);
    // No script function was running when outer was called, so its caller is null rather than
    // missing.
    EXPECT_EQ(get(outerArguments, "caller"), ScriptAtom::null());
    EXPECT_EQ(outerArguments->getLength(), 1);
    // Called while outer is still the current context, which is what makes outer the caller of
    // inner. Running outer to its end first would leave inner without one.
    ASSERT_TRUE(player()->callFunction(nullptr, nullptr, inner, 0, false));
    LegacyScriptObject* innerArguments = member(player()->currentActionContext()->activation(), "arguments");
    EXPECT_EQ(member(innerArguments, "callee"), inner);
    EXPECT_EQ(member(innerArguments, "caller"), outer);
    // The pending calls are finished here, and the two pops take the one value that each of them
    // left.
    player()->doActions(1);
    stack().pop();
    stack().pop();
}

} // namespace
