// runtime/builtins/tests/DictionaryPrototypeTest.cpp: Dictionary's class
// initialiser after a boot of the builtin library: the hidden toJSON of
// Dictionary.prototype, which answers "Dictionary" whatever it is called on.
#include <gtest/gtest.h>

#include <string>

#include "gen/builtin/Dictionary.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"

namespace tvmplus::dictionary_prototype_test {
namespace {

using prototype_test_support::callFunction;
using prototype_test_support::CallOutcome;
using prototype_test_support::textOfValue;
using prototype_test_support::PrototypeFixture;

class DictionaryPrototypeTest : public PrototypeFixture {};

TEST_F(DictionaryPrototypeTest, PrototypeToJSONIsHiddenAndNamesTheClass)
{
    if (const std::string why = bootFailure(); !why.empty())
        GTEST_SKIP() << why;
    ClassClosure* dictionaryClass = builtinlib::Dictionary_class<ClassClosure>(toplevel());
    ASSERT_NE(dictionaryClass, nullptr);
    for (const std::string& skipped : skippedInitialisers())
        EXPECT_EQ(skipped.find("Dictionary$"), std::string::npos) << skipped;
    ScriptObject* proto = dictionaryClass->prototypePtr();
    ASSERT_NE(proto, nullptr);

    const Atom toJSON = proto->getAtomProperty(str("toJSON"));
    ASSERT_TRUE(atomIsObject(toJSON));
    EXPECT_FALSE(proto->getPropertyIsEnumerable(str("toJSON")));
    EXPECT_EQ(proto->nextNameIndex(0), 0);

    for (Atom receiver : {proto->toAtom(), intToAtom(5), kNullObjectAtom}) {
        const CallOutcome out = callFunction(toJSON, receiver, {str("key")});
        EXPECT_EQ(out.errorId, 0);
        EXPECT_EQ(textOfValue(out.value), "Dictionary");
    }
}

} // namespace
} // namespace tvmplus::dictionary_prototype_test
