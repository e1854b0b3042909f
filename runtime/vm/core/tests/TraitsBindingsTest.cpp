// runtime/vm/core/tests/TraitsBindingsTest.cpp
//
// Bindings built from declarations: slots and their layout, method ids and
// accessor pairs, the override rules and their VerifyErrors, rebuilding,
// and the iterator over every level.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/SlotLayout.h"
#include "runtime/vm/core/TraitsBindingsIterator.h"
#include "runtime/vm/core/TraitsMetadata.h"
#include "runtime/vm/core/tests/TraitsFixture.h"

namespace tvmplus {
namespace {

// Builds small class and interface declarations through the fixture, resolves them against their
// bases, and checks the resulting bindings: slot offsets, method ids, raised errors and lookups by
// name and namespace. The usual path is makeClass, then resolveWithBases, then getTraitsBindings,
// whose tables are built on demand and may be discarded and built again. Later tests place those
// bindings next to their users: the garbage collector, which traces instances by the slot map, the
// per-level metadata lookup, and the iterator. The two helpers below fetch the bindings afresh on
// each call, so they also work after a drop, but they build them if none are present.
class TraitsBindingsTest : public TraitsFixture {
protected:
    // Looks the name up in the public namespace, so a member declared under a protected, interface
    // or versioned namespace needs a direct findBinding call with that namespace instead.
    Binding bindingOf(Traits* t, const char* name)
    {
        return t->getTraitsBindings()->findBinding(
            core()->internStringLatin1(name), core()->publicNamespace());
    }
    // Goes from name to binding, from binding to id, and from id to the packed offset and kind, of
    // which the offset is kept. The name must be that of a slot or const: methods are numbered
    // separately, also from 0, so a method's id would pick an unrelated slot.
    uint32_t offsetOf(Traits* t, const char* name)
    {
        return slotOffset(t->getTraitsBindings()->slotOffsetAndKind(bindingId(bindingOf(t, name))));
    }
};

TEST_F(TraitsBindingsTest, SlotLayoutOrderAndPointerMap)
{
    Traits* c = makeClass("C", object,
        { { kTraitSlot, "a", "Number" }, { kTraitSlot, "b", "int" }, { kTraitSlot, "c", "String" },
            { kTraitConst, "d", "Boolean" }, { kTraitSlot, "e", nullptr } });
    // Object is resolved while C is not yet, which lets the next call show what an unresolved
    // class gets: names, kinds and ids, but no offsets.
    object->resolveWithBases(toplevel());
    // Without layout first: bindings only.
    TraitsBindings* plain = c->getTraitsBindings();
    EXPECT_FALSE(plain->hasLayout());
    // The const counts as a slot too: it has an id and storage like the other four and differs in
    // its binding kind.
    EXPECT_EQ(plain->slotCount(), 5u);
    EXPECT_EQ(bindingKind(bindingOf(c, "d")), kBindConst);

    c->resolveWithBases(toplevel());
    EXPECT_TRUE(c->isResolved());
    TraitsBindings* full = c->getTraitsBindings();
    EXPECT_TRUE(full->hasLayout());
    EXPECT_NE(full, plain) << "resolution rebuilds with layout";
    // 32-bit slots first, then references, then doubles, after the 32-byte
    // native part.
    EXPECT_EQ(offsetOf(c, "b"), 32u);
    EXPECT_EQ(offsetOf(c, "d"), 36u);
    EXPECT_EQ(offsetOf(c, "c"), 40u);
    EXPECT_EQ(offsetOf(c, "e"), 48u);
    EXPECT_EQ(offsetOf(c, "a"), 56u);
    EXPECT_EQ(slotKind(full->slotOffsetAndKind(bindingId(bindingOf(c, "c")))), kSlotString);
    EXPECT_EQ(full->slotType(bindingId(bindingOf(c, "b")))->builtinType(), kBuiltinInt);
    // A slot declared without a type reports a null type, so callers of slotType must be ready for
    // null even when the id is valid.
    EXPECT_EQ(full->slotType(bindingId(bindingOf(c, "e"))), nullptr);
    EXPECT_EQ(full->slotAreaSize(), 32u);
    EXPECT_EQ(c->totalSize(), 64u);

    // Only the reference slots are traced: words 2 and 4 of the slot area.
    EXPECT_TRUE(c->hasTracedSlots());
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(c->slotWordIsTraced(k), k == 2 || k == 4) << "word " << k;

    // A subclass's slots follow the base's.
    Traits* d = makeClass("D", c, { { kTraitSlot, "f", "int" } });
    d->resolveWithBases(toplevel());
    // The base's total size, 64, is the first free offset in D. The added int ends at 68 and the
    // total is rounded up to 72. The word index still counts from offset 32, so f is word (64 -
    // 32) / 4 = 8.
    EXPECT_EQ(offsetOf(d, "f"), 64u);
    EXPECT_EQ(d->getTraitsBindings()->slotCount(), 6u);
    EXPECT_EQ(d->totalSize(), 72u);
    EXPECT_FALSE(d->slotWordIsTraced(8)) << "an int slot";
}

TEST_F(TraitsBindingsTest, ClassWithoutReferencesHasABareMap)
{
    // Both slots hold plain numbers, so no word of the slot area needs tracing.
    Traits* c = makeClass("C", object, { { kTraitSlot, "n", "Number" }, { kTraitSlot, "i", "int" } });
    c->resolveWithBases(toplevel());
    EXPECT_FALSE(c->hasTracedSlots());
    // A large slot area takes the map out of the word.
    std::vector<Decl> many;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("s" + std::to_string(i));
    // The declarations keep raw c_str() pointers into names, so names is filled completely before
    // the first pointer is taken. Adding a string afterwards could reallocate the vector and leave
    // the earlier pointers dangling.
    for (const std::string& n : names)
        many.push_back({ kTraitSlot, n.c_str(), "String" });
    Traits* big = makeClass("Big", object, many);
    big->resolveWithBases(toplevel());
    EXPECT_TRUE(big->hasTracedSlots());
    EXPECT_TRUE(big->slotWordIsTraced(0));
    // Forty references of 8 bytes fill 320 bytes, or 80 words numbered 0 to 79. The last reference
    // starts at word 78.
    EXPECT_TRUE(big->slotWordIsTraced(78));
    EXPECT_FALSE(big->slotWordIsTraced(79)) << "the second half of the last reference";
}

TEST_F(TraitsBindingsTest, MethodIdsAndAccessorPairs)
{
    // Ids follow declaration order: f takes 0, the x pair 1 and 2, and ro 3 with 4 kept free for a
    // setter. That makes the method count 5 although four methods are declared.
    Traits* base = makeClass("Base", object,
        { { kTraitMethod, "f" }, { kTraitGetter, "x" }, { kTraitSetter, "x" }, { kTraitGetter, "ro" } });
    base->resolveWithBases(toplevel());
    TraitsBindings* b = base->getTraitsBindings();
    EXPECT_EQ(bindingOf(base, "f"), makeBinding(kBindMethod, 0));
    // The getter and setter of one name share a kind-7 binding over two
    // consecutive ids: the getter's and, one above, the setter's.
    const Binding x = bindingOf(base, "x");
    EXPECT_EQ(bindingKind(x), kBindGetSet);
    EXPECT_EQ(getterMethodId(x), 1u);
    EXPECT_EQ(setterMethodId(x), 2u);
    EXPECT_TRUE(b->method(getterMethodId(x))->flags() & MethodInfo::kIsGetter);
    EXPECT_TRUE(b->method(setterMethodId(x))->flags() & MethodInfo::kIsSetter);
    // A lone getter still reserves two ids.
    EXPECT_EQ(bindingOf(base, "ro"), makeBinding(kBindGet, 3));
    EXPECT_EQ(b->methodCount(), 5u);

    // Overrides keep the ids; a setter added to an inherited getter joins it.
    Traits* sub = makeClass("Sub", base,
        { { kTraitMethod, "f", nullptr, TraitRecord::kOverride },
            { kTraitSetter, "x", nullptr, TraitRecord::kOverride }, { kTraitSetter, "ro" },
            { kTraitMethod, "g" } });
    sub->resolveWithBases(toplevel());
    TraitsBindings* s = sub->getTraitsBindings();
    EXPECT_EQ(bindingOf(sub, "f"), makeBinding(kBindMethod, 0));
    EXPECT_NE(s->method(0), b->method(0)) << "the override runs for id 0";
    EXPECT_EQ(s->method(getterMethodId(x)), b->method(getterMethodId(x))) << "the getter is inherited";
    EXPECT_NE(s->method(setterMethodId(x)), b->method(setterMethodId(x)));
    // The new setter moves into id 4, which the lone getter had reserved. The id in the binding
    // stays 3 and just the kind changes, so code that calls the getter by id 3 still reaches it.
    EXPECT_EQ(bindingOf(sub, "ro"), makeBinding(kBindGetSet, 3));
    // New methods start at the base's count, 5. The two overrides and the joined setter use up no
    // new ids, hence a total of 6.
    EXPECT_EQ(bindingOf(sub, "g"), makeBinding(kBindMethod, 5));
    EXPECT_EQ(s->methodCount(), 6u);
}

TEST_F(TraitsBindingsTest, IllegalOverridesRaise1053)
{
    Traits* base = makeClass("Base", object,
        { { kTraitMethod, "f" }, { kTraitGetter, "x" }, { kTraitSetter, "x" },
            { kTraitMethod, "fin", nullptr, TraitRecord::kFinal }, { kTraitSlot, "v", "int" } });
    base->resolveWithBases(toplevel());
    // One declaration to add to a subclass of Base, with the VerifyError number expected from
    // resolving it. Zero stands for no error.
    struct Case {
        const char* what;
        Decl decl;
        int32_t error;
    };
    const Case cases[] = {
        { "override omitted", { kTraitMethod, "f" }, 1053 },
        { "override of nothing", { kTraitMethod, "g", nullptr, TraitRecord::kOverride }, 1053 },
        { "setter of a pair without override", { kTraitSetter, "x" }, 1053 },
        { "method over an accessor", { kTraitMethod, "x", nullptr, TraitRecord::kOverride }, 1053 },
        { "method over a slot", { kTraitMethod, "v", nullptr, TraitRecord::kOverride }, 1053 },
        { "override of a final method", { kTraitMethod, "fin", nullptr, TraitRecord::kOverride }, 1053 },
        { "a legal override", { kTraitMethod, "f", nullptr, TraitRecord::kOverride }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a Sub of its own, so a resolution that raised an error leaves nothing
        // behind for the next case.
        Traits* sub = makeClass("Sub", base, { c.decl });
        EXPECT_EQ(verifyErrorOf([&] { sub->resolveWithBases(toplevel()); }), c.error);
    }
    // Without a toplevel nothing is raised: an illegal override is taken as
    // a new method (the bytes are trusted to have been verified).
    Traits* quiet = makeClass("Quiet", base, { { kTraitMethod, "f" }, { kTraitMethod, "h" } });
    EXPECT_EQ(verifyErrorOf([&] { quiet->resolveWithBases(nullptr); }), 0);
    // Base uses ids 0 to 3: f, the x pair and fin. Taken as a new method, Quiet's f gets 4 instead
    // of the inherited 0, so a call through id 0 does not run it.
    EXPECT_EQ(bindingOf(quiet, "f"), makeBinding(kBindMethod, 4));
    EXPECT_EQ(bindingOf(quiet, "h"), makeBinding(kBindMethod, 5));
}

TEST_F(TraitsBindingsTest, DataMembersInAnInterfaceRaise1057)
{
    Traits* bad = makeClass(
        "IBad", nullptr, { { kTraitMethod, "m" }, { kTraitSlot, "v", "int" } }, TraitsKind::Interface);
    // The build is called directly, without resolving first, which shows that the rule is applied
    // while the bindings are being built. The accessor in the second interface passes because it
    // is made of methods and needs no storage.
    EXPECT_EQ(verifyErrorOf([&] { bad->buildTraitsBindings(toplevel(), false); }), 1057);
    Traits* good = makeClass(
        "IGood", nullptr, { { kTraitMethod, "m" }, { kTraitGetter, "p" } }, TraitsKind::Interface);
    EXPECT_EQ(verifyErrorOf([&] { good->buildTraitsBindings(toplevel(), false); }), 0);
}

TEST_F(TraitsBindingsTest, SlotIdsHolesAndConflicts)
{
    // Declared ids 2 and 4 among four declarations: slots 1 and 3 (0-based 0
    // and 2) are holes, laid out as untyped references.
    Traits* c = makeClass("C", object,
        { { kTraitSlot, "a", "int", 0, 2 }, { kTraitSlot, "b", "Number", 0, 4 }, { kTraitMethod, "m1" },
            { kTraitMethod, "m2" } });
    c->resolveWithBases(toplevel());
    TraitsBindings* b = c->getTraitsBindings();
    EXPECT_EQ(b->slotCount(), 4u);
    EXPECT_EQ(bindingOf(c, "a"), makeBinding(kBindVar, 1));
    EXPECT_EQ(bindingOf(c, "b"), makeBinding(kBindVar, 3));
    EXPECT_EQ(slotKind(b->slotOffsetAndKind(0)), kSlotAtom);
    EXPECT_EQ(slotKind(b->slotOffsetAndKind(2)), kSlotAtom);
    EXPECT_EQ(b->slotType(0), nullptr);

    // A subclass that declares an inherited slot id; a name declared twice.
    Traits* clash = makeClass("Clash", c, { { kTraitSlot, "z", "int", 0, 1 } });
    EXPECT_EQ(verifyErrorOf([&] { clash->resolveWithBases(toplevel()); }), 1053);
    Traits* twice = makeClass("Twice", object, { { kTraitSlot, "a", "int" }, { kTraitSlot, "a", "int" } });
    EXPECT_EQ(verifyErrorOf([&] { twice->resolveWithBases(toplevel()); }), 1107);
    // Id 9 exceeds the number of declarations, which is one. The bound keeps a single large id
    // from demanding a huge run of holes.
    Traits* beyond = makeClass("Beyond", object, { { kTraitSlot, "a", "int", 0, 9 } });
    EXPECT_EQ(verifyErrorOf([&] { beyond->resolveWithBases(toplevel()); }), 1107);
}

TEST_F(TraitsBindingsTest, DroppedBindingsAreRebuiltAlike)
{
    Traits* c = makeClass("C", object, { { kTraitSlot, "s", "String" }, { kTraitMethod, "m" } });
    c->resolveWithBases(toplevel());
    TraitsBindings* first = c->getTraitsBindings();
    // The capacity is copied out now because the first bindings must not be read once they have
    // been dropped and a collection has run.
    const uint32_t firstCapacity = first->table()->capacity();
    // The size hint is stored on the Traits itself as a power of two, 2^1 = 2 entries, so it
    // outlives the bindings and is there for the rebuild.
    EXPECT_EQ(c->bindingsSizeLog2(), 1) << "two entries";
    c->dropBindings();
    rootAll();
    collect();
    TraitsBindings* again = c->getTraitsBindings();
    // The rebuild must give the same ids and offsets as before, since instances and code that rely
    // on the earlier layout may still exist.
    EXPECT_TRUE(again->hasLayout()) << "a resolved Traits rebuilds with layout";
    EXPECT_EQ(again->slotOffsetAndKind(0), makeOffsetAndKind(32, kSlotString));
    EXPECT_EQ(bindingOf(c, "m"), makeBinding(kBindMethod, 0));
    EXPECT_EQ(again->table()->capacity(), firstCapacity);
}

// The first build sizes its table for the declarations instead of growing
// it: every binding is there, and a rebuild ends at the same size.
TEST_F(TraitsBindingsTest, FirstBuildIsSizedForItsDeclarations)
{
    // All the names are made before any declaration points at their characters, as growing this
    // vector later could move them.
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("d" + std::to_string(i));
    std::vector<Decl> decls;
    for (int i = 0; i < 40; ++i)
        decls.push_back({ i % 2 ? kTraitMethod : kTraitSlot, names[size_t(i)].c_str() });
    Traits* c = makeClass("Wide", object, decls);
    c->resolveWithBases(toplevel());
    TraitsBindings* first = c->getTraitsBindings();
    const uint32_t firstCapacity = first->table()->capacity();
    EXPECT_EQ(first->table()->count(), 40u);
    // With 40 entries the right side is 5 * 40 + 1 = 201, so the capacity must be at least 51: the
    // entries may fill at most four fifths of the table, with a little to spare. The arithmetic is
    // 64-bit so that it cannot wrap.
    EXPECT_GE(4 * uint64_t(firstCapacity), 5 * uint64_t(40) + 1) << "room for every declaration";
    for (int i = 0; i < 40; ++i)
        EXPECT_NE(bindingOf(c, names[size_t(i)].c_str()), 0u) << names[size_t(i)];
    c->dropBindings();
    rootAll();
    collect();
    TraitsBindings* again = c->getTraitsBindings();
    EXPECT_EQ(again->table()->capacity(), firstCapacity);
    for (int i = 0; i < 40; ++i)
        EXPECT_NE(bindingOf(c, names[size_t(i)].c_str()), 0u) << names[size_t(i)];
}

TEST_F(TraitsBindingsTest, BindingsAreHeldWeaklyAndRebuiltAfterACollection)
{
    Traits* c = makeClass("C", object, { { kTraitSlot, "s", "String" }, { kTraitMethod, "m" } });
    c->resolveWithBases(toplevel());
    rootAll();
    const TraitsBindings* built = c->getTraitsBindings();
    // The recently-built cache keeps them through a collection.
    collect();
    // currentBindings() reports what is there without building, unlike getTraitsBindings(). From
    // here until the null check below, nothing may call bindingOf or offsetOf, as either would
    // build new bindings and hide the result.
    EXPECT_EQ(c->currentBindings(), built);
    // Out of the cache, nothing else holds them.
    core()->bindingsCache().flush();
    collect();
    EXPECT_EQ(c->currentBindings(), nullptr);
    TraitsBindings* rebuilt = c->getTraitsBindings();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->hasLayout());
    EXPECT_EQ(rebuilt->slotOffsetAndKind(0), makeOffsetAndKind(32, kSlotString));
    EXPECT_EQ(bindingOf(c, "m"), makeBinding(kBindMethod, 0));
    // The rebuilt bindings are again the current ones, so the lookups in between shared a single
    // rebuild.
    EXPECT_EQ(c->currentBindings(), rebuilt);
}

TEST_F(TraitsBindingsTest, ProtectedMembersFollowEachLevelsProtectedNamespace)
{
    Namespace* baseProtected = Namespace::create(
        gc(), kUndefinedAtom, core()->internStringLatin1("Base"), Namespace::kProtected, 0);
    Namespace* subProtected = Namespace::create(
        gc(), kUndefinedAtom, core()->internStringLatin1("Sub"), Namespace::kProtected, 0);
    // Base's p is declared under baseProtected, which is also passed as the class's own protected
    // namespace. That second use is what lets a subclass recognise the member as protected and
    // carry it over to its own namespace.
    Traits* base = makeClass("Base", object, { { kTraitMethod, "p", nullptr, 0, 0, 0, baseProtected } },
        TraitsKind::Instance, baseProtected);
    Traits* mid = makeClass("Mid", base, {}, TraitsKind::Instance, subProtected);
    // An override under the subclass's own protected namespace takes over
    // the base's protected method.
    Traits* sub = makeClass("Sub", base,
        { { kTraitMethod, "p", nullptr, TraitRecord::kOverride, 0, 0, subProtected } }, TraitsKind::Instance,
        subProtected);
    sub->resolveWithBases(toplevel());
    mid->resolveWithBases(toplevel());
    String* p = core()->internStringLatin1("p");
    // The names match across two different namespaces, so the override takes over id 0 and does
    // not add a second method. A call by id made for Base then runs Sub's version.
    EXPECT_EQ(sub->getTraitsBindings()->findBinding(p, subProtected), makeBinding(kBindMethod, 0));
    EXPECT_NE(sub->getTraitsBindings()->method(0), base->getTraitsBindings()->method(0));

    // Mid declares nothing but holds p under its own protected namespace;
    // the member was declared by Base.
    EXPECT_EQ(mid->getTraitsBindings()->table()->get(p, subProtected), makeBinding(kBindMethod, 0));
    // Starts as null so that the final check proves the call filled it in. Finding the entry in
    // Mid's table is not enough to name the declarer; the search has to go on to the level that
    // declared it.
    Traits* declarer = nullptr;
    EXPECT_EQ(mid->getTraitsBindings()->findBindingAndDeclarer(Multiname(subProtected, p), &declarer),
        makeBinding(kBindMethod, 0));
    EXPECT_EQ(declarer, base);
}

TEST_F(TraitsBindingsTest, PublicMembersImplementInterfaceMembers)
{
    Namespace* ifaceNs
        = Namespace::create(gc(), kUndefinedAtom, core()->internStringLatin1("pkg:I"), Namespace::kPublic, 0);
    Traits* iface = makeClass("I", nullptr,
        { { kTraitMethod, "run", nullptr, 0, 0, 0, ifaceNs },
            { kTraitGetter, "size", nullptr, 0, 0, 0, ifaceNs },
            { kTraitMethod, "missing", nullptr, 0, 0, 0, ifaceNs } },
        TraitsKind::Interface);
    // The class declares its members in the public namespace, not in the interface's. The build
    // adds a second entry under the interface's namespace for each interface member that has a
    // public counterpart.
    Traits* c = makeClass("C", object,
        { { kTraitMethod, "run" }, { kTraitGetter, "size" }, { kTraitSetter, "size" } }, TraitsKind::Instance,
        nullptr, 32, { iface });
    // "missing" has no implementation, which resolution with a toplevel
    // refuses; without one it goes on and the bindings are complete.
    iface->resolveWithBases(toplevel());
    c->resolveWithBases(nullptr);
    TraitsBindings* b = c->getTraitsBindings();
    String* run = core()->internStringLatin1("run");
    String* size = core()->internStringLatin1("size");
    EXPECT_EQ(b->findBinding(run, ifaceNs), bindingOf(c, "run"));
    EXPECT_EQ(b->findBinding(size, ifaceNs), bindingOf(c, "size"));
    // The interface declares just a getter, yet the entry holds the class's whole binding, so the
    // setter is reachable through the interface's namespace too.
    EXPECT_EQ(bindingKind(b->findBinding(size, ifaceNs)), kBindGetSet);
    EXPECT_EQ(b->findBinding(core()->internStringLatin1("missing"), ifaceNs), kBindingNone);
    // The subtype relation comes from the declared interface list and holds even though one member
    // has no implementation.
    EXPECT_TRUE(c->isSubtype(iface));
}

TEST_F(TraitsBindingsTest, DeclarationsAreKeyedAtTheLowestVersionOfTheirNamespaces)
{
    // The unnamed public namespace at API indices 1, 2, 4 and 5 (versions 1,
    // 3, 4 and 6 in series 0).
    const auto publicAt = [&](int32_t apiIndex) {
        return core()->internNamespace(
            core()->newNamespaceForIndex(core()->emptyString(), Namespace::kPublic, apiIndex));
    };
    Namespace* v1 = publicAt(1);
    Namespace* v3 = publicAt(2);
    Namespace* v4 = publicAt(4);
    Namespace* v6 = publicAt(5);
    pool()->setAllowsNamespaceSetNames(true);
    Traits* c = makeClass("C", object,
        { { kTraitMethod, "m", nullptr, 0, 0, 0, v6 }, { kTraitSlot, "s", nullptr, 0, 0, 0, v6 } });
    // Both names become the set {v6, v3}: first v6, lowest version 3.
    NamespaceSet* set = NamespaceSet::create(gc(), 2);
    set->setMember(0, v6);
    set->setMember(1, v3);
    // The pool's entries are replaced after makeClass has created them under v6 and before
    // anything is resolved. Bindings are keyed from these names while they are built, so a change
    // made later would not reach a table that already exists.
    for (const char* text : { "m", "s" })
        pool()->setMultiname(nameIndex(text, v6), Multiname(set, core()->internStringLatin1(text)));
    object->resolveWithBases(toplevel());
    c->resolveWithBases(toplevel());
    TraitsBindings* b = c->getTraitsBindings();
    for (const char* text : { "m", "s" }) {
        SCOPED_TRACE(text);
        String* name = core()->internStringLatin1(text);
        const Binding found = b->findBinding(name, v6);
        EXPECT_NE(found, kBindingNone);
        EXPECT_EQ(b->findBinding(name, v3), found) << "visible from the set's lowest version";
        // Version 4 is not a member of the set, but it lies above the lowest one, 3, and that is
        // enough. Version 1 lies below it and finds nothing.
        EXPECT_EQ(b->findBinding(name, v4), found);
        EXPECT_EQ(b->findBinding(name, v1), kBindingNone) << "not below it";
    }
}

TEST_F(TraitsBindingsTest, InterfaceMembersAreFoundAtThePoolsVersion)
{
    // The fixture's pool is of API version 0: a public member declared only
    // for version 6 is invisible to it and implements nothing.
    Namespace* v6
        = core()->internNamespace(core()->newNamespaceForIndex(core()->emptyString(), Namespace::kPublic, 5));
    Namespace* ifaceNs
        = Namespace::create(gc(), kUndefinedAtom, core()->internStringLatin1("pkg:J"), Namespace::kPublic, 0);
    Traits* iface = makeClass("J", nullptr,
        { { kTraitMethod, "seen", nullptr, 0, 0, 0, ifaceNs },
            { kTraitMethod, "later", nullptr, 0, 0, 0, ifaceNs } },
        TraitsKind::Interface);
    Traits* c = makeClass("C", object,
        { { kTraitMethod, "seen" }, { kTraitMethod, "later", nullptr, 0, 0, 0, v6 } }, TraitsKind::Instance,
        nullptr, 32, { iface });
    // "later" stays unimplemented: resolved without a toplevel, see above.
    iface->resolveWithBases(toplevel());
    c->resolveWithBases(nullptr);
    TraitsBindings* b = c->getTraitsBindings();
    // Both members have names that match the interface's, but only the one declared in the plain
    // public namespace is visible at the pool's version and gets an entry under ifaceNs.
    EXPECT_EQ(b->findBinding(core()->internStringLatin1("seen"), ifaceNs), bindingOf(c, "seen"));
    EXPECT_EQ(b->findBinding(core()->internStringLatin1("later"), ifaceNs), kBindingNone);
}

// An instance whose native part is this object's fields and whose slots
// follow; it traces exactly through its Traits' pointer map.
class SlotHolder : public VHgc::GCFinalizedObject {
public:
    explicit SlotHolder(Traits* traits)
        : m_traits(traits)
    {
    }
    bool gcTrace(VHgc::GC* gc, size_t) override
    {
        // The Traits is reported along with the slots because the slot map is read from it: were
        // it collected first, the instance could no longer be traced.
        gc->traceObjectPointer(m_traits);
        m_traits->traceSlots(gc, this);
        return false;
    }
    // The offset counts bytes from the start of the object, as offsetOf returns it, and must lie
    // inside the allocation made for this class. The copy bypasses the write barriers, so it suits
    // numbers and atoms that hold no pointer; counted references need a barrier store.
    template <typename T> void setSlot(uint32_t offset, T value)
    {
        std::memcpy(reinterpret_cast<uint8_t*>(this) + offset, &value, sizeof(value));
    }
    template <typename T> T slot(uint32_t offset) const
    {
        T value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(this) + offset, sizeof(value));
        return value;
    }

private:
    Traits* m_traits;
    // Pads the native part to the 32 bytes at which the first slot is laid out.
    uint64_t m_padding[2] = {};
};
// If the base class or the fields changed size, slot offsets would overlap the native fields or
// leave a gap, so the build stops here instead.
static_assert(sizeof(SlotHolder) == 32);

TEST_F(TraitsBindingsTest, InstancesTraceOnlyTheirReferenceSlots)
{
    Traits* c = makeClass("C", object,
        { { kTraitSlot, "i", "int" }, { kTraitSlot, "s", "String" }, { kTraitSlot, "a", nullptr },
            { kTraitSlot, "n", "Number" }, { kTraitSlot, "k", nullptr } });
    c->resolveWithBases(toplevel());
    rootAll();
    // The extra size is the slot area: new already provides the 32 native bytes, so they are
    // subtracted from the total. Zeroed memory matters because the strings created below may
    // allocate before every slot is filled, and a traced slot must not hold stray bits at that
    // point.
    SlotHolder* o = new (gc(), VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocTraced,
        c->totalSize() - sizeof(SlotHolder)) SlotHolder(c);
    // The root covers the local variable o, one pointer wide, and through it keeps the instance
    // alive.
    VHgc::GCRoot root(gc(), &o, sizeof(o));
    // An int whose bits look like a pointer and a double with stray bits:
    // neither may be read as a reference.
    o->setSlot(offsetOf(c, "i"), int32_t(0x10));
    o->setSlot(offsetOf(c, "n"), 1.0e300);
    // Reference slots hold counted references, stored through the barriers.
    storeCountedField(gc(), o, reinterpret_cast<String**>(reinterpret_cast<uint8_t*>(o) + offsetOf(c, "s")),
        latin1("held by a String slot"));
    TvmCore::atomWriteBarrier(gc(), o,
        reinterpret_cast<Atom*>(reinterpret_cast<uint8_t*>(o) + offsetOf(c, "a")),
        latin1("held by an atom slot")->toAtom());
    // This slot is traced, but its atom holds the integer 5 and not a pointer. It needs no
    // barrier, and the collector has to tell it from a reference by the atom itself.
    o->setSlot(offsetOf(c, "k"), intToAtom(5));
    collect();
    EXPECT_EQ(textOf(o->slot<String*>(offsetOf(c, "s"))), "held by a String slot");
    EXPECT_EQ(textOf(String::fromAtom(o->slot<Atom>(offsetOf(c, "a")))), "held by an atom slot");

    // Clears the slots without freeing the memory, which is why o can still be read afterwards.
    // The int is zeroed together with the references.
    c->destroyInstance(o, sizeof(SlotHolder));
    EXPECT_EQ(o->slot<String*>(offsetOf(c, "s")), nullptr);
    EXPECT_EQ(o->slot<int32_t>(offsetOf(c, "i")), 0);
}

TEST_F(TraitsBindingsTest, MetadataByIndexWalksTheBaseChain)
{
    Traits* base = makeClass("Base", object, { { kTraitSlot, "v", "int" }, { kTraitMethod, "f" } });
    Traits* mid = makeClass("Mid", base, { { kTraitSlot, "w", "int", 0, 0, 0, nullptr, 2 } });
    // lastMetadata is overwritten when a later makeClass writes metadata, so w's position is
    // copied before Sub is built.
    const uint8_t* wMetadata = lastMetadata;
    Traits* sub = makeClass("Sub", mid,
        { { kTraitMethod, "f", nullptr, TraitRecord::kOverride, 0, 0, nullptr, 1 },
            { kTraitSetter, "x", nullptr, 0, 0, 0, nullptr, 3 } });
    // Sub writes two lists and this is the position of the later one, x's. The position of f's
    // list is not kept, which is why it is checked below by its first byte.
    const uint8_t* xMetadata = lastMetadata;
    sub->resolveWithBases(toplevel());

    TraitsMetadata* m = sub->getTraitsMetadata();
    // Slot ids run on through the levels: v in Base is 0 and w in Mid is 1. Sub declares no slots,
    // so the lookup has to climb to reach either.
    EXPECT_EQ(m->slotMetadata(1).position, wMetadata) << "found one level up";
    EXPECT_EQ(m->slotMetadata(0).position, nullptr) << "v carries none";
    const uint8_t* fMetadata = m->methodMetadata(0).position;
    ASSERT_NE(fMetadata, nullptr);
    EXPECT_EQ(*fMetadata, 1) << "the list of f's override: one entry";
    // A setter's metadata sits at the setter's id, one above the pair's.
    const Binding x = bindingOf(sub, "x");
    // f holds id 0, so x takes 1 and 2. The setter's list is found at 2, and id 1 has none because
    // no getter is declared.
    EXPECT_EQ(m->methodMetadata(setterMethodId(x)).position, xMetadata);
    EXPECT_EQ(m->methodMetadata(getterMethodId(x)).position, nullptr);
    EXPECT_EQ(m->methodMetadata(99).position, nullptr) << "beyond every level's count";
    EXPECT_EQ(sub->getTraitsMetadata(), m) << "kept while the cache holds it";
}

TEST_F(TraitsBindingsTest, QualifiedNameDropsTheClassMark)
{
    Traits* c = makeClass("C$", object, {});
    EXPECT_EQ(textOf(c->qualifiedName()), "C");
    // Compares the pointers, not the text: the second call returns the same string object.
    EXPECT_EQ(c->qualifiedName(), c->qualifiedName()) << "made once";
}

TEST_F(TraitsBindingsTest, IteratorWalksEveryLevelFromTheClassToTheRoot)
{
    Traits* base = makeClass("Base", object, { { kTraitMethod, "f" }, { kTraitSlot, "v", "int" } });
    // A level with no entries in the middle of the chain: the iterator must step over it and not
    // take it for the end.
    Traits* mid = makeClass("Mid", base, {});
    Traits* sub = makeClass(
        "Sub", mid, { { kTraitMethod, "f", nullptr, TraitRecord::kOverride }, { kTraitMethod, "g" } });
    sub->resolveWithBases(toplevel());

    std::vector<std::pair<std::string, Binding>> seen;
    TraitsBindingsIterator it(sub);
    const String* name;
    const Namespace* ns;
    Binding binding;
    while (it.next(name, ns, binding)) {
        seen.emplace_back(textOf(name), binding);
        EXPECT_EQ(ns, core()->publicNamespace());
    }
    // Sub's two entries (table order), Mid's none, Base's two; Object has none.
    ASSERT_EQ(seen.size(), 4u);
    // The order within one level depends on the hash table, so each level is compared as a map.
    // The split after two entries relies on the level order and on the size having been asserted
    // above.
    const std::map<std::string, Binding> subLevel(seen.begin(), seen.begin() + 2);
    const std::map<std::string, Binding> baseLevel(seen.begin() + 2, seen.end());
    EXPECT_EQ(subLevel.at("f"), makeBinding(kBindMethod, 0));
    EXPECT_EQ(subLevel.at("g"), makeBinding(kBindMethod, 1));
    // An override does not hide the base's entry, so a caller that wants each name once must keep
    // the first it meets, which belongs to the most derived class.
    EXPECT_EQ(baseLevel.at("f"), makeBinding(kBindMethod, 0)) << "the overridden member comes again";
    EXPECT_EQ(baseLevel.at("v"), makeBinding(kBindVar, 0));
    // Ended for good.
    EXPECT_FALSE(it.next(name, ns, binding));
    // An iterator that has run out reports index -1, while one made over a null Traits never
    // starts and keeps index 0. Testing the index for -1 therefore misses the null case; the
    // result of next() covers both.
    EXPECT_EQ(it.index(), -1);

    TraitsBindingsIterator none(nullptr);
    EXPECT_FALSE(none.next(name, ns, binding));
    EXPECT_EQ(none.index(), 0);
}

} // namespace
} // namespace tvmplus
