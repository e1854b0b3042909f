// runtime/vm/exec/tests/BuiltinBlockTest.cpp: the builtin library's own
// generated block, parsed with its native tables, as the core loads it.
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/tests/ParserFixture.h"

#if defined(VH_HAVE_BUILTIN_LIBRARY)
#include "gen/builtin/BuiltinBlock.h"

namespace tvmplus {
namespace {

class BuiltinBlockTest : public ParserFixture {
protected:
    PoolObject* load()
    {
        BlockBindings bindings(&builtinlib::descriptor, builtinlib::nativeMethods, builtinlib::nativeClasses);
        return TqbParser::decodeBlock(
            core(), builtinlib::kBlock, builtinlib::kBlockSize, nullptr, nullptr, &bindings, 76);
    }
};

TEST_F(BuiltinBlockTest, ParsesAsAPrivilegedPoolWithItsNatives)
{
    PoolObject* pool = load();
    EXPECT_TRUE(pool->isPrivileged());
    EXPECT_EQ(pool->methodCount(), builtinlib::kMethodCount);
    EXPECT_EQ(pool->classCount(), builtinlib::kClassCount);
    EXPECT_EQ(pool->scriptCount(), builtinlib::kScriptCount);
    uint32_t natives = 0;
    for (uint32_t i = 0; i < pool->methodCount(); ++i) {
        const MethodInfo* m = pool->getMethodInfo(i);
        natives += m->isNative() && !m->isCompiled();
        // A native never keeps a body; a declared body is compiled.
        if (m->isNative()) {
            EXPECT_EQ(m->bodyPosition(), nullptr) << i;
        }
    }
    EXPECT_EQ(natives, builtinlib::kNativeMethodCount);
    // The library is the program's data: a second load in this core is the
    // same pool.
    EXPECT_EQ(load(), pool);
}

TEST_F(BuiltinBlockTest, EveryClassFindsItsNamespaceInThePool)
{
    PoolObject* pool = load();
    for (uint32_t i = 0; i < pool->classCount(); ++i) {
        const Traits* t = pool->getClassTraits(i);
        const int32_t index = t->namespaceIndexInPool();
        ASSERT_GT(index, 0) << i;
        ASSERT_LT(uint32_t(index), pool->namespaceCount()) << i;
        EXPECT_TRUE(pool->getNamespace(uint32_t(index))->equals(t->ns())) << i;
        // The first such entry.
        for (int32_t k = 1; k < index; ++k)
            EXPECT_FALSE(pool->getNamespace(uint32_t(k))->equals(t->ns())) << i;
    }
}

} // namespace
} // namespace tvmplus
#endif
