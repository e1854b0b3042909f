// runtime/vm/core/tests/TraitsSubtypeTest.cpp
//
// The subtype test: class chains through the primary list, interfaces and
// deep classes through the secondary list and its two caches.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/tests/GCOnlyFixture.h"

namespace tvmplus {
namespace {

class TraitsSubtypeTest : public GCOnlyFixture {
protected:
    Traits* make(Traits* base, TraitsKind kind = TraitsKind::Instance, std::vector<Traits*> interfaces = {})
    {
        return Traits::newTraits(
            gc(), nullptr, base, 32, 0, nullptr, kind, interfaces.data(), uint32_t(interfaces.size()));
    }
    // A chain of classes: chain[d] sits at depth d.
    std::vector<Traits*> makeChain(uint32_t length)
    {
        std::vector<Traits*> chain;
        for (uint32_t d = 0; d < length; ++d)
            chain.push_back(make(d ? chain.back() : nullptr));
        return chain;
    }
};

TEST_F(TraitsSubtypeTest, ClassChainsUpToDepthSevenArePrimary)
{
    const std::vector<Traits*> chain = makeChain(8);
    for (uint32_t d = 0; d < 8; ++d) {
        EXPECT_TRUE(chain[d]->isPrimary());
        EXPECT_EQ(chain[d]->primaryPosition(), d);
        EXPECT_EQ(chain[d]->primarySupertype(d), chain[d]);
    }
    for (uint32_t sub = 0; sub < 8; ++sub)
        for (uint32_t super = 0; super < 8; ++super)
            EXPECT_EQ(chain[sub]->isSubtype(chain[super]), super <= sub) << sub << " <: " << super;
    EXPECT_TRUE(chain[3]->isSubtype(nullptr)) << "everything is a subtype of the any type";
}

TEST_F(TraitsSubtypeTest, DepthEightGoesThroughTheSecondaryList)
{
    std::vector<Traits*> chain = makeChain(10);
    Traits* deep = chain[8];
    Traits* deeper = chain[9];
    EXPECT_FALSE(deep->isPrimary());
    EXPECT_FALSE(deeper->isPrimary());
    // The primary part of the chain still answers in one step.
    EXPECT_TRUE(deeper->isSubtype(chain[7]));
    EXPECT_TRUE(deeper->isSubtype(chain[0]));

    // deeper <: deep is a list search; the answer lands in the positive
    // cache, which answers the second question.
    EXPECT_EQ(deeper->positiveSubtypeCache(), nullptr);
    EXPECT_TRUE(deeper->isSubtype(deep));
    EXPECT_EQ(deeper->positiveSubtypeCache(), deep);
    EXPECT_TRUE(deeper->isSubtype(deep));
    // A Traits is a subtype of itself without a list entry.
    EXPECT_TRUE(deep->isSubtype(deep));
    // Downwards is refuted through the list and cached as negative.
    EXPECT_FALSE(deep->isSubtype(deeper));
    EXPECT_EQ(deep->negativeSubtypeCache(), deeper);
    EXPECT_FALSE(chain[7]->isSubtype(deep));

    // A sibling branch at depth 8 is unrelated.
    Traits* sibling = make(chain[7]);
    EXPECT_FALSE(sibling->isSubtype(deep));
    EXPECT_FALSE(deeper->isSubtype(sibling));
    EXPECT_TRUE(sibling->isSubtype(chain[7]));
}

TEST_F(TraitsSubtypeTest, InterfacesAndTheirCaches)
{
    Traits* object = make(nullptr);
    Traits* base = make(nullptr, TraitsKind::Interface); // interface IBase
    Traits* derived = make(nullptr, TraitsKind::Interface, { base }); // interface IDerived extends IBase
    Traits* other = make(nullptr, TraitsKind::Interface);
    Traits* third = make(nullptr, TraitsKind::Interface);
    EXPECT_FALSE(base->isPrimary());
    EXPECT_TRUE(derived->isSubtype(base));
    EXPECT_FALSE(base->isSubtype(derived));

    // A class implementing IDerived implements IBase too.
    Traits* c = make(object, TraitsKind::Instance, { derived });
    EXPECT_TRUE(c->hasFlag(Traits::kOwnInterfaces));
    EXPECT_TRUE(c->isSubtype(derived));
    EXPECT_TRUE(c->isSubtype(base));
    EXPECT_EQ(c->positiveSubtypeCache(), base);

    // A subclass inherits them without declaring any.
    Traits* sub = make(c);
    EXPECT_FALSE(sub->hasFlag(Traits::kOwnInterfaces));
    EXPECT_TRUE(sub->isSubtype(base));

    // Refutations replace each other in the negative cache.
    EXPECT_FALSE(c->isSubtype(other));
    EXPECT_EQ(c->negativeSubtypeCache(), other);
    EXPECT_FALSE(c->isSubtype(third));
    EXPECT_EQ(c->negativeSubtypeCache(), third);
    EXPECT_FALSE(c->isSubtype(other));
    EXPECT_EQ(c->negativeSubtypeCache(), other);
    // The positive cache is untouched by refutations.
    EXPECT_EQ(c->positiveSubtypeCache(), base);

    // Redeclaring what the base implements adds nothing new.
    Traits* again = make(c, TraitsKind::Instance, { base });
    EXPECT_FALSE(again->hasFlag(Traits::kOwnInterfaces));
    EXPECT_TRUE(again->isSubtype(derived));
}

TEST_F(TraitsSubtypeTest, DeepClassWithInterfacesKeepsItsSecondaryBase)
{
    std::vector<Traits*> chain = makeChain(9); // chain[8] is secondary
    Traits* iface = make(nullptr, TraitsKind::Interface);
    Traits* c = make(chain[8], TraitsKind::Instance, { iface });
    EXPECT_TRUE(c->isSubtype(chain[8]));
    EXPECT_TRUE(c->isSubtype(iface));
    EXPECT_TRUE(c->isSubtype(chain[2]));
    EXPECT_FALSE(chain[8]->isSubtype(iface));
}

TEST_F(TraitsSubtypeTest, StandInTraitsFollowTheirChain)
{
    Traits object(kBuiltinObject, nullptr);
    Traits function(kBuiltinFunction, &object);
    Traits closure(kBuiltinMethodClosure, &function);
    EXPECT_EQ(closure.builtinType(), kBuiltinMethodClosure);
    EXPECT_TRUE(closure.isSubtype(&function));
    EXPECT_TRUE(closure.isSubtype(&object));
    EXPECT_FALSE(function.isSubtype(&closure));
}

} // namespace
} // namespace tvmplus

namespace tvmplus {
namespace {

TEST(TraitsRepresentationTest, CompatibilityAndBaseChains)
{
    Traits object(kBuiltinObject, nullptr);
    Traits voidType(kBuiltinVoid, nullptr);
    Traits intType(kBuiltinInt, &object);
    Traits numberType(kBuiltinNumber, &object);
    Traits a(kBuiltinNone, &object);
    Traits b(kBuiltinNone, &a);
    Traits str(kBuiltinString, &object);

    EXPECT_TRUE(Traits::representationsCompatible(nullptr, &object));
    EXPECT_TRUE(Traits::representationsCompatible(&voidType, nullptr));
    EXPECT_TRUE(Traits::representationsCompatible(&intType, &intType));
    EXPECT_FALSE(Traits::representationsCompatible(&intType, &numberType));
    EXPECT_FALSE(Traits::representationsCompatible(&intType, nullptr));
    EXPECT_TRUE(Traits::representationsCompatible(&a, &str)) << "both object references";
    EXPECT_FALSE(Traits::representationsCompatible(&a, &object)) << "a reference and an atom";

    EXPECT_TRUE(Traits::isAssignableAlongBaseChain(&b, &a));
    EXPECT_TRUE(Traits::isAssignableAlongBaseChain(&b, &b));
    EXPECT_FALSE(Traits::isAssignableAlongBaseChain(&a, &b));
    EXPECT_FALSE(Traits::isAssignableAlongBaseChain(&b, &object)) << "Object is an atom, b a reference";
    EXPECT_TRUE(Traits::isAssignableAlongBaseChain(nullptr, &intType));
}

} // namespace
} // namespace tvmplus
