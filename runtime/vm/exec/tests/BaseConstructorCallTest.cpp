// runtime/vm/exec/tests/BaseConstructorCallTest.cpp
//
// A call with the receiver apart from its arguments (callAtomsWithReceiver,
// the way callSuperConstructor calls a base class's constructor) answers as
// the generic call with one vector does, for every kind of entry: the same
// results, the arguments converted alike, the same count errors and
// exceptions, and the caller's frame and arguments left as they were.
#include <functional>

#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/exec/tests/CompiledCallFixture.h"

namespace tvmplus::invoke_test {
namespace {

// Records the arguments its interpreter is given, answers their count and
// raises when asked to, as a base constructor's body may.
class RecordingEngine final : public BytecodeEngine {
public:
    void verify(MethodInfo*, Toplevel*, PoolEnv*, VerifiedCodeWriter&) override { }
    Atom interpret(MethodEnv*, int32_t argc, Atom* argv) override
    {
        seen.assign(argv, argv + argc + 1);
        if (raises)
            raiseScriptError(toplevel, ScriptErrorClass::RangeError, 1125);
        return intToAtom(argc);
    }
    Toplevel* toplevel = nullptr;
    bool raises = false;
    std::vector<Atom> seen;
};

class BaseConstructorCallTest : public CompiledCallFixture {
protected:
    BaseConstructorCallTest()
    {
        engine.toplevel = toplevel;
        ExecutionPolicy::installBytecodeEngine(&engine);
    }
    ~BaseConstructorCallTest() override { ExecutionPolicy::installBytecodeEngine(nullptr); }

    // An atom as text that two calls can compare: a double by its value
    // (each call boxes its own), anything else by its bits.
    std::string key(Atom a) const
    {
        return atomIsDouble(a) ? "number " + std::to_string(atomDoubleValue(a)) : std::to_string(a);
    }
    std::string keys(const std::vector<Atom>& atoms) const
    {
        std::string out;
        for (Atom a : atoms)
            out += key(a) + ",";
        return out;
    }

    // One call's result or error and what its body saw, as text.
    std::string outcomeOf(const std::function<Atom()>& call)
    {
        gSeen = Seen();
        engine.seen.clear();
        Atom result = 0;
        const auto error = errorOf([&] { result = call(); });
        if (error.first)
            return "error " + std::to_string(error.first) + " " + error.second;
        return "result " + key(result) + " i " + std::to_string(gSeen.i) + " u " + std::to_string(gSeen.u)
            + " flag " + std::to_string(gSeen.flag) + " text " + gSeen.text + " object " + key(gSeen.object)
            + " untyped " + key(gSeen.untyped) + " receiver " + key(gSeen.receiver) + " vector "
            + keys(gSeen.vector) + " interpreted " + keys(engine.seen);
    }

    VTable* resolvedVTable(const char* name, VTable* base)
    {
        Traits* t = pool->namedTraitsByName(core()->internStringLatin1(name));
        t->resolveWithBases(toplevel);
        VTable* v = VTable::create(gc(), t, base, toplevel);
        const ScopeTraitsChain* chain = ScopeTraitsChain::create(gc(), t, nullptr, nullptr, 0, nullptr, t);
        v->resolve(ScopeChain::create(gc(), v, poolEnv, chain, nullptr, nullptr));
        return v;
    }

    RecordingEngine engine;
};

TEST_F(BaseConstructorCallTest, EveryEntryAnswersAsTheGenericCall)
{
    CodeContextFrameGuard caller(core(), nullptr);
    MethodFrame* const callers = core()->currentMethodFrame();
    const Atom receiver = intToAtom(77);
    const Atom notTheReceiver = str("slot 0 is not read");
    struct Case {
        Method method;
        std::vector<Atom> args; // after the receiver
        bool raises = false;
        const char* expected; // the start of the generic call's outcome
    };
    std::vector<Atom> many(698, intToAtom(1));
    many.insert(many.begin(), intToAtom(5));
    const Case cases[] = {
        // Compiled: nine Numbers (more than the registers), one a string.
        { kSum9,
            { intToAtom(1), intToAtom(2), intToAtom(3), intToAtom(4), intToAtom(5), intToAtom(6),
                intToAtom(7), intToAtom(8), str("9.5") },
            false, "result number 289.5" },
        { kMixed,
            { intToAtom(-5), number(4294967295.0), kTrueAtom, intToAtom(42), kUndefinedAtom, kUndefinedAtom,
                intToAtom(1), intToAtom(2), intToAtom(3) },
            false, "result" },
        // Counts: too few, defaults filled, all given, too many.
        { kDefaults, {}, false, "error 1063" },
        { kDefaults, { intToAtom(1) }, false, "result" },
        { kDefaults, { intToAtom(1), intToAtom(9) }, false, "result" },
        { kDefaults, { intToAtom(1), intToAtom(9), str("text"), kUndefinedAtom }, false, "result" },
        { kDefaults, { intToAtom(1), intToAtom(9), str("text"), kUndefinedAtom, intToAtom(0) }, false,
            "error 1063" },
        { kUntyped, {}, false, "result" },
        { kUntyped, { intToAtom(1), intToAtom(2), intToAtom(3), intToAtom(4), intToAtom(5) }, false,
            "result" },
        { kRest, { intToAtom(10), str("a"), kTrueAtom }, false, "result" },
        // More cells than the stack area holds.
        { kRest, many, false, "result" },
        { kArgs, { number(2.5), str("b") }, false, "result" },
        // Bytecode: coerced to int and Number, counts, a raising body.
        { kInterpreted, { str("7"), str("2.5") }, false, "result" },
        { kInterpreted, {}, false, "error 1063" },
        { kInterpreted, { intToAtom(1), intToAtom(2), intToAtom(3) }, false, "error 1063" },
        { kInterpreted, { intToAtom(1), intToAtom(2) }, true, "error 1125" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.method) + " with " + std::to_string(c.args.size()));
        engine.raises = c.raises;
        const auto argc = int32_t(c.args.size());
        std::vector<Atom> apart { notTheReceiver };
        apart.insert(apart.end(), c.args.begin(), c.args.end());
        const std::vector<Atom> given = apart;
        const auto withReceiver = [&] {
            return outcomeOf([&] {
                return callAtomsWithReceiver(envOf(c.method), receiver, argc, argc ? apart.data() : nullptr);
            });
        };
        // First through the method's first-call stub, then its own entry.
        const std::string first = withReceiver();
        std::vector<Atom> vector { receiver };
        vector.insert(vector.end(), c.args.begin(), c.args.end());
        const std::string generic
            = outcomeOf([&] { return callAtoms(envOf(c.method), argc, vector.data()); });
        EXPECT_EQ(generic.rfind(c.expected, 0), 0u) << generic;
        EXPECT_EQ(first, generic);
        EXPECT_EQ(withReceiver(), generic);
        EXPECT_EQ(apart, given) << "the caller's arguments are not changed";
        EXPECT_EQ(core()->currentMethodFrame(), callers);
    }
}

// Each level's constructor calls its base's through callSuperConstructor:
// Square's reaches Shape's, Shape's reaches Object's, Object's none.
TEST_F(BaseConstructorCallTest, EachLevelReachesItsBaseConstructor)
{
    VTable* object = resolvedVTable("Object", nullptr);
    VTable* shape = resolvedVTable("Shape", object);
    VTable* square = resolvedVTable("Square", shape);
    ScriptObject* self = ScriptObject::create(square, nullptr);
    std::vector<Atom> nine(10, intToAtom(4));
    struct Case {
        VTable* level;
        int32_t argc;
        bool raises;
        const char* expected; // the base constructor's outcome
    };
    const Case cases[] = {
        { square, 0, false, "result" },
        { square, 9, false,
            "error 1063 Error #1063: Argument count mismatch on test.pkg::Shape$init. Expected 0, got 9." },
        { square, 0, true, "error 1125" }, { shape, 0, false, "result" }, { shape, 0, true, "error 1125" },
        { object, 9, true, "result" }, // nothing to call
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.argc) + (c.raises ? " raising" : ""));
        engine.raises = c.raises;
        const std::string outcome = outcomeOf([&] {
            callSuperConstructor(c.level->init(), self->toAtom(), c.argc, nine.data());
            return kUndefinedAtom;
        });
        EXPECT_EQ(outcome.rfind(c.expected, 0), 0u) << outcome;
        if (c.level == object) {
            EXPECT_TRUE(engine.seen.empty());
            continue;
        }
        std::vector<Atom> vector = nine;
        vector[0] = self->toAtom();
        const std::string generic = outcomeOf([&] {
            callAtoms(c.level->base()->init(), c.argc, vector.data());
            return kUndefinedAtom;
        });
        EXPECT_EQ(outcome, generic);
        if (!c.argc) {
            EXPECT_EQ(engine.seen, std::vector<Atom> { self->toAtom() });
        }
    }
}

} // namespace
} // namespace tvmplus::invoke_test
