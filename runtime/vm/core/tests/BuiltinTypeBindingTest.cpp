// The builtin binding's singleton types: void resolves as a result type
// (and only there), the null type is known by name.
#include <gtest/gtest.h>

#include "runtime/vm/core/BuiltinTypeBinding.h"
#include "runtime/vm/core/tests/TraitsFixture.h"

namespace tvmplus {
namespace {

class BuiltinTypeBindingTest : public TraitsFixture { };

TEST_F(BuiltinTypeBindingTest, NullAndVoidAreSingletonsKnownByName)
{
    assignBuiltinTypes(pool());
    const struct {
        const char* name;
        BuiltinType type;
    } cases[] = { { "void", kBuiltinVoid }, { "null", kBuiltinNull } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Traits* t = pool()->namedTraitsByName(core()->internStringLatin1(c.name));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->builtinType(), c.type);
        EXPECT_EQ(t->kind(), TraitsKind::Singleton);
    }
    Traits* voidType = pool()->namedTraitsByName(core()->internStringLatin1("void"));
    EXPECT_EQ(pool()->resolveTypeName(nameIndex("void"), toplevel(), true), voidType);
    EXPECT_EQ(verifyErrorOf([&] { pool()->resolveTypeName(nameIndex("void"), toplevel(), false); }), 1022);

    // Binding again keeps the types it made.
    assignBuiltinTypes(pool());
    EXPECT_EQ(pool()->namedTraitsByName(core()->internStringLatin1("void")), voidType);
}

} // namespace
} // namespace tvmplus
