// runtime/builtins/tests/BuiltinBlockClassesTest.cpp: the builtin class
// numbers and the builtin Traits table against the builtin library's own
// generated block.
#include <gtest/gtest.h>

#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/classes/BuiltinTraits.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/TqbParser.h"

namespace tvmplus::builtins_test {
namespace {

// The class's own name from the generated manifest ("vexa.errors:EOFError" -> "EOFError").
std::string unqualifiedName(uint32_t n)
{
    // For a manifest entry without a package, such as "Object", find answers npos, and npos + 1
    // wraps to 0, so substr keeps the whole name.
    const std::string q = builtinlib::kClassManifest[n].qualifiedName;
    return q.substr(q.find(':') + 1);
}

// Decodes the library's generated block in a plain core, with no toplevel made here and no script
// run. One test walks the pool by class number, the other fills a BuiltinTraits table from a pool
// of its own.
class BuiltinBlockClassesTest : public CoreFixture {
protected:
    // The bindings join the block's descriptor to the native method and class tables and live only
    // for the decode. A block that fails to decode shows as a null pool, which each test asserts
    // on first.
    PoolObject* load()
    {
        BlockBindings bindings(&builtinlib::descriptor, builtinlib::nativeMethods, builtinlib::nativeClasses);
        return TqbParser::decodeBlock(core(), builtinlib::kBlock, builtinlib::kBlockSize, nullptr, nullptr,
            &bindings, BlockBindings::kLibraryApiVersion);
    }
};

TEST_F(BuiltinBlockClassesTest, ClassNumbersAreTheBlocksClassList)
{
    PoolObject* pool = load();
    ASSERT_NE(pool, nullptr);
    // The counts are asserted before the loop because i indexes both the pool and kClassManifest.
    ASSERT_EQ(pool->classCount(), uint32_t(builtinlib::kClassCount));
    for (uint32_t i = 0; i < builtinlib::kClassCount; ++i) {
        const Traits* ct = pool->getClassTraits(i);
        ASSERT_NE(ct, nullptr) << i;
        // The class-side Traits carry names with a trailing "$" ("Object$"), so the manifest name
        // is compared with the instance side.
        const Traits* t = ct->instanceTraits();
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(textOf(t->name()), unqualifiedName(i)) << i;
    }
}

TEST_F(BuiltinBlockClassesTest, BuiltinTraitsTable)
{
    PoolObject* pool = load();
    ASSERT_NE(pool, nullptr);
    BuiltinTraits table;
    table.initInstanceTraits(pool);
    table.initClassTraits(pool);

    struct Case {
        BuiltinType code;
        const char* name;
    };
    // Typed vectors are expected under their display names here: the table gives "Vector.<int>",
    // where the manifest's entry 12 is called "Vector$int".
    const Case cases[] = {
        { kBuiltinArray, "Array" },
        { kBuiltinClass, "Class" },
        { kBuiltinInt, "int" },
        { kBuiltinNull, "null" },
        { kBuiltinObject, "Object" },
        { kBuiltinVoid, "void" },
        { kBuiltinVectorDouble, "Vector.<Number>" },
        { kBuiltinVectorInt, "Vector.<int>" },
        { kBuiltinVectorAny, "Vector.<*>" },
        { kBuiltinVectorUint, "Vector.<uint>" },
        { kBuiltinXMLList, "XMLList" },
        { kBuiltinXML, "XML" },
    };
    for (const Case& c : cases) {
        Traits* t = table.instanceTraits(c.code);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(textOf(t->name()), c.name);
        // The round trip must close: the Traits found under a code report that same code as their
        // own type.
        EXPECT_EQ(t->builtinType(), c.code) << c.name;
    }
    EXPECT_FALSE(table.instanceTraits(kBuiltinXML)->hasFlag(Traits::kDynamic));
    // kBuiltinNone stands for no type at all, so the lookup answers null and callers have to allow
    // for that.
    EXPECT_EQ(table.instanceTraits(kBuiltinNone), nullptr);

    // The names stand in ClassTraitsIndex order, because the loop below uses one index for both; a
    // new index needs its name here at the same position.
    const char* classNames[]
        = { "Object$", "Class$", "Math$", "int$", "uint$", "Number$", "String$", "Boolean$", "Vector$" };
    for (uint32_t i = 0; i < BuiltinTraits::kClassTraitsCount; ++i) {
        Traits* ct = table.classTraits(BuiltinTraits::ClassTraitsIndex(i));
        ASSERT_NE(ct, nullptr) << classNames[i];
        EXPECT_EQ(textOf(ct->name()), classNames[i]);
    }
}

} // namespace
} // namespace tvmplus::builtins_test
