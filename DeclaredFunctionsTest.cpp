// runtime/builtins/tests/DeclaredFunctionsTest.cpp: every function the
// declarations have a class store ([Prototype], [OnClass]) is there in the
// booted library, checked once against the generated list: a function
// object under each of its names (one object for the names of one
// declaration, another for each other declaration), the prototype's
// names hidden from enumeration.
#include <map>
#include <set>

#include "gen/builtin/BuiltinDeclaredFunctions.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"

namespace tvmplus::declared_functions_test {
namespace {

using builtinlib::kDeclaredFunctionCount;
using builtinlib::kDeclaredFunctions;

class DeclaredFunctionsTest : public prototype_test::PrototypeFixture { };

TEST_F(DeclaredFunctionsTest, EveryDeclaredFunctionIsStoredUnderItsNames)
{
    ASSERT_GT(kDeclaredFunctionCount, 0u);
    std::map<std::pair<uint32_t, uint32_t>, ScriptObject*> byClosure; // (class, closure) -> function
    std::set<ScriptObject*> distinct;
    std::set<uint32_t> classes;
    for (uint32_t i = 0; i < kDeclaredFunctionCount; ++i) {
        const builtinlib::DeclaredFunction& d = kDeclaredFunctions[i];
        ClassClosure* cls = classOf(d.classIndex);
        ASSERT_NE(cls, nullptr) << d.name;
        ScriptObject* holder = d.onClass ? static_cast<ScriptObject*>(cls) : cls->prototypePtr();
        ASSERT_NE(holder, nullptr) << d.name;
        ScriptObject* f = functionOf(holder, d.name);
        ASSERT_NE(f, nullptr) << "class " << d.classIndex << " " << d.name;
        EXPECT_NE(dynamic_cast<FunctionObject*>(f), nullptr) << d.name;
        const auto key = std::make_pair(d.classIndex, d.closureIndex);
        if (auto found = byClosure.find(key); found != byClosure.end()) {
            EXPECT_EQ(found->second, f) << d.name << " shares its declaration's function";
        } else {
            EXPECT_TRUE(distinct.insert(f).second) << d.name << " has a function of its own";
            byClosure[key] = f;
        }
        if (!d.onClass) {
            EXPECT_FALSE(holder->getPropertyIsEnumerable(str(d.name))) << d.name;
            classes.insert(d.classIndex);
        }
    }
    // A for-in loop over a prototype that received functions yields nothing.
    for (uint32_t n : classes)
        EXPECT_TRUE(ownNames(classOf(n)->prototypePtr()).empty()) << "class " << n;
}

} // namespace
} // namespace tvmplus::declared_functions_test
