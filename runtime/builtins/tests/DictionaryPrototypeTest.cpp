// runtime/builtins/tests/DictionaryPrototypeTest.cpp: Dictionary's class
// initialiser after a boot of the builtin library: the toJSON of
// Dictionary.prototype answers "Dictionary" whatever it is called on.
#include <gtest/gtest.h>

#include <string>

#include "gen/builtin/Dictionary.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"

namespace tvmplus::dictionary_prototype_test {
namespace {

using prototype_test::Outcome;
using prototype_test::PrototypeFixture;

class DictionaryPrototypeTest : public PrototypeFixture { };

TEST_F(DictionaryPrototypeTest, PrototypeToJSONNamesTheClass)
{
    ClassClosure* dictionaryClass = builtinlib::Dictionary_class<ClassClosure>(toplevel());
    ASSERT_NE(dictionaryClass, nullptr);
    for (const std::string& skipped : skippedInitialisers())
        EXPECT_EQ(skipped.find("Dictionary$"), std::string::npos) << skipped;
    ScriptObject* proto = dictionaryClass->prototypePtr();
    ASSERT_NE(proto, nullptr);

    ScriptObject* toJSON = functionOf(proto, "toJSON");
    ASSERT_NE(toJSON, nullptr);
    for (Atom receiver : { proto->toAtom(), intToAtom(5), kNullObjectAtom }) {
        const Outcome out = call(toJSON, receiver, { str("key") });
        EXPECT_EQ(out.errorId, 0);
        EXPECT_EQ(text(out.value), "Dictionary");
    }
}

} // namespace
} // namespace tvmplus::dictionary_prototype_test
