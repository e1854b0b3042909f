// runtime/vm/exec/tests/demo/LibraryEntriesTest.cpp: entries of compiled
// code against the booted builtin library: methods of primitive receivers,
// the library's pool, late type tests, instanceof, the calls the player
// makes with timing jitter, and public names seen from outside any frame.
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/gc/platform/MonotonicClock.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/exec/AotMethodLookup.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/TimingJitterCalls.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::prototype_test {
namespace {

// Calls the entries that compiled code uses directly from C++, with the builtin classes as
// operands, and checks their results or the script errors they raise. Most tests first enter a
// frame for String's initialiser and pass that frame to each entry; the last one enters none, so
// the core's default API version decides which names are seen. Expected errors go through run,
// which turns a throw into an Outcome that can be compared.
class LibraryEntriesTest : public PrototypeFixture {
protected:
    // A method of the toplevel to run the entries in: String's initialiser.
    MethodEnv* stringInit() { return classOf(kClassString)->ivtable()->init(); }
    Atom classAtom(uint32_t classNumber) { return classOf(classNumber)->toAtom(); }
    // Gives back the body's value with errorId 0, or the number and message of the error it
    // raised.
    Outcome run(std::function<Atom()> body) { return outcomeOf(body); }
};

TEST_F(LibraryEntriesTest, MethodsOfPrimitiveReceiversComeFromTheirClassesVTables)
{
    // The guard must stay in scope as long as f is used, including by the lambdas further down
    // that capture it.
    MethodFrameGuard frame(stringInit());
    MethodFrame* f = frame.frame();
    VTable* string = classOf(kClassString)->ivtable();
    VTable* number = classOf(kClassNumber)->ivtable();
    VTable* ns = classOf(kClassNamespace)->ivtable();
    // Id 1 exists only in a table of at least two methods, so this is settled before the id is
    // used.
    ASSERT_GT(string->methodCount(), 1u);
    const uint32_t id = 1;
    EXPECT_EQ(aotStringMethodEnv(f, id, core()->emptyString()), string->methodEnv(id));
    EXPECT_EQ(aotNumberMethodEnv(f, id, 2.5), number->methodEnv(id));
    EXPECT_EQ(aotNamespaceMethodEnv(f, id), ns->methodEnv(id));
    // Here the atom's own type picks the class: the string goes to String's table and the int 3 to
    // Number's, the same table that 2.5 used above.
    EXPECT_EQ(aotPrimitiveMethodEnv(f, id, str("s")), string->methodEnv(id));
    EXPECT_EQ(aotPrimitiveMethodEnv(f, id, intToAtom(3)), number->methodEnv(id));
    // String's class closure serves as an ordinary object receiver. The method must come from the
    // closure's own vtable, not from the ivtable that string values use.
    ScriptObject* object = classOf(kClassString);
    EXPECT_EQ(aotPrimitiveMethodEnv(f, id, object->toAtom()), object->vtable()->methodEnv(id));

    // The looked-up method is dropped, because only the error matters; undefined is returned since
    // run needs an atom.
    const auto errorOf = [&](std::function<MethodEnv*()> lookup) {
        return run([&] {
            lookup();
            return kUndefinedAtom;
        }).errorId;
    };
    EXPECT_EQ(errorOf([&] { return aotPrimitiveMethodEnv(f, id, kNullObjectAtom); }), 1009);
    EXPECT_EQ(errorOf([&] { return aotPrimitiveMethodEnv(f, id, kUndefinedAtom); }), 1010);
    // Ids run from 0 to methodCount() - 1, so this is the first one out of range. The string is
    // null as well, yet the error expected is the one for the id.
    EXPECT_EQ(errorOf([&] { return aotStringMethodEnv(f, string->methodCount(), nullptr); }), 1107)
        << "an id the class does not have";
}

TEST_F(LibraryEntriesTest, TheLibrarysPoolIsFoundByItsDescriptor)
{
    PoolObject* pool = stringInit()->method()->pool();
    EXPECT_EQ(aotLibraryPool(pool, &builtinlib::descriptor), core()->builtinPool());
    // A descriptor that belongs to no loaded pool gives nullptr, not an error.
    CompiledBlockDescriptor notLoaded {};
    EXPECT_EQ(aotLibraryPool(pool, &notLoaded), nullptr);
}

TEST_F(LibraryEntriesTest, LateTypeTestsAndInstanceofNeedClassesOnTheRight)
{
    MethodFrameGuard frame(stringInit());
    MethodFrame* f = frame.frame();
    // Neither a class nor a function, so it is refused on the right of is and as; further down it
    // is the left operand of instanceof.
    const Atom plain = ObjectCreators::current()->newObject(toplevel())->toAtom();
    const Atom stringClass = classAtom(kClassString);
    // Null and undefined on the right have numbers of their own, 1009 and 1010, apart from the
    // 1041 for a value that is not a class. instanceof uses 1040, as it accepts functions too. A
    // null message leaves the text unchecked.
    const struct {
        const char* what;
        std::function<Atom()> run;
        int32_t errorId;
        const char* message;
    } errors[] = {
        { "is null", [&] { return booleanToAtom(aotIsTypeLate(f, str("s"), kNullObjectAtom)); }, 1009,
            nullptr },
        { "as undefined", [&] { return aotAsTypeLate(f, str("s"), kUndefinedAtom); }, 1010, nullptr },
        { "is an object", [&] { return booleanToAtom(aotIsTypeLate(f, str("s"), plain)); }, 1041,
            "The right-hand side of operator must be a class." },
        { "as an object", [&] { return aotAsTypeLate(f, str("s"), plain); }, 1041, nullptr },
        { "instanceof a number", [&] { return booleanToAtom(aotInstanceOf(f, str("s"), intToAtom(5))); },
            1040, "The right-hand side of instanceof must be a class or function." },
    };
    for (const auto& c : errors) {
        const Outcome out = run(c.run);
        EXPECT_EQ(out.errorId, c.errorId) << c.what;
        if (c.message) {
            EXPECT_NE(out.message.find(c.message), std::string::npos) << c.what << ": " << out.message;
        }
    }
    EXPECT_TRUE(aotIsTypeLate(f, str("s"), stringClass));
    EXPECT_FALSE(aotIsTypeLate(f, intToAtom(5), stringClass));
    // A matching value comes back unchanged. A mismatch, such as the int 5 as String, gives null
    // and raises nothing.
    EXPECT_EQ(aotAsTypeLate(f, str("s"), stringClass), str("s"));
    EXPECT_EQ(aotAsTypeLate(f, intToAtom(5), stringClass), kNullObjectAtom);
    EXPECT_TRUE(aotInstanceOf(f, plain, classAtom(builtinlib::classes::Object)));
    EXPECT_FALSE(aotInstanceOf(f, plain, stringClass));
}

TEST_F(LibraryEntriesTest, CallsWithTimingJitterSpinOnlyWithABudget)
{
    // Without a budget the wait must be exactly 0.
    EXPECT_EQ(waitTimingJitter(core()), 0u);
    core()->setTimerJitterMicros(200);
    // Multiplying first keeps the precision of a slow clock: 100000 ticks per second give 20 ticks
    // for 200 microseconds, while dividing first would give 0.
    const uint64_t budgetTicks = monotonicTicksPerSecond() * 200 / 1000000;
    // Repeated because the length of a wait may differ from call to call; each must stay strictly
    // below the budget.
    for (int i = 0; i < 20; ++i)
        EXPECT_LT(waitTimingJitter(core()), budgetTicks);

    // Slot 0 holds the receiver and is not counted, so the argument count passed is 1 for the
    // single argument "7". Calling the Number class converts it to 7.
    Atom argv[2] = { kNullObjectAtom, str("7") };
    const Outcome called
        = run([&] { return callWithTimingJitter(toplevel(), classAtom(kClassNumber), 1, argv); });
    EXPECT_EQ(called.errorId, 0);
    EXPECT_EQ(core()->atomToNumber(called.value), 7.0);
    const Outcome refused = run([&] { return callWithTimingJitter(toplevel(), intToAtom(5), 1, argv); });
    EXPECT_EQ(refused.errorId, 1006);
    EXPECT_NE(refused.message.find("value is not a function."), std::string::npos) << refused.message;
    core()->setTimerJitterMicros(0);
}

TEST_F(LibraryEntriesTest, OutsideAnyFrameGlobalsOfTheHostsApiVersionAreSeen)
{
    DomainEnv* domainEnv = stringInit()->poolEnv()->domainEnv();
    MethodEnv* script = DefinitionLookup::findScriptEnvByName(domainEnv, core()->internStringLatin1("JSON"));
    ASSERT_NE(script, nullptr);
    // The script has to be initialised before its global is read, as the lookups below expect to
    // find the class there.
    ScriptObject* global = ScriptEnvironment::ensureInitialized(script);
    ASSERT_NE(global, nullptr);
    String* json = core()->internStringLatin1("JSON");

    // JSON came with a later version than the first.
    core()->defaultApiVersion = 0;
    // Either outcome counts as hidden: an error, or a plain undefined.
    const Outcome hidden = run([&] { return toplevel()->getPublicProperty(global->toAtom(), json); });
    EXPECT_TRUE(hidden.errorId != 0 || hidden.value == kUndefinedAtom) << "found at version 0";
    core()->defaultApiVersion = 33;
    const Atom found = toplevel()->getPublicProperty(global->toAtom(), json);
    // A null object atom still counts as an object, so both tests are needed before the pointer is
    // followed.
    ASSERT_TRUE(atomIsObject(found) && !atomIsNull(found));
    // Compares string pointers, not characters, which relies on both names being interned. The
    // property holds the class, so the name is read from its instance traits.
    EXPECT_EQ(atomPointer<ScriptObject>(found)->traits()->instanceTraits()->name(), json);
}

} // namespace
} // namespace tvmplus::prototype_test
