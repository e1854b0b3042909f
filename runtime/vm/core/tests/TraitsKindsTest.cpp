// runtime/vm/core/tests/TraitsKindsTest.cpp
//
// Traits made on demand (catch scopes, instantiated types), the static type
// a binding yields, and the Traits' own text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/SlotInitialValues.h"
#include "runtime/vm/core/SlotLayout.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/tests/TraitsFixture.h"

namespace tvmplus {
namespace {

// Checks Traits that are built from pool bytes or made on demand, then reads back their bindings,
// slot layout, initial values and printed text. A test usually declares members with makeClass,
// resolves the Traits so that layout and initialiser exist, and then asks for bindings by name.
// Types are compared by pointer, which works because the fixture's constructor registers each
// builtin once in the pool.
class TraitsKindsTest : public TraitsFixture {
protected:
    // Searches the public namespace only, so it finds members whose Decl leaves ns null. A name
    // that is not there comes back as a binding value such as kBindingNone, not as an error.
    Binding bindingOf(Traits* t, const char* name)
    {
        return t->getTraitsBindings()->findBinding(
            core()->internStringLatin1(name), core()->publicNamespace());
    }
};

// Each case makes a catch scope for one exception type and checks the single slot's binding,
// offset, storage kind and traced state. A null type is written as name index 0, which stands for
// the untyped case.
TEST_F(TraitsKindsTest, CatchScopeHasOneSlotAfterThePlainObject)
{
    struct Case {
        const char* type;
        SlotStorageKind kind;
        uint32_t areaSize;
    };
    for (const Case& c : { Case { "int", kSlotInt, 4 }, Case { "String", kSlotString, 8 },
             Case { nullptr, kSlotAtom, 8 }, Case { "Number", kSlotDouble, 8 } }) {
        SCOPED_TRACE(c.type ? c.type : "*");
        String* name = core()->internStringLatin1("e");
        Traits* t
            = Traits::newCatchTraits(toplevel(), pool(), typeNameAt(c.type), name, core()->publicNamespace());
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
        // The slot starts at 32. An int ends at 36, which rounds up to 40, so the 4-byte and
        // 8-byte kinds give the same total.
        EXPECT_EQ(t->totalSize(), 32u + 8u) << "the area is aligned to 8";
        EXPECT_EQ(t->bindingType(bindingOf(t, "e")), b->slotType(0));
        // The traced flag has to agree with the slot's storage kind, since the collector must not
        // miss a reference held in the slot.
        EXPECT_EQ(t->hasTracedSlots(), isTracedStorage(c.kind));
    }
}

TEST_F(TraitsKindsTest, CatchScopeWithAnUnknownTypeRaises)
{
    // typeNameAt gives the name a multiname, but no Traits is registered under it, so the type
    // lookup fails. Passing a toplevel matters: with one, the failure is raised. verifyErrorOf
    // answers 0 when nothing was raised, hence the test for non-zero.
    EXPECT_NE(verifyErrorOf([&] {
        Traits::newCatchTraits(toplevel(), pool(), typeNameAt("NoSuchType"), core()->internStringLatin1("e"),
            core()->publicNamespace());
    }),
        0);
}

TEST_F(TraitsKindsTest, ParameterizedTraitsTakeTheTemplatesShape)
{
    // The size 48 differs from makeClass's default of 32, so the later size check can only pass if
    // the size comes from the template.
    Traits* templ = makeClass("Vector$object", object, {}, TraitsKind::Instance, nullptr, 48);
    // Set before instantiation, so that the new type can take the flag over from its template.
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
    // The getter and setter named "gs" share one name and are looked up as one binding.
    Traits* c = makeClass("C", object,
        { { kTraitSlot, "s", "String" }, { kTraitConst, "k", "Number" }, { kTraitSlot, "any", nullptr },
            { .kind = kTraitGetter, .name = "g", .returnType = "Number" },
            { .kind = kTraitGetter, .name = "gs", .returnType = "String" }, { kTraitSetter, "gs" },
            { kTraitSetter, "onlySet" }, { .kind = kTraitMethod, .name = "m", .returnType = "String" } });
    object->resolveWithBases(toplevel());
    c->resolveWithBases(toplevel());
    struct Case {
        const char* name;
        Traits* type;
    };
    // A null type here means untyped. Reading "gs" yields the getter's type; "onlySet" has no
    // getter to take a type from. "m" yields null although the method returns String, because the
    // binding's type is that of the member read as a value, not of a call's result.
    for (const Case& k : { Case { "s", str }, Case { "k", num }, Case { "any", nullptr }, Case { "g", num },
             Case { "gs", str }, Case { "onlySet", nullptr }, Case { "m", nullptr } }) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(c->bindingType(bindingOf(c, k.name)), k.type);
    }
    // These two are lookup outcomes that name no member, and asking for their type must still
    // answer null.
    EXPECT_EQ(c->bindingType(kBindingNone), nullptr);
    EXPECT_EQ(c->bindingType(kBindingAmbiguous), nullptr);
}

TEST_F(TraitsKindsTest, PrintNamesKindAndDomain)
{
    Traits* c = makeClass("C", object, {});
    Traits* catchScope = Traits::newCatchTraits(
        toplevel(), pool(), typeNameAt(nullptr), core()->internStringLatin1("e"), core()->publicNamespace());
    // Room for "@", 16 hexadecimal digits and the terminator, 18 bytes in all. The zero padding
    // keeps the width fixed: a domain at 0x1000 prints as @0000000000001000.
    char domain[24];
    std::snprintf(domain, sizeof(domain), "@%016llX",
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pool()->domain())));
    struct Case {
        Traits* traits;
        std::string text;
    };
    for (const Case& k : { Case { c, std::string("::C, type:instance,domain:") + domain },
             Case { catchScope, std::string("::e, type:catch,domain:") + domain } }) {
        // A fresh buffer per case, so the second text does not follow the first.
        StringBuffer out(gc());
        TextWriter writer(&out);
        k.traits->print(writer);
        EXPECT_EQ(std::string(out.c_str()), k.text);
    }
    // This pool declares no namespaces.
    EXPECT_EQ(c->namespaceIndexInPool(), -1);
}

// An initialiser is needed just when a slot's starting value differs from its zero default.
// Boolean false needs none and true does; a Number starts as NaN and an untyped slot as undefined,
// so both need one without any declared value. Untyped null needs one too, matching
// ZeroDefaultsPerType, where kNullObjectAtom without a type is not a zero default.
TEST_F(TraitsKindsTest, SlotsWithValuesGetAnInitialiser)
{
    struct Case {
        const char* label;
        Decl slot;
        bool needsInit;
    };
    const Case cases[] = {
        { "int without value", { kTraitSlot, "a", "int" }, false },
        { "String without value", { kTraitSlot, "a", "String" }, false },
        { "Boolean = false",
            { .kind = kTraitSlot, .name = "a", .type = "Boolean", .valueKind = kConstantFalse }, false },
        { "Boolean = true",
            { .kind = kTraitConst, .name = "a", .type = "Boolean", .valueKind = kConstantTrue }, true },
        { "Number without value (NaN)", { kTraitSlot, "a", "Number" }, true },
        { "untyped without value (undefined)", { kTraitSlot, "a", nullptr }, true },
        { "untyped = null", { .kind = kTraitSlot, .name = "a", .valueKind = kConstantNull }, true },
    };
    object->resolveWithBases(toplevel());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Reusing the name "C" is harmless, since makeClass does not register its Traits by name
        // in the pool.
        Traits* t = makeClass("C", object, { c.slot });
        t->resolveWithBases(toplevel());
        EXPECT_EQ(t->init() != nullptr, c.needsInit);
        if (c.needsInit) {
            EXPECT_EQ(t->init()->declaringTraits(), t);
            EXPECT_TRUE(t->init()->hasFlag(MethodInfo::kInitializer));
        }
    }
    // A declared initialiser is kept; it stores the values itself.
    Traits* withInit = makeClass("D", object, { { kTraitSlot, "a", "Number" } });
    MethodInfo* declared = MethodInfo::create(gc(), nullptr, 0);
    // Set before resolving, so that resolveWithBases finds an initialiser present and leaves it in
    // place.
    withInit->setInit(declared);
    withInit->resolveWithBases(toplevel());
    EXPECT_EQ(withInit->init(), declared);
}

TEST_F(TraitsKindsTest, VisitorSeesOnlyValuesToStoreWithTheirSlotsAndTypes)
{
    Traits* base = makeClass("B", object, { { kTraitSlot, "inherited", nullptr } });
    Traits* t = makeClass("C", base,
        { { kTraitSlot, "zero", "int" },
            { .kind = kTraitConst, .name = "yes", .type = "Boolean", .valueKind = kConstantTrue },
            { kTraitSlot, "nan", "Number" } });
    t->resolveWithBases(toplevel());
    // Records the visits in order, so the checks below cover the sequence as well as the values.
    struct Seen : SlotInitialValueVisitor {
        std::vector<std::tuple<Atom, uint32_t, Traits*>> values;
        void visit(Atom value, uint32_t slot, Traits* type) override
        {
            values.emplace_back(value, slot, type);
        }
    } seen;
    // Slots count from 0 along the base chain: inherited is 0, zero is 1, yes is 2 and nan is 3.
    // The int slot is passed over because its value is already the zero default, leaving two
    // visits.
    t->visitSlotInitialValues(seen, toplevel(), t->getTraitsBindings());
    Traits* boolean = pool()->namedTraitsByName(core()->internStringLatin1("Boolean"));
    Traits* number = pool()->namedTraitsByName(core()->internStringLatin1("Number"));
    // Own declarations only, numbered after the inherited slot.
    ASSERT_EQ(seen.values.size(), 2u);
    EXPECT_EQ(seen.values[0], std::make_tuple(kTrueAtom, 2u, boolean));
    EXPECT_EQ(std::get<1>(seen.values[1]), 3u);
    EXPECT_EQ(std::get<2>(seen.values[1]), number);
    // NaN does not compare equal to itself, so the atom is decoded and tested with isnan.
    EXPECT_TRUE(std::isnan(atomDoubleValue(std::get<0>(seen.values[1]))));
}

TEST_F(TraitsKindsTest, ZeroDefaultsPerType)
{
    Traits* boolean = pool()->namedTraitsByName(core()->internStringLatin1("Boolean"));
    Traits* integer = pool()->namedTraitsByName(core()->internStringLatin1("int"));
    Traits* number = pool()->namedTraitsByName(core()->internStringLatin1("Number"));
    Traits* string = pool()->namedTraitsByName(core()->internStringLatin1("String"));
    struct Case {
        Atom value;
        const Traits* type;
        bool zero;
    };
    // The type decides which atoms count as zero. Both null atoms do for String, but only
    // kNullAtom does for an untyped slot. An int atom 0 counts for Number, as it becomes 0.0,
    // while -0.0 does not: its sign bit is set, so its bytes are not all zero.
    const Case cases[] = {
        { kNullAtom, nullptr, true },
        { kNullObjectAtom, nullptr, false },
        { kUndefinedAtom, nullptr, false },
        { kNullAtom, object, true },
        { kFalseAtom, boolean, true },
        { kTrueAtom, boolean, false },
        { kZeroIntAtom, integer, true },
        { intToAtom(1), integer, false },
        { kZeroIntAtom, number, true },
        { core()->doubleToAtom(0.0), number, true },
        { core()->doubleToAtom(-0.0), number, false },
        { core()->nanAtom(), number, false },
        { kNullStringAtom, string, true },
        { kNullObjectAtom, string, true },
        { kUndefinedAtom, string, false },
    };
    // The index is printed on failure to identify the row; 10, for example, is the -0.0 case.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(isZeroDefault(cases[i].value, cases[i].type), cases[i].zero) << i;
}

} // namespace
} // namespace tvmplus
