// runtime/vm/exec/tests/TqbParserBaseTypeTest.cpp: what a class may extend
// and implement, checked against a library loaded first into the domain.
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/tests/ParserFixture.h"

namespace tvmplus {
namespace {

class BaseTypeTest : public ParserFixture {
protected:
    BaseTypeTest()
        : m_domain(Domain::create(core(), nullptr))
    {
        load("library", false);
    }

    // Parses the block into the domain; privileged: as a library of the
    // program (with a native-class row).
    PoolObject* load(const char* name, bool privileged)
    {
        static const NativeClassEntry natives[] = {
            { nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
            { nullptr, NativeClassEntry::kEndOfTable, 0, 0, 0, 0, 0, 0, 0, 0 },
        };
        const BlockBytes b = testBlock(name);
        BlockBindings bindings(descriptorFor(b.bytes, b.size), nullptr, privileged ? natives : nullptr,
            BlockBindings::Bytes::Temporary);
        return TqbParser::decodeBlock(core(), b.bytes, b.size, nullptr, m_domain, &bindings, 0);
    }
    int32_t errorOf(const char* name, bool privileged)
    {
        try {
            load(name, privileged);
        } catch (const BuiltinErrorThrown& e) {
            return e.errorId;
        }
        return 0;
    }

    Domain* m_domain;
};

TEST_F(BaseTypeTest, TheLibraryGivesTheCoreItsTypes)
{
    ASSERT_NE(core()->objectTraits(), nullptr);
    ASSERT_NE(core()->classTraits(), nullptr);
    ASSERT_NE(core()->functionTraits(), nullptr);
    EXPECT_TRUE(core()->classTraits()->name()->equalsLatin1("Class"));
    EXPECT_EQ(core()->functionTraits()->base(), core()->objectTraits());
}

TEST_F(BaseTypeTest, BasesAndInterfacesAreChecked)
{
    struct Case {
        const char* block;
        int32_t ordinary; // as a game's block
        int32_t library; // as a library of the program
    };
    const Case cases[] = {
        { "extends_object", 0, 0 },
        { "extends_function", kErrCannotExtendFinal, 0 },
        { "extends_class", kErrCannotExtendFinal, kErrCannotExtendFinal },
        { "extends_final", kErrCannotExtendFinal, kErrCannotExtendFinal },
        { "extends_interface", kErrCannotExtend, kErrCannotExtend },
        { "extends_unknown", kErrClassNotFound, kErrClassNotFound },
        { "implements_class", kErrCannotImplement, kErrCannotImplement },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(errorOf(c.block, false), c.ordinary);
        EXPECT_EQ(errorOf(c.block, true), c.library);
    }
}

// A refused block leaves nothing in the domain: its classes are entered
// only once its whole parse succeeded.
TEST_F(BaseTypeTest, ARefusedBlockDefinesNothing)
{
    String* sub = core()->internStringLatin1("Sub");
    EXPECT_EQ(errorOf("extends_function", false), kErrCannotExtendFinal);
    EXPECT_EQ(m_domain->definitions()->getByName(sub), 0u);
    PoolObject* pool = load("extends_object", false);
    const Traits* instance = pool->getMethodInfo(0)->declaringTraits(); // Sub's initialiser
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(m_domain->definitions()->getByName(sub), reinterpret_cast<uintptr_t>(instance));
}

} // namespace
} // namespace tvmplus
