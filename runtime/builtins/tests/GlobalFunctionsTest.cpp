// runtime/builtins/tests/GlobalFunctionsTest.cpp: the library's global
// functions called as a script's call by name reaches them: bound on the
// entry script's global object and called with it as receiver, so their
// declared defaults and argument conversions apply.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptEnvironment.h"

namespace tvmplus::global_functions_test {
namespace {

using prototype_test::Outcome;

class GlobalFunctionsTest : public prototype_test::PrototypeFixture {
protected:
    // name(args) as a script's call by name binds it: the global's method
    // of that name, called through its method table.
    Outcome callGlobal(const char* name, std::vector<Atom> args)
    {
        ScriptObject* global = ScriptEnvironment::global(toplevel()->builtinManifest()->scriptEnv());
        EXPECT_NE(global, nullptr);
        const Multiname m(global->traits()->ns(), core()->internStringLatin1(name));
        const Binding b = toplevel()->getBinding(global->traits(), &m);
        EXPECT_EQ(bindingKind(b), kBindMethod) << name;
        return callMethod(global->vtable(), bindingId(b), global->toAtom(), std::move(args));
    }
    Atom num(double d) { return core()->doubleToAtom(d); }
};

struct GlobalCase {
    const char* name;
    std::vector<const char*> args; // strings; "#n" is the number n
    const char* result; // the result as text, or
    int32_t errorId; // the error it raises
};

TEST_F(GlobalFunctionsTest, EachGlobalFunctionAnswers)
{
    const GlobalCase cases[] = {
        { "parseInt", { "ff", "#16" }, "255", 0 }, { "parseInt", { "  -12px" }, "-12", 0 },
        { "parseInt", {}, "NaN", 0 }, { "parseFloat", { "3.5e1abc" }, "35", 0 }, { "isNaN", {}, "true", 0 },
        { "isNaN", { "#1" }, "false", 0 }, { "isFinite", { "#Infinity" }, "false", 0 },
        { "isFinite", { "12" }, "true", 0 }, { "escape", { " " }, "%20", 0 },
        { "unescape", { "%u0041%42" }, "AB", 0 }, { "encodeURI", { "a b/?" }, "a%20b/?", 0 },
        { "encodeURIComponent", { "a b/?" }, "a%20b%2F%3F", 0 }, { "encodeURI", {}, "undefined", 0 },
        { "decodeURI", { "%41%2F" }, "A%2F", 0 }, { "decodeURIComponent", { "%41%2F" }, "A/", 0 },
        { "decodeURIComponent", { "%E0%A4%A" }, nullptr, 1052 }, { "isXMLName", { "a.b" }, "true", 0 },
        { "isXMLName", { "1a" }, "false", 0 }, { "bugzilla", { "#1" }, "false", 0 }, // no such fix
    };
    for (const GlobalCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.args.empty() ? "()" : "(" + std::string(c.args[0]) + ", ...)"));
        std::vector<Atom> args;
        for (const char* a : c.args) {
            if (a[0] == '#')
                args.push_back(num(std::string(a + 1) == "Infinity" ? INFINITY : std::stod(a + 1)));
            else
                args.push_back(str(a));
        }
        const Outcome out = callGlobal(c.name, args);
        if (c.result) {
            EXPECT_EQ(out.errorId, 0) << out.message;
            EXPECT_EQ(text(out.value), c.result);
        } else {
            EXPECT_EQ(out.errorId, c.errorId) << text(out.value);
        }
    }
}

} // namespace
} // namespace tvmplus::global_functions_test
