// runtime/vm/core/tests/TraitsKindsTest.cpp
//
// Traits made on demand (catch scopes, instantiated types), the static type
// a binding yields, and the Traits' own text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/SlotLayout.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/tests/TraitsFixture.h"

namespace tvmplus {
namespace {

class TraitsKindsTest : public TraitsFixture {
protected:
    Binding bindingOf(Traits* t, const char* name)
    {
        return t->getTraitsBindings()->findBinding(core()->internStringLatin1(name), core()->publicNamespace());
    }
};

TEST_F(TraitsKindsTest, CatchScopeHasOneSlotAfterThePlainObject)
{
    struct Case {
        const char* type;
        SlotStorageKind kind;
        uint32_t areaSize;
    };
    for (const Case& c : {Case{"int", kSlotInt, 4}, Case{"String", kSlotString, 8}, Case{nullptr, kSlotAtom, 8},
                          Case{"Number", kSlotDouble, 8}}) {
        SCOPED_TRACE(c.type ? c.type : "*");
        String* name = core()->internStringLatin1("e");
        Traits* t = Traits::newCatchTraits(toplevel(), pool(), typeNameAt(c.type), name, core()->publicNamespace());
        EXPECT_EQ(t->kind(), TraitsKind::Catch);
        EXPECT_TRUE(t->hasFlag(Traits::kFinal));
        EXPECT_TRUE(t->isResolved());
        TraitsBindings* b = t->getTraitsBindings();
        ASSERT_TRUE(b->hasLayout());
        EXPECT_EQ(b->slotCount(), 1u);
        EXPECT_EQ(b->methodCount(), 0u);
        EXPECT_EQ(bindingOf(t, "e"), makeBinding(kBindVar, 0));
        EXPECT_EQ(slotOffset(b->slotOffsetAndKind(0)), 32u);
        EXPECT_EQ(slotKind(b->slotOffsetAndKind(0)), c.kind);
        EXPECT_EQ(t->totalSize(), 32u + 8u) << "the area is aligned to 8";
        EXPECT_EQ(t->bindingType(bindingOf(t, "e")), b->slotType(0));
        EXPECT_EQ(t->hasTracedSlots(), isTracedStorage(c.kind));
    }
}

TEST_F(TraitsKindsTest, CatchScopeWithAnUnknownTypeRaises)
{
    EXPECT_NE(verifyErrorOf([&] {
        Traits::newCatchTraits(toplevel(), pool(), typeNameAt("NoSuchType"), core()->internStringLatin1("e"),
                               core()->publicNamespace());
    }),
              0);
}

TEST_F(TraitsKindsTest, ParameterizedTraitsTakeTheTemplatesShape)
{
    Traits* templ = makeClass("Vector$object", object, {}, TraitsKind::Instance, nullptr, 48);
    templ->setFlag(Traits::kDynamic);
    Traits* element = makeClass("Elem", object, {});
    String* name = core()->internStringLatin1("Vector.<Elem>");
    Traits* t = Traits::newParameterizedTraits(templ, name, core()->publicNamespace(), templ, element);
    EXPECT_EQ(t->kind(), TraitsKind::Rt);
    EXPECT_EQ(t->pool(), templ->pool());
    EXPECT_EQ(t->sizeofInstance(), 48u);
    EXPECT_TRUE(t->hasFlag(Traits::kDynamic));
    EXPECT_EQ(t->typeParameter(), element);
    EXPECT_EQ(t->name(), name);
    EXPECT_TRUE(t->isSubtype(templ));
    object->resolveWithBases(toplevel());
    t->resolveWithBases(toplevel());
    // An instantiated type has no slots of its own beyond the native part.
    EXPECT_EQ(t->totalSize() - t->hashTableOffset(), 16u);
}

TEST_F(TraitsKindsTest, BindingTypeOfEachKind)
{
    Traits* str = pool()->namedTraitsByName(core()->internStringLatin1("String"));
    Traits* num = pool()->namedTraitsByName(core()->internStringLatin1("Number"));
    Traits* c = makeClass("C", object,
                          {{kTraitSlot, "s", "String"},
                           {kTraitConst, "k", "Number"},
                           {kTraitSlot, "any", nullptr},
                           {.kind = kTraitGetter, .name = "g", .returnType = "Number"},
                           {.kind = kTraitGetter, .name = "gs", .returnType = "String"},
                           {kTraitSetter, "gs"},
                           {kTraitSetter, "onlySet"},
                           {.kind = kTraitMethod, .name = "m", .returnType = "String"}});
    object->resolveWithBases(toplevel());
    c->resolveWithBases(toplevel());
    struct Case {
        const char* name;
        Traits* type;
    };
    for (const Case& k : {Case{"s", str}, Case{"k", num}, Case{"any", nullptr}, Case{"g", num}, Case{"gs", str},
                          Case{"onlySet", nullptr}, Case{"m", nullptr}}) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(c->bindingType(bindingOf(c, k.name)), k.type);
    }
    EXPECT_EQ(c->bindingType(kBindingNone), nullptr);
    EXPECT_EQ(c->bindingType(kBindingAmbiguous), nullptr);
}

TEST_F(TraitsKindsTest, PrintNamesKindAndDomain)
{
    Traits* c = makeClass("C", object, {});
    Traits* catchScope = Traits::newCatchTraits(toplevel(), pool(), typeNameAt(nullptr), core()->internStringLatin1("e"),
                                                core()->publicNamespace());
    char domain[24];
    std::snprintf(domain, sizeof(domain), "@%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pool()->domain())));
    struct Case {
        Traits* traits;
        std::string text;
    };
    for (const Case& k : {Case{c, std::string("::C, type:instance,domain:") + domain},
                          Case{catchScope, std::string("::e, type:catch,domain:") + domain}}) {
        StringBuffer out(gc());
        TextWriter writer(&out);
        k.traits->print(writer);
        EXPECT_EQ(std::string(out.c_str()), k.text);
    }
    // This pool declares no namespaces.
    EXPECT_EQ(c->namespaceIndexInPool(), -1);
}

} // namespace
} // namespace tvmplus
