// Method information and environments: printable names, signatures and
// argument counts, the arguments object, shared method environments,
// scope checks and class and function creation.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"
#include "runtime/vm/exec/DebuggerMethodInfo.h"
#include "runtime/vm/exec/MethodSelectionRule.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/tests/EnvFixture.h"

namespace tvmplus {
namespace {

// Apart from the debugger information test, each test calls load() first, because method(),
// classTraits() and instanceTraits() look things up in the loaded pool. Console text and the
// manager's records pile up over a test, so a flag that changes output or names has to be set
// before the step it should affect.
class MethodEnvTest : public EnvFixture { };

// Runs f and unpacks the BuiltinErrorThrown it raises into class, id and arguments. If f returns
// normally, a non-fatal failure is recorded and an empty record comes back, so the caller's own
// checks still run. Exceptions of other types pass through.
error_test::RaisedArguments raisedBy(const std::function<void()>& f)
{
    try {
        f();
    } catch (const BuiltinErrorThrown& e) {
        return error_test::argumentsOf(e);
    }
    ADD_FAILURE() << "nothing raised";
    return {};
}

TEST_F(MethodEnvTest, PrintableNames)
{
    load();
    // The separator tells what kind of method it is: "/" for a method of instances, "$/" for one
    // of the class object, "$init" and "$cinit" for the two initialisers. A function outside a
    // class prints its bare name.
    const struct {
        uint32_t method;
        const char* name;
    } cases[] = {
        { kMethodGetX, "test.pkg::Base/get x" },
        { kMethodRun, "test.pkg::Base/run" },
        { kMethodDerivedRun, "test.pkg::Derived/run" },
        { kMethodBaseInit, "test.pkg::Base$init" },
        { kMethodBaseCinit, "test.pkg::Base$cinit" },
        { kMethodMake, "test.pkg::Base$/make" },
        { kMethodPair, "pair" },
        { kMethodAnonymous, "<anonymous>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(method(c.method)->getMethodName()), c.name) << c.method;
    EXPECT_TRUE(method(kMethodBaseCinit)->isInitialiserOf(classTraits(kClassBase)));
    // Being declared by a type is not enough: run belongs to Base's instance traits but is not
    // their init().
    EXPECT_FALSE(method(kMethodRun)->isInitialiserOf(instanceTraits(kClassBase)));
}

TEST_F(MethodEnvTest, MethodsOfAPoolWithoutNamesAreNumbered)
{
    // Set before load(), so that the pool is loaded without names. The printed number is then the
    // method's index in the pool.
    core()->config().recordMethodNames = false;
    load();
    EXPECT_EQ(textOf(method(kMethodTyped)->getMethodName()), "MethodInfo-14");
    EXPECT_EQ(textOf(method(kMethodRun)->getMethodName()), "MethodInfo-5");
}

TEST_F(MethodEnvTest, ArgumentCountMismatchNamesRequiredAndActualCounts)
{
    load();
    MethodEnv* env = MethodEnv::create(gc(), method(kMethodTyped), nullptr);
    EXPECT_FALSE(method(kMethodTyped)->getSignature()->acceptsExtraArguments());
    // argcError is given the actual count, 5. The required count, 2, comes from the method's
    // signature, and both reach the error as text after the method's name.
    const error_test::RaisedArguments e = raisedBy([&] { env->argcError(5); });
    EXPECT_EQ(e.errorClass, ScriptErrorClass::ArgumentError);
    EXPECT_EQ(e.errorId, 1063);
    EXPECT_EQ(e.arg1, "typed");
    EXPECT_EQ(e.arg2, "2");
    EXPECT_EQ(e.arg3, "5");
    EXPECT_TRUE(method(kMethodTyped)->isResolved());
}

TEST_F(MethodEnvTest, UntypedFunctionTakesAnyNumberOfArguments)
{
    load();
    makeScript();
    MethodInfo* pair = method(kMethodPair);
    pair->makeFunction(nullptr,
        ScopeTraitsChain::create(
            gc(), instanceTraits(kClassFunction), scriptTypes, nullptr, 0, nullptr, nullptr));
    // Both parameters become optional with undefined as default, and extra
    // arguments are ignored; a signature rebuilt later agrees.
    for (ResolvedSignature* s : { pair->getSignature(), ResolvedSignature::build(pair, nullptr, false) }) {
        EXPECT_EQ(s->paramCount(), 2);
        EXPECT_EQ(s->optionalCount(), 2);
        // Required is the parameter count less the optional count, 2 - 2 = 0, so a call with no
        // arguments is accepted too.
        EXPECT_EQ(s->requiredParamCount(), 0);
        EXPECT_EQ(s->defaultValue(0), kUndefinedAtom);
        EXPECT_EQ(s->defaultValue(1), kUndefinedAtom);
        EXPECT_TRUE(s->acceptsExtraArguments());
    }
    // The function now belongs to Function's instance traits, the type its scope chain was created
    // with.
    EXPECT_EQ(pair->declaringTraits(), instanceTraits(kClassFunction));

    // A class's method can never become a function.
    const error_test::RaisedArguments e
        = raisedBy([&] { method(kMethodRun)->makeFunction(nullptr, scriptTypes); });
    EXPECT_EQ(e.errorClass, ScriptErrorClass::VerifyError);
    EXPECT_EQ(e.errorId, 1107);
}

TEST_F(MethodEnvTest, SubclassSharesBaseEnvironmentsInSlotsItDoesNotOverride)
{
    load();
    // Turned on before any table is resolved, because the empty slot warning checked at the end is
    // printed during resolution.
    core()->config().verbose |= kVerboseTraits;
    // Resolved from the root down: each table takes its base's finished table, from which it
    // borrows the environments it does not override.
    VTable* objectVTable = resolvedVTable(instanceTraits(kClassObject), nullptr);
    VTable* baseVTable = resolvedVTable(instanceTraits(kClassBase), objectVTable);
    VTable* derivedVTable = resolvedVTable(instanceTraits(kClassDerived), baseVTable);

    TraitsBindings* baseBindings = instanceTraits(kClassBase)->getTraitsBindings();
    TraitsBindings* derivedBindings = instanceTraits(kClassDerived)->getTraitsBindings();
    ASSERT_EQ(derivedVTable->methodCount(), derivedBindings->methodCount());
    ASSERT_GE(derivedVTable->methodCount(), 3u);
    uint32_t overridden = 0;
    for (uint32_t i = 0; i < derivedVTable->methodCount(); ++i) {
        MethodEnv* env = derivedVTable->methodEnv(i);
        if (!derivedBindings->method(i)) {
            // The setter slot of the getter-only x stays empty.
            EXPECT_EQ(env, nullptr) << i;
            continue;
        }
        ASSERT_NE(env, nullptr) << i;
        EXPECT_EQ(env->method(), derivedBindings->method(i));
        // The bound is tested first, so a slot past the end of the base's table is not looked up
        // there. Slots holding the same method in both types must hold the very same environment
        // object, not an equal copy.
        if (i < baseBindings->methodCount() && baseBindings->method(i) == derivedBindings->method(i)) {
            EXPECT_EQ(env, baseVTable->methodEnv(i)) << "slot " << i << " is not shared";
        } else {
            ++overridden;
            EXPECT_NE(env, baseVTable->methodEnv(i));
            EXPECT_EQ(env->method(), method(kMethodDerivedRun));
            EXPECT_EQ(env->vtable(), derivedVTable);
        }
    }
    // Only run is overridden, so exactly one slot may have an environment of its own.
    EXPECT_EQ(overridden, 1u);
    ASSERT_NE(derivedVTable->init(), nullptr);
    // The initialiser's environment sits outside the numbered slots, so the loop above does not
    // cover it.
    EXPECT_EQ(derivedVTable->init()->method(), instanceTraits(kClassDerived)->init());

    // Environments register by method index, the first one kept; memory
    // counts only what the subclass does not share.
    EXPECT_EQ(poolEnv->methodEnv(kMethodRun)->method(), method(kMethodRun));
    // Registration goes by method, not by slot: Base's run and Derived's run share a slot number
    // yet have separate entries here.
    EXPECT_EQ(poolEnv->methodEnv(kMethodDerivedRun)->method(), method(kMethodDerivedRun));
    // The per-slot term covers the whole table, so a shared slot still costs its 8-byte entry;
    // four slots would add 32 bytes. The other terms do not depend on the slot count.
    EXPECT_EQ(
        derivedVTable->bytesUsed(), VTable::kFixedSize + 8u * derivedVTable->methodCount() + 16u * 2 + 112);
    // One notice for each table resolved: Object, Base and Derived.
    EXPECT_EQ(manager.resolved.size(), 3u);
    EXPECT_NE(console.text.find("WARNING: empty disp_id 1 on "), std::string::npos) << console.text;
}

TEST_F(MethodEnvTest, EnvironmentOfAnotherTypesScopeIsRefused)
{
    load();
    VTable* baseVTable = resolvedVTable(instanceTraits(kClassBase), nullptr);
    // This scope was made for Base's instances, while the method created with it below is declared
    // by Derived.
    ScopeChain* baseScope = baseVTable->methodEnv(0)->scope();
    const error_test::RaisedArguments e
        = raisedBy([&] { MethodEnv::create(gc(), method(kMethodDerivedRun), baseScope); });
    EXPECT_EQ(e.errorClass, ScriptErrorClass::VerifyError);
    EXPECT_EQ(e.errorId, 1107);
    // A search limited to position 0 is a prefix test: the message has to open the console text,
    // and what follows the method's name is left open.
    EXPECT_EQ(console.text.rfind("ERROR test.pkg::Derived/run ", 0), 0u) << console.text;
}

// Builds classes at run time through the script's environment, as a running script would. Object
// is made by hand in SetUp so that Base has a class to extend; Derived in turn needs the class
// object that newclass returned for Base.
class ClassCreationTest : public EnvFixture {
protected:
    void SetUp() override
    {
        load();
        // The script comes before the class scopes, because the chains below are stacked on
        // scriptTypes and newclass later runs on scriptEnv with scriptScope.
        makeScript();
        objectVTable = resolvedVTable(instanceTraits(kClassObject), nullptr);
        objectClass = makeBuiltinClass(kBuiltinObject, objectVTable);
        // Scope types as the verifier records them: the class over the
        // script's scope, the instances over the class.
        for (uint32_t c : { kClassBase, kClassDerived }) {
            Traits* ct = classTraits(c);
            Traits* ti = ct->instanceTraits();
            const ScopeTraitsChain* classTypes
                = ScopeTraitsChain::create(gc(), ct, scriptTypes, nullptr, 0, nullptr, ct);
            ct->setDeclaringScope(classTypes);
            // Stacked on classTypes, so the class's chain has to exist first. At run time this
            // gives instance methods two scopes, the global object and the class.
            ti->setDeclaringScope(ScopeTraitsChain::create(gc(), ti, classTypes, nullptr, 0, ct, ti));
        }
    }

    // A null base stands for a missing base class, which newclass refuses with a TypeError.
    ScriptObject* newclass(uint32_t c, FixtureObject* base)
    {
        return scriptEnv->newclass(classTraits(c), scriptOf(base), scriptScope, nullptr);
    }

    // Object's instance table and class object: the first is the base of Base's instance table,
    // the second is what Base is created from.
    VTable* objectVTable = nullptr;
    FixtureObject* objectClass = nullptr;
};

TEST_F(ClassCreationTest, ClassObjectIsLinkedAndInitialised)
{
    FixtureObject* base = fixtureOf(newclass(kClassBase, objectClass));
    ASSERT_NE(base, nullptr);
    VTable* cvtable = base->vtable;
    // A class has two tables: its own, for the class object and its initialiser, and the ivtable
    // that its instances use.
    ASSERT_NE(cvtable->ivtable(), nullptr);
    EXPECT_EQ(cvtable->ivtable()->traits(), instanceTraits(kClassBase));
    EXPECT_EQ(cvtable->ivtable()->base(), objectVTable);
    EXPECT_EQ(base->prototype->hidden.at("constructor"), atomOf(base));
    EXPECT_EQ(base->prototype->delegate, objectClass->prototype);

    // Instance methods see the global object, then their class.
    ScopeChain* instanceScope = cvtable->ivtable()->init()->scope();
    ASSERT_EQ(instanceScope->getSize(), 2u);
    EXPECT_EQ(instanceScope->getScope(0), atomOf(global));
    EXPECT_EQ(instanceScope->getScope(1), atomOf(base));
    // The class initialiser sees one scope fewer than instance methods, since the class itself is
    // not on its chain.
    EXPECT_EQ(cvtable->init()->scope()->getSize(), 1u);

    // The class initialiser ran once, on the class object.
    ASSERT_EQ(manager.calls.size(), 1u);
    EXPECT_EQ(manager.calls[0].env, cvtable->init());
    // The receiver is passed apart from the count, so a call without arguments has argc 0.
    EXPECT_EQ(manager.calls[0].argc, 0);
    EXPECT_EQ(manager.calls[0].receiver, atomOf(base));

    // A subclass made at run time shares the base's environments too.
    FixtureObject* derived = fixtureOf(newclass(kClassDerived, base));
    ASSERT_NE(derived, nullptr);
    VTable* derivedInstances = derived->vtable->ivtable();
    EXPECT_EQ(derivedInstances->base(), cvtable->ivtable());
    uint32_t shared = 0;
    // The null test matters: the empty setter slot of x is null in both tables and would compare
    // equal, making the count 3 instead of 2.
    for (uint32_t i = 0; i < derivedInstances->methodCount(); ++i)
        shared += derivedInstances->methodEnv(i)
            && derivedInstances->methodEnv(i) == cvtable->ivtable()->methodEnv(i);
    EXPECT_EQ(shared, 2u); // get x and stop; run is Derived's own
}

TEST_F(ClassCreationTest, WrongOrMissingBaseClassIsRefused)
{
    const struct {
        uint32_t classIndex;
        bool withBase;
        ScriptErrorClass errorClass;
        int32_t errorId;
    } cases[] = {
        { kClassDerived, true, ScriptErrorClass::VerifyError, 1108 }, // Object given, Base declared
        { kClassDerived, false, ScriptErrorClass::TypeError, 1009 },
        { kClassBase, false, ScriptErrorClass::TypeError, 1009 },
    };
    // Derived with Object as its base fails on the type of the base, a VerifyError. With no base
    // at all the error is a TypeError, whichever class is being made.
    for (const auto& c : cases) {
        const error_test::RaisedArguments e
            = raisedBy([&] { newclass(c.classIndex, c.withBase ? objectClass : nullptr); });
        EXPECT_EQ(e.errorClass, c.errorClass) << c.classIndex;
        EXPECT_EQ(e.errorId, c.errorId) << c.classIndex;
    }
    // Each refusal comes before the class initialiser is invoked, so no script code has run for a
    // class that was not made.
    EXPECT_TRUE(manager.calls.empty());
}

TEST_F(ClassCreationTest, ArgumentsCalleeIsBoundMethodOrFunctionObject)
{
    // A class's method: a closure of its environment on the receiver.
    FixtureObject* base = fixtureOf(newclass(kClassBase, objectClass));
    ASSERT_NE(base, nullptr);
    VTable* instances = base->vtable->ivtable();
    MethodEnv* run = nullptr;
    // Found by method rather than by a fixed slot number; empty slots are null and have to be
    // skipped before the method is read.
    for (uint32_t i = 0; i < instances->methodCount(); ++i)
        if (instances->methodEnv(i) && instances->methodEnv(i)->method() == method(kMethodRun))
            run = instances->methodEnv(i);
    ASSERT_NE(run, nullptr);
    FixtureObject* receiver = creators.make(instances);
    Atom argv[] = { atomOf(receiver), intToAtom(1), intToAtom(2) };
    // The count leaves out the receiver in argv[0], so 2 takes argv[1] and argv[2].
    FixtureObject* arguments = fixtureOf(run->createArguments(argv, 2));
    EXPECT_EQ(arguments->values, (std::vector<Atom> { intToAtom(1), intToAtom(2) }));
    FixtureObject* callee = atomPointer<FixtureObject>(arguments->hidden.at("callee"));
    EXPECT_EQ(callee->env, run);
    EXPECT_EQ(callee->receiver, atomOf(receiver));

    // A function: its own function object.
    VTable* functionInstances = resolvedVTable(instanceTraits(kClassFunction), objectVTable);
    // The Function class has to exist before newfunction, since a new function delegates to its
    // prototype.
    FixtureObject* functionClass = makeBuiltinClass(kBuiltinFunction, functionInstances);
    MethodInfo* pair = method(kMethodPair);
    pair->makeFunction(nullptr,
        ScopeTraitsChain::create(
            gc(), instanceTraits(kClassFunction), scriptTypes, nullptr, 0, nullptr, nullptr));
    FixtureObject* function = fixtureOf(scriptEnv->newfunction(pair, nullptr));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->delegate, functionClass->prototype);
    EXPECT_EQ(function->prototype->hidden.at("constructor"), atomOf(function));
    // The environment points back to its function object, which is what lets the arguments object
    // below name the function itself as callee instead of making a bound closure.
    EXPECT_EQ(function->env->functionObject(), scriptOf(function));
    EXPECT_EQ(function->env->scope()->getScope(0), atomOf(global));
    EXPECT_EQ(poolEnv->methodEnv(kMethodPair), function->env);
    EXPECT_EQ(functionInstances->ivtable(), objectVTable);

    Atom fargv[] = { atomOf(global), intToAtom(7) };
    // This entry point returns an atom rather than an object, so the pointer is taken out of it
    // first.
    FixtureObject* fargs = atomPointer<FixtureObject>(aotNewArguments(function->env, fargv, 1));
    EXPECT_EQ(fargs->values, (std::vector<Atom> { intToAtom(7) }));
    EXPECT_EQ(fargs->hidden.at("callee"), atomOf(function));
    // Extra arguments beyond the two parameters form the rest array.
    Atom rargv[] = { atomOf(global), intToAtom(1), intToAtom(2), intToAtom(3), intToAtom(4) };
    // Of the four arguments the first two fill the parameters, leaving 3 and 4 for the rest array.
    EXPECT_EQ(fixtureOf(function->env->createRest(rargv, 4))->values,
        (std::vector<Atom> { intToAtom(3), intToAtom(4) }));
    // The count decides, not the length of the array: with argc 2 nothing is left over, although
    // rargv holds more values.
    EXPECT_TRUE(fixtureOf(function->env->createRest(rargv, 2))->values.empty());
}

} // namespace
} // namespace tvmplus

namespace tvmplus {
namespace {

TEST_F(MethodEnvTest, SelectionRulesParseDescribeAndMatch)
{
    load();
    // Rules count in ids that start at the pool's base, so the texts are built from it; the
    // expected matches are plain indexes within the pool.
    const uint32_t base = pool->methodIdBase();
    const std::string n5 = std::to_string(base + 5);
    const std::string n7 = std::to_string(base + 7);
    // A number that ends the text opens a range upwards, but followed by the separator it selects
    // that one method; a leading "-" runs up to and including the number. A bare name must match
    // in full, while text after "%" is an expression that may match anywhere in the name, so
    // "%get" finds "Base/get x".
    const struct {
        std::string text;
        std::string description;
        std::string rest; // where the cursor stops
        std::vector<uint32_t> matching; // among methods 4..7
    } cases[] = {
        { n5, "methods processed in the range " + n5 + "-", "", { 5, 6, 7 } },
        { n5 + ",x", "methods processed in the range " + n5 + "-" + n5, ",x", { 5 } },
        { n5 + "-" + n7 + ",", "methods processed in the range " + n5 + "-" + n7, ",", { 5, 6, 7 } },
        { "-" + n5, "methods processed in the range -" + n5, "", { 4, 5 } },
        { "test.pkg::Base/run,y", "methods with a name that exactly matches 'test.pkg::Base/run'", ",y",
            { 5 } },
        { "%Base/(run|stop)%,z", "methods with names matching 'Base/(run|stop)'", "%,z", { 5, 6 } },
        { "%get", "methods with names matching 'get'", "", { 4 } },
        { "%(%", "", "%", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* cursor = c.text.c_str();
        // parse moves the cursor as it reads and stops before the separator, or at the closing "%"
        // of an expression, so the caller has to step over that character itself.
        std::unique_ptr<MethodSelectionRule> rule = MethodSelectionRule::parse(core(), cursor, ',');
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(std::string(cursor), c.rest);
        // An empty description marks the broken expression. It still yields a rule, one that looks
        // for an exact name made of the error text and so matches no method. Only the start is
        // compared, because the rest is the expression library's own message.
        if (!c.description.empty())
            EXPECT_EQ(rule->describe(), c.description);
        else
            EXPECT_EQ(
                rule->describe().rfind(
                    "methods with a name that exactly matches '*** REGULAR EXPRESSION PARSE ERROR *** : ", 0),
                0u);
        std::vector<uint32_t> matching;
        for (uint32_t m = kMethodGetX; m <= kMethodMake; ++m)
            if (rule->matches(method(m)))
                matching.push_back(m);
        EXPECT_EQ(matching, c.matching);
    }
    // Above 4294967295, the largest 32-bit value, so the parse fails with null instead of yielding
    // a rule for a wrapped number.
    const char* tooLarge = "99999999999";
    EXPECT_EQ(MethodSelectionRule::parse(core(), tooLarge, ','), nullptr);
}

} // namespace
} // namespace tvmplus

namespace tvmplus {
namespace {

TEST_F(MethodEnvTest, DebuggerInformationWidensLinesAndNamesRegistersOnce)
{
    // Made with four registers, so 0 to 3 are valid and 4 is the first index out of range.
    DebuggerMethodInfo* info = DebuggerMethodInfo::create(core(), 4, 0);
    String* undefinedName = core()->constant(ConstantString::undefined);
    EXPECT_EQ(info->firstLine(), -1);
    for (int32_t line : { 12, 9, 15, 10 })
        info->seeLine(line);
    EXPECT_EQ(info->firstLine(), 9);
    EXPECT_EQ(info->lastLine(), 15);

    String* a = core()->internStringLatin1("a");
    info->setRegisterName(1, a);
    info->setRegisterName(1, core()->internStringLatin1("b")); // the first name stays
    info->setRegisterName(9, a); // out of range: ignored
    EXPECT_EQ(info->registerName(1), a);
    EXPECT_EQ(info->registerName(2), undefinedName);
    EXPECT_EQ(info->registerName(-1), undefinedName);
    EXPECT_EQ(info->registerName(4), undefinedName);
    info->setRegisterName(3, a);
    // Local 1 with one parameter is register 1 + 1 + 1 = 3, which was named just above. Local 5
    // would be register 7, past the last one, and falls back to "undefined".
    EXPECT_EQ(info->localName(1, 1), a); // receiver, one parameter, then locals
    EXPECT_EQ(info->localName(5, 1), undefinedName);
}

} // namespace
} // namespace tvmplus

namespace tvmplus {
namespace {

TEST_F(MethodEnvTest, SecondBindingToATraitsIsRefused)
{
    load();
    // Set after load(), so nothing that loading might print under this flag can come before the
    // warning, which is expected at the very start of the text.
    core()->config().verbose |= kVerboseParse;
    MethodInfo* run = method(kMethodRun);
    // Loading has already bound run to Base's instance traits. A second binding is refused even to
    // that same type, with a false result and a warning rather than a script error, and the first
    // binding stays.
    for (uint32_t c : { kClassBase, kClassDerived })
        EXPECT_FALSE(run->makeMethodOf(instanceTraits(c))) << c;
    EXPECT_EQ(run->declaringTraits(), instanceTraits(kClassBase));
    EXPECT_EQ(console.text.rfind("WARNING: method test.pkg::Base/run was already bound to ", 0), 0u)
        << console.text;
}

} // namespace
} // namespace tvmplus
