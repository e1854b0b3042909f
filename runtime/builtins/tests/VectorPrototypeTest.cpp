// runtime/builtins/tests/VectorPrototypeTest.cpp: the class initialisers of
// the four vector specialisations and the functions they put on their
// prototypes, in a booted toplevel.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Vector.h"
#include "runtime/builtins/tests/ArrayVectorTestSupport.h"

namespace tvmplus::vector_prototype_test {
namespace {

using prototype_test::PrototypeFixture;

class VectorPrototypeTest : public PrototypeFixture {};

const uint32_t kSpecialisations[] = {builtinlib::classes::Vector_object, builtinlib::classes::Vector_int, builtinlib::classes::Vector_uint,
                                     builtinlib::classes::Vector_double};

const char* const kFunctions[] = {"push", "toString", "toLocaleString", "join", "concat", "every", "filter",
                                  "forEach", "indexOf", "lastIndexOf", "map", "pop", "reverse", "shift",
                                  "slice", "some", "sort", "splice", "unshift"};

TEST_F(VectorPrototypeTest, EachSpecialisationHasItsOwnHiddenFunctions)
{
    std::vector<ScriptObject*> seen;
    for (uint32_t number : kSpecialisations) {
        ClassClosure* c = cls(number);
        ASSERT_NE(c, nullptr) << number;
        ScriptObject* proto = c->prototypePtr();
        EXPECT_TRUE(ownNames(proto).empty()) << number;
        for (const char* name : kFunctions) {
            ScriptObject* f = function(c, name);
            ASSERT_NE(f, nullptr) << number << " " << name;
            EXPECT_FALSE(proto->getPropertyIsEnumerable(str(name))) << number << " " << name;
            for (ScriptObject* g : seen)
                EXPECT_NE(f, g) << number << " " << name;
            seen.push_back(f);
        }
    }
}

// A receiver that is not a vector of the class raises TypeError 1034
// before any argument is looked at, whatever the function.
TEST_F(VectorPrototypeTest, ForeignReceiversAreRefused)
{
    ScriptObject* plain = cls(builtinlib::classes::Object)->newPlainInstance();
    const Atom receivers[] = {plain->toAtom(), intToAtom(5), str("text")};
    for (uint32_t number : kSpecialisations) {
        for (const char* name : kFunctions) {
            // sort and splice require two arguments; join declares only one,
            // and a second would be refused by count (1063) before the
            // receiver is looked at.
            std::vector<Atom> args{kNullObjectAtom, intToAtom(0)};
            if (std::string(name) == "join")
                args.pop_back();
            for (Atom receiver : receivers) {
                const auto out = call(function(cls(number), name), receiver, args);
                EXPECT_EQ(out.errorId, 1034) << number << " " << name << ": " << out.thrown;
            }
        }
    }
}

// One specialisation's functions refuse another's prototype object.
TEST_F(VectorPrototypeTest, AnotherSpecialisationsPrototypeIsRefused)
{
    ScriptObject* uintPrototype = cls(builtinlib::classes::Vector_uint)->prototypePtr();
    const auto out = call(function(cls(builtinlib::classes::Vector_int), "indexOf"), uintPrototype->toAtom(), {intToAtom(1)});
    EXPECT_EQ(out.errorId, 1034) << out.thrown;
}

} // namespace
} // namespace tvmplus::vector_prototype_test
