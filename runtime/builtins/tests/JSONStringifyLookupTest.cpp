// runtime/builtins/tests/JSONStringifyLookupTest.cpp: what JSON.stringify
// sees of toJSON, of members and of numbers while the writer keeps its
// answers for values without toJSON and reads plain objects' tables
// directly. Code run during the call (a toJSON, a replacer) may add or
// remove toJSON on prototypes and members on the object being written;
// every later value must see the change, as a fresh look-up would.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gen/builtin/Error.h"
#include "gen/builtin/JSON.h"
#include "gen/builtin/TypeError.h"
#include "runtime/builtins/tests/ArrayTestSupport.h"
#include "runtime/builtins/tests/ReflectionProgramFixture.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus::json_lookup_test {
namespace {

using array_test::ArrayFixture;
using prototype_test::Outcome;

class JSONStringifyLookupTest : public ArrayFixture {
protected:
    std::string written(Atom value, Atom replacer = kNullObjectAtom)
    {
        ClassClosure* json = builtinlib::JSON_class(toplevel());
        const Outcome out = callMethod(json->vtable(), builtinlib::JSONDispatch::class_stringify,
            json->toAtom(), { value, replacer, kNullObjectAtom });
        EXPECT_EQ(out.errorId, 0) << out.message << out.thrown;
        return atomIsNull(out.value) ? "<null>" : text(out.value);
    }
    ScriptObject* prototypeOf(uint32_t classNumber) { return cls(classNumber)->prototypePtr(); }
    // A function answering the String answer, after running effect.
    Atom answering(const char* answer, std::function<void()> effect = {})
    {
        return native([this, answer, effect](Atom, const std::vector<Atom>&) {
            if (effect)
                effect();
            return str(answer);
        })->toAtom();
    }
    ScriptObject* withMember(const char* name, Atom value)
    {
        ScriptObject* o = plainObject();
        o->setAtomProperty(str(name), value);
        return o;
    }
};

// A toJSON that code adds to, or removes from, a prototype in the middle
// of the call is seen (or no longer seen) by every later value of each
// kind, and a prototype's toJSON is found behind every level of the chain.
TEST_F(JSONStringifyLookupTest, PrototypeToJSONWrittenDuringTheCall)
{
    const Atom toJSON = str("toJSON");
    const struct {
        const char* name;
        uint32_t classNumber; // the prototype that gains a toJSON
        const char* expected;
    } cases[] = {
        { "Object.prototype: objects, arrays and primitives", builtinlib::classes::Object,
            R"([{"a":1},[1],"s",2,1.5,true,"add","P","P","P","P","P","P"])" },
        { "String.prototype: strings only", builtinlib::classes::String,
            R"([{"a":1},[1],"s",2,1.5,true,"add",{"b":2},[3],"P",4,2.5,false])" },
        { "Number.prototype: ints and doubles", builtinlib::classes::Number,
            R"([{"a":1},[1],"s",2,1.5,true,"add",{"b":"P"},["P"],"t","P","P",false])" },
        { "Boolean.prototype", builtinlib::classes::Boolean,
            R"([{"a":1},[1],"s",2,1.5,true,"add",{"b":2},[3],"t",4,2.5,"P"])" },
        { "Array.prototype: arrays only", builtinlib::classes::Array,
            R"([{"a":1},[1],"s",2,1.5,true,"add",{"b":2},"P","t",4,2.5,false])" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptObject* prototype = prototypeOf(c.classNumber);
        const Atom p = answering("P");
        ScriptObject* adder
            = withMember("toJSON", answering("add", [&] { prototype->setAtomProperty(toJSON, p); }));
        const Atom value = array({ withMember("a", intToAtom(1))->toAtom(), ints({ 1 })->toAtom(), str("s"),
                                     intToAtom(2), core()->doubleToAtom(1.5), kTrueAtom, adder->toAtom(),
                                     withMember("b", intToAtom(2))->toAtom(), ints({ 3 })->toAtom(), str("t"),
                                     intToAtom(4), core()->doubleToAtom(2.5), kFalseAtom })
                               ->toAtom();
        EXPECT_EQ(written(value), c.expected);
        prototype->deleteAtomProperty(toJSON);
        // Removed again: the next call writes every value as it is.
        EXPECT_EQ(written(array({ str("s"), intToAtom(2), ints({ 3 })->toAtom(), kTrueAtom })->toAtom()),
            R"(["s",2,[3],true])");
    }

    // Removed by code in the middle of the call: later values are written
    // as they are.
    ScriptObject* strings = prototypeOf(builtinlib::classes::String);
    strings->setAtomProperty(toJSON, answering("P"));
    ScriptObject* remover
        = withMember("toJSON", answering("gone", [&] { strings->deleteAtomProperty(toJSON); }));
    EXPECT_EQ(written(array({ str("s"), remover->toAtom(), str("s"), intToAtom(1) })->toAtom()),
        R"(["P","gone","s",1])");

    // A delegate of the objects' own: a chain two levels above the value,
    // changed by an earlier value's toJSON.
    ScriptObject* base = plainObject();
    ScriptObject* middle = plainObject();
    middle->setDelegate(base);
    auto child = [&](int n) {
        ScriptObject* o = withMember("n", intToAtom(n));
        o->setDelegate(middle);
        return o->toAtom();
    };
    ScriptObject* changer
        = withMember("toJSON", answering("c", [&] { base->setAtomProperty(toJSON, answering("B")); }));
    EXPECT_EQ(written(array({ child(1), changer->toAtom(), child(2) })->toAtom()), R"([{"n":1},"c","B"])");
}

// Error instances read their dynamic members as plain objects do: an own
// toJSON, one their prototype or Object.prototype gains during the call,
// and their own members (after the class's readable ones) are all seen,
// for Error and a subclass alike.
TEST_F(JSONStringifyLookupTest, ErrorInstancesSeeTheirToJSONAndMembers)
{
    const Atom toJSON = str("toJSON");
    auto error = [&](bool typeError) {
        Atom argv[3] = { kNullObjectAtom, str("m"), intToAtom(1) };
        return atomPointer<ScriptObject>(typeError ? builtinlib::TypeError_new(toplevel(), 2, argv)
                                                   : builtinlib::Error_new(toplevel(), 2, argv));
    };
    for (const bool typeError : { false, true }) {
        SCOPED_TRACE(typeError ? "TypeError" : "Error");
        // The class's readable members, written first.
        const std::string fixed = std::string(R"("message":"m","name":")")
            + (typeError ? "TypeError" : "Error") + R"(","errorID":1)";
        ScriptObject* withExtra = error(typeError);
        withExtra->setAtomProperty(str("extra"), intToAtom(5));
        ScriptObject* withOwn = error(typeError);
        withOwn->setAtomProperty(toJSON, answering("own"));
        ScriptObject* notAFunction = error(typeError);
        notAFunction->setAtomProperty(toJSON, intToAtom(3));
        ScriptObject* prototype = withExtra->getDelegate();
        ScriptObject* objects = prototypeOf(builtinlib::classes::Object);
        ScriptObject* adder = withMember(
            "toJSON", answering("add", [&] { prototype->setAtomProperty(toJSON, answering("P")); }));
        ScriptObject* remover
            = withMember("toJSON", answering("del", [&] { prototype->deleteAtomProperty(toJSON); }));
        ScriptObject* objectAdder = withMember(
            "toJSON", answering("obj", [&] { objects->setAtomProperty(toJSON, answering("O")); }));
        const Atom plain = error(typeError)->toAtom();
        EXPECT_EQ(written(array({ plain, withExtra->toAtom(), withOwn->toAtom(), notAFunction->toAtom(),
                                    adder->toAtom(), plain, withOwn->toAtom(), remover->toAtom(), plain,
                                    objectAdder->toAtom(), plain })
                              ->toAtom()),
            "[{" + fixed + "},{" + fixed + R"(,"extra":5},"own",{)" + fixed
                + R"(,"toJSON":3},"add","P","own","del",{)" + fixed + R"(},"obj","O"])");
        objects->deleteAtomProperty(toJSON);
        EXPECT_EQ(written(array({ plain })->toAtom()), "[{" + fixed + "}]");
    }
}

// A replacer runs before every value is written: what it adds to a
// prototype applies to the values after it.
TEST_F(JSONStringifyLookupTest, ReplacerChangingAPrototype)
{
    ScriptObject* numbers = prototypeOf(builtinlib::classes::Number);
    const Atom toJSON = str("toJSON");
    const Atom n = answering("N");
    auto* replacer = native([&](Atom, const std::vector<Atom>& args) {
        if (text(args[0]) == "1")
            numbers->setAtomProperty(toJSON, n);
        return args[1];
    });
    EXPECT_EQ(written(ints({ 5, 6, 7 })->toAtom(), replacer->toAtom()), R"([5,6,"N"])");
    numbers->deleteAtomProperty(toJSON);
}

// An object's own toJSON counts whatever its prototypes hold; one that is
// not a function leaves the value as it is and is written as a member.
TEST_F(JSONStringifyLookupTest, OwnToJSONMembers)
{
    ScriptObject* listWithToJSON = ints({ 1, 2 });
    listWithToJSON->setAtomProperty(str("toJSON"), answering("list"));
    const struct {
        const char* name;
        Atom value;
        const char* expected;
    } cases[] = {
        { "a function member is called", withMember("toJSON", answering("own"))->toAtom(), R"("own")" },
        { "a number member is written", withMember("toJSON", intToAtom(5))->toAtom(), R"({"toJSON":5})" },
        { "an array's own toJSON", listWithToJSON->toAtom(), R"("list")" },
        { "next to plain values",
            array({ str("a"), withMember("toJSON", answering("own"))->toAtom(), str("b") })->toAtom(),
            R"(["a","own","b"])" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.value), c.expected);
    }
}

// Members a toJSON removes from the object being written are not written
// after it, and those already written stay: the walk asks the table again
// at every step.
TEST_F(JSONStringifyLookupTest, MembersRemovedWhileTheObjectIsWritten)
{
    const char* names[] = { "a", "b", "c", "d", "e", "f", "g", "h" };
    for (const char* remover : names) {
        SCOPED_TRACE(remover);
        ScriptObject* o = plainObject();
        for (const char* name : names)
            if (name != remover)
                o->setAtomProperty(str(name), str(name));
        o->setAtomProperty(str(remover), withMember("toJSON", answering("x", [&] {
            for (const char* name : names)
                if (name != remover)
                    o->deleteAtomProperty(str(name));
        }))->toAtom());
        std::string expected = "{";
        for (const std::string& name : ownNames(o)) {
            if (expected.size() > 1)
                expected += ",";
            const bool isRemover = name == remover;
            expected += "\"" + name + "\":\"" + (isRemover ? "x" : name) + "\"";
            if (isRemover)
                break;
        }
        expected += "}";
        EXPECT_EQ(written(o->toAtom()), expected);
    }
}

// A table enumerated before (it keeps an enumeration cache) and its twin
// that never was are written alike, whatever a member's toJSON does to the
// object in the middle of the walk.
TEST_F(JSONStringifyLookupTest, TablesWithAndWithoutAnEnumerationCacheAgree)
{
    const char* names[] = { "a", "b", "c", "d", "e", "f", "g", "h" };
    using Effect = std::function<void(ScriptObject*)>;
    auto enumerate = [](ScriptObject* o, int steps) {
        for (int32_t i = o->nextNameIndex(0); i > 0 && steps-- > 0; i = o->nextNameIndex(i))
            o->nextName(i);
    };
    // A made name is copied into its string: str borrows its text, which
    // here would be a temporary's.
    auto made = [&](const std::string& text) {
        return core()->internStringLatin1Len(text.data(), int32_t(text.size()))->toAtom();
    };
    const struct {
        const char* name;
        Effect effect;
    } cases[] = {
        { "removes every member",
            [&](ScriptObject* o) {
                for (const char* n : names)
                    o->deleteAtomProperty(str(n));
            } },
        { "adds members until the table grows",
            [&](ScriptObject* o) {
                for (int i = 0; i < 40; ++i)
                    o->setAtomProperty(made("m" + std::to_string(i)), intToAtom(i));
            } },
        { "enumerates it, then adds",
            [&](ScriptObject* o) {
                enumerate(o, 100);
                for (int i = 0; i < 40; ++i)
                    o->setAtomProperty(made("n" + std::to_string(i)), intToAtom(i));
            } },
        { "enumerates part of it, then removes",
            [&](ScriptObject* o) {
                enumerate(o, 3);
                for (const char* n : names)
                    o->deleteAtomProperty(str(n));
            } },
        { "hides every member",
            [&](ScriptObject* o) {
                for (const char* n : names)
                    o->setPropertyIsEnumerable(str(n), false);
            } },
        { "adds integer keys",
            [&](ScriptObject* o) {
                for (uint32_t i = 0; i < 20; ++i)
                    o->setUintProperty(i, intToAtom(int32_t(i)));
            } },
    };
    for (const auto& c : cases) {
        for (const char* at : names) {
            SCOPED_TRACE(std::string(c.name) + " at " + at);
            auto twin = [&] {
                ScriptObject* o = plainObject();
                for (const char* name : names)
                    o->setAtomProperty(str(name), name == at ? kNullObjectAtom : str(name));
                o->setAtomProperty(
                    str(at), withMember("toJSON", answering("x", [o, &c] { c.effect(o); }))->toAtom());
                return o;
            };
            ScriptObject* cached = twin();
            enumerate(cached, 100);
            const std::string withCache = written(cached->toAtom());
            EXPECT_NE(withCache.find(R"(:"x")"), std::string::npos) << withCache;
            EXPECT_EQ(written(twin()->toAtom()), withCache);
        }
    }
}

// Numbers are written as ToString writes them.
TEST_F(JSONStringifyLookupTest, NumbersAsToStringWritesThem)
{
    const double values[] = { 0.1, 1.5e-7, 1e21, 1e-7, 123456789012345680000.0, -0.000001, 5e-324,
        std::numeric_limits<double>::max(), -2147483648.0, 2147483648.0, 4294967295.0, 1.0 / 3, -1e100, 100 };
    for (const double d : values) {
        SCOPED_TRACE(d);
        const Atom number = core()->doubleToAtom(d);
        EXPECT_EQ(
            written(array({ number })->toAtom()), "[" + text(core()->numberToString(d)->toAtom()) + "]");
    }
}

// Proxies answer through their traps: they are never read from a table,
// and the plain values around them are written as before.
class JSONStringifyProxyTest : public reflection_program::ReflectionProgramFixture { };

TEST_F(JSONStringifyProxyTest, ProxiesBesidePlainValues)
{
    ScriptObject* plain = ObjectCreators::current()->newObject(toplevel());
    plain->setAtomProperty(str("k"), intToAtom(1));
    auto list = [&](Atom proxy) {
        const Atom values[] = { str("a"), proxy, plain->toAtom(), intToAtom(2) };
        return arrayClassOf(toplevel())->newArrayFromValues(values, 4)->toAtom();
    };
    const struct {
        const char* name;
        Atom value;
        int32_t errorId;
        const char* expected;
    } cases[] = {
        // Its hasProperty trap answers false; its enumeration traps give
        // names that are not enumerable in its (absent) table.
        { "every trap overridden", list(make("FullProxy")), 0, R"(["a",{},{"k":1},2])" },
        // The toJSON look-up asks its hasProperty trap, which it lacks.
        { "only getProperty overridden", list(make("OnlyGet")), 2091, "" },
    };
    ClassClosure* json = builtinlib::JSON_class(toplevel());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = callMethod(json->vtable(), builtinlib::JSONDispatch::class_stringify,
            json->toAtom(), { c.value, kNullObjectAtom, kNullObjectAtom });
        EXPECT_EQ(out.errorId, c.errorId) << out.message << out.thrown;
        EXPECT_EQ(text(out.value), c.expected);
    }
}

} // namespace
} // namespace tvmplus::json_lookup_test
