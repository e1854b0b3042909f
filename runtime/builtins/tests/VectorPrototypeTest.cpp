// runtime/builtins/tests/VectorPrototypeTest.cpp: the class initialisers of
// the four vector specialisations and the functions they put on their
// prototypes, in a booted toplevel.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/BuiltinDeclaredFunctions.h"
#include "gen/builtin/Vector.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"

namespace tvmplus::vector_prototype_test {
namespace {

using prototype_test::PrototypeFixture;

class VectorPrototypeTest : public PrototypeFixture { };

const uint32_t kSpecialisations[] = { builtinlib::classes::Vector_object, builtinlib::classes::Vector_int,
    builtinlib::classes::Vector_uint, builtinlib::classes::Vector_double };

// A receiver that is not a vector of the class raises TypeError 1034
// before any argument is looked at, whatever the function.
TEST_F(VectorPrototypeTest, ForeignReceiversAreRefused)
{
    ScriptObject* plain = classOf(builtinlib::classes::Object)->newPlainInstance();
    const Atom receivers[] = { plain->toAtom(), intToAtom(5), str("text") };
    for (const builtinlib::DeclaredFunction& d : builtinlib::kDeclaredFunctions) {
        const uint32_t number = d.classIndex;
        const char* name = d.name;
        if (std::find(std::begin(kSpecialisations), std::end(kSpecialisations), number)
            == std::end(kSpecialisations))
            continue;
        // sort and splice require two arguments; join declares only one,
        // and a second would be refused by count (1063) before the
        // receiver is looked at.
        std::vector<Atom> args { kNullObjectAtom, intToAtom(0) };
        if (std::string(name) == "join")
            args.pop_back();
        for (Atom receiver : receivers) {
            const auto out = call(functionOf(classOf(number)->prototypePtr(), name), receiver, args);
            EXPECT_EQ(out.errorId, 1034) << number << " " << name << ": " << out.thrown;
        }
    }
}

// One specialisation's functions refuse another's prototype object.
TEST_F(VectorPrototypeTest, AnotherSpecialisationsPrototypeIsRefused)
{
    ScriptObject* uintPrototype = classOf(builtinlib::classes::Vector_uint)->prototypePtr();
    const auto out = call(functionOf(classOf(builtinlib::classes::Vector_int)->prototypePtr(), "indexOf"),
        uintPrototype->toAtom(), { intToAtom(1) });
    EXPECT_EQ(out.errorId, 1034) << out.thrown;
}

} // namespace
} // namespace tvmplus::vector_prototype_test
