// runtime/builtins/tests/DateClassInitialiserTest.cpp: Date's class
// initialiser after a boot of the builtin library: Date.length and the
// functions of Date.prototype, their receiver check, and how they reach
// the fixed methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gen/builtin/Date.h"
#include "gen/builtin/Object.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/tests/LibraryBootFixture.h"

namespace tvmplus::date_init_test {
namespace {

using library_boot_test::errorIdOf;
using library_boot_test::LibraryBootFixture;

// What a call ended with: its value, or the id of the error it raised and,
// for a method not written yet, the name that error gives.
struct Outcome {
    Atom value = kUndefinedAtom;
    int32_t errorId = 0;
    std::string unwritten;
};

// Date.prototype's functions in the order the class initialiser stores them,
// with the argument count each needs at least.
struct PrototypeFunction {
    const char* name;
    int32_t requiredArgs;
};
const std::vector<PrototypeFunction> kPrototypeFunctions = {
    { "setTime", 0 },
    { "valueOf", 0 },
    { "toString", 0 },
    { "toDateString", 0 },
    { "toTimeString", 0 },
    { "toLocaleString", 0 },
    { "toLocaleDateString", 0 },
    { "toLocaleTimeString", 0 },
    { "toUTCString", 0 },
    { "toJSON", 1 },
    { "getUTCFullYear", 0 },
    { "getUTCMonth", 0 },
    { "getUTCDate", 0 },
    { "getUTCDay", 0 },
    { "getUTCHours", 0 },
    { "getUTCMinutes", 0 },
    { "getUTCSeconds", 0 },
    { "getUTCMilliseconds", 0 },
    { "getFullYear", 0 },
    { "getMonth", 0 },
    { "getDate", 0 },
    { "getDay", 0 },
    { "getHours", 0 },
    { "getMinutes", 0 },
    { "getSeconds", 0 },
    { "getMilliseconds", 0 },
    { "getTimezoneOffset", 0 },
    { "getTime", 0 },
    { "setFullYear", 0 },
    { "setMonth", 0 },
    { "setDate", 0 },
    { "setHours", 0 },
    { "setMinutes", 0 },
    { "setSeconds", 0 },
    { "setMilliseconds", 0 },
    { "setUTCFullYear", 0 },
    { "setUTCMonth", 0 },
    { "setUTCDate", 0 },
    { "setUTCHours", 0 },
    { "setUTCMinutes", 0 },
    { "setUTCSeconds", 0 },
    { "setUTCMilliseconds", 0 },
};

class DateClassInitialiserTest : public LibraryBootFixture {
protected:
    void SetUp() override
    {
        try {
            boot();
            dateClass = static_cast<DateClass*>(builtinlib::Date_class<ClassClosure>(toplevel()));
        } catch (const BuiltinErrorThrown& e) {
            FAIL() << "raised " << e.errorId << " " << e.arg1;
        } catch (const ScriptException& e) {
            FAIL() << "threw error " << errorIdOf(e);
        }
        ASSERT_NE(dateClass, nullptr);
        proto = dateClass->prototypePtr();
        ASSERT_NE(proto, nullptr);
    }

    Atom functionOf(const char* name) { return proto->getAtomProperty(str(name)); }

    Outcome call(Atom function, Atom receiver, const std::vector<Atom>& args = {})
    {
        std::vector<Atom> argv { receiver };
        argv.insert(argv.end(), args.begin(), args.end());
        Outcome out;
        try {
            out.value = atomPointer<ScriptObject>(function)->call(int32_t(args.size()), argv.data());
        } catch (const BuiltinErrorThrown& e) {
            out.errorId = e.errorId;
            out.unwritten = e.arg1;
        } catch (const ScriptException& e) {
            out.errorId = errorIdOf(e);
        }
        return out;
    }

    Atom plainObject()
    {
        Atom argv[1] = { kNullObjectAtom };
        return builtinlib::Object_class<ClassClosure>(toplevel())->construct(0, argv);
    }

    DateClass* dateClass = nullptr;
    ScriptObject* proto = nullptr;
};

TEST_F(DateClassInitialiserTest, ClassInitialiserRanAndInstalledEveryFunctionHidden)
{
    const std::vector<std::string>& run = classInitialisersRun();
    EXPECT_NE(std::find(run.begin(), run.end(), "Date$cinit"), run.end());
    for (const std::string& skipped : skippedInitialisers())
        EXPECT_EQ(skipped.find("Date$"), std::string::npos) << skipped;
    EXPECT_EQ(dateClass->m_slots.m_length, 7);

    std::vector<ScriptObject*> seen;
    for (const PrototypeFunction& f : kPrototypeFunctions) {
        const Atom function = functionOf(f.name);
        ASSERT_TRUE(atomIsObject(function)) << f.name;
        ScriptObject* object = atomPointer<ScriptObject>(function);
        EXPECT_NE(dynamic_cast<FunctionObject*>(object), nullptr) << f.name;
        for (ScriptObject* other : seen)
            EXPECT_NE(other, object) << f.name << " shares its function object";
        seen.push_back(object);
    }
    // None of them is visited by a for-in loop over the prototype.
    for (int32_t index = proto->nextNameIndex(0); index > 0; index = proto->nextNameIndex(index)) {
        const std::string name = textOf(core()->atomToString(proto->nextName(index)));
        for (const PrototypeFunction& f : kPrototypeFunctions)
            EXPECT_NE(name, f.name) << "enumerable";
    }
}

// Every function makes its receiver a Date first: anything else is a
// TypeError 1034, before any fixed method is reached.
TEST_F(DateClassInitialiserTest, NonDateReceiverRaisesCoercionError)
{
    const Atom receivers[] = { plainObject(), str("2000-01-01"), intToAtom(0) };
    for (const Atom receiver : receivers) {
        for (const PrototypeFunction& f : kPrototypeFunctions) {
            std::vector<Atom> args(size_t(f.requiredArgs), str("key"));
            EXPECT_EQ(call(functionOf(f.name), receiver, args).errorId, 1034) << f.name;
        }
    }
}

// toJSON declares one String parameter, so a call without it is an
// argument-count error, not a call of toString.
TEST_F(DateClassInitialiserTest, ToJsonNeedsItsKey)
{
    EXPECT_EQ(call(functionOf("toJSON"), plainObject()).errorId, 1063);
}

} // namespace
} // namespace tvmplus::date_init_test
