// runtime/vm/exec/tests/BuiltinLayoutTest.cpp
//
// The builtin library as the generator laid it out against the library as
// the VM lays it out on loading. Native code reaches slots through the
// generated structs and calls methods by the generated dispatch ids, so
// every row of the generated layout manifest must agree with the Traits
// and bindings the VM builds from the block.
#include <string>

#include "runtime/vm/core/ApiVersions.h"
#include "runtime/vm/core/BuiltinTypeBinding.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/SlotLayout.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/TqbRecords.h"
#include "runtime/vm/exec/tests/ParserFixture.h"

#if defined(VH_HAVE_BUILTIN_LIBRARY)
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/BuiltinLayouts.h"

namespace tvmplus {
namespace {

using builtinlib::kClassCount;
using builtinlib::kClassLayouts;
using builtinlib::kClassManifest;

class BuiltinLayoutTest : public ParserFixture {
protected:
    struct Sides {
        Traits* instance;
        Traits* classSide;
    };

    BuiltinLayoutTest()
    {
        BlockBindings bindings(&builtinlib::descriptor, builtinlib::nativeMethods, builtinlib::nativeClasses);
        m_pool = TqbParser::decodeBlock(
            core(), builtinlib::kBlock, builtinlib::kBlockSize, nullptr, nullptr, &bindings, 76);
        assignBuiltinTypes(m_pool);
    }

    // With a toplevel, a fault in the declarations raises instead of being
    // passed over.
    Toplevel* toplevel() { return m_toplevel.get(); }

    // Class i's two Traits, resolved as before the first instance is made.
    Sides sides(uint32_t i)
    {
        Sides s;
        s.classSide = m_pool->getClassTraits(i);
        s.instance = m_pool->getMethodInfo(kClassLayouts[i].constructorIndex)->declaringTraits();
        const error_test::RaisedScriptError e = error_test::raisedErrorOf([&] {
            s.instance->resolveWithBases(toplevel());
            s.classSide->resolveWithBases(toplevel());
        });
        if (e.raised) {
            ADD_FAILURE() << kClassManifest[i].qualifiedName << ": class " << e.classNumber << ", "
                          << e.message;
        }
        return s;
    }

    // Where a Traits' own slots begin: inside its native part when it has
    // room for them, else where its base's storage (or dynamic table) began.
    static uint32_t ownAreaStart(const Traits* t)
    {
        if (t->offsetofSlots())
            return t->offsetofSlots();
        const Traits* b = t->base();
        if (!b)
            return 0;
        return b->hashTableOffset() ? b->hashTableOffset() : b->totalSize();
    }

    static bool namespaceIs(const Namespace* ns, const char* uri, uint8_t tqbKind)
    {
        Namespace::Kind kind = Namespace::kPublic;
        switch (tqbKind) {
        case kTqbNsPrivate:
            kind = Namespace::kPrivate;
            break;
        case kTqbNsPackageInternal:
            kind = Namespace::kPackageInternal;
            break;
        case kTqbNsProtected:
            kind = Namespace::kProtected;
            break;
        case kTqbNsStaticProtected:
            kind = Namespace::kStaticProtected;
            break;
        case kTqbNsExplicit:
            kind = Namespace::kExplicit;
            break;
        default:
            break;
        }
        // A versioned URI ends in a marker unit (three UTF-8 bytes); the VM
        // keeps the version beside the URI.
        std::string plain = uri;
        if (plain.size() >= 3) {
            const auto* tail = reinterpret_cast<const uint8_t*>(plain.data() + plain.size() - 3);
            const uint32_t unit
                = uint32_t(tail[0] & 0x0F) << 12 | uint32_t(tail[1] & 0x3F) << 6 | (tail[2] & 0x3F);
            if ((tail[0] & 0xF0) == 0xE0 && isVersionMarker(unit))
                plain.resize(plain.size() - 3);
        }
        return ns->kind() == kind && ns->uri()->equalsLatin1(plain.c_str());
    }

    // The binding this level's own table holds for (name, namespace), or 0.
    static Binding ownBinding(const TraitsBindings* b, const char* name, const char* uri, uint8_t tqbKind)
    {
        const MultinameHashtable* table = b->table();
        for (uint32_t i = table->nextIndex(0); i; i = table->nextIndex(i))
            if (table->keyAt(i)->equalsLatin1(name) && namespaceIs(table->namespaceAt(i), uri, tqbKind))
                return table->valueAt(i);
        return kBindingNone;
    }

    // The slot binding of that name and index in this level's own table.
    static Binding ownSlot(const TraitsBindings* b, const char* name, uint32_t index)
    {
        const MultinameHashtable* table = b->table();
        for (uint32_t i = table->nextIndex(0); i; i = table->nextIndex(i)) {
            const Binding v = table->valueAt(i);
            if (table->keyAt(i)->equalsLatin1(name) && isSlotBinding(v) && bindingId(v) == index)
                return v;
        }
        return kBindingNone;
    }

    static std::string text(String* s)
    {
        std::string out;
        for (int32_t i = 0; i < s->length(); ++i)
            out += char(s->charCodeAt(i));
        return out;
    }

    PoolObject* m_pool;
    error_test::ErrorToplevel m_toplevel { core() };
};

TEST_F(BuiltinLayoutTest, ManifestIndicesNameTheLoadedClasses)
{
    ASSERT_EQ(kClassCount, 57u);
    ASSERT_EQ(m_pool->classCount(), kClassCount);
    for (uint32_t i = 0; i < kClassCount; ++i) {
        SCOPED_TRACE(kClassManifest[i].qualifiedName);
        ASSERT_EQ(kClassManifest[i].index, i);
        Traits* classSide = m_pool->getClassTraits(i);
        Traits* instance = m_pool->getMethodInfo(kClassLayouts[i].constructorIndex)->declaringTraits();
        ASSERT_NE(instance, nullptr);
        // The manifest writes package:Name; the package is the URI of the
        // class's namespace unless the class is private or internal.
        const std::string qualified = kClassManifest[i].qualifiedName;
        const size_t colon = qualified.rfind(':');
        const std::string package = colon == std::string::npos ? "" : qualified.substr(0, colon);
        EXPECT_EQ(text(instance->name()), qualified.substr(colon == std::string::npos ? 0 : colon + 1));
        EXPECT_EQ(text(classSide->name()), text(instance->name()) + "$");
        if (instance->ns()->kind() == Namespace::kPublic) {
            EXPECT_EQ(text(instance->ns()->uri()), package);
        }
        EXPECT_EQ(classSide->ns(), instance->ns());
        EXPECT_EQ(instance->isInterface(), kClassManifest[i].isInterface);
        EXPECT_EQ(m_pool->getMethodInfo(kClassLayouts[i].classInitIndex)->declaringTraits(), classSide);
    }
    // Classes with native classes are marked, so that the verifier never
    // reads a call of one (Date(x), Array(n)) as a coercion.
    for (builtinlib::BuiltinClass c : { builtinlib::BuiltinClass::Date, builtinlib::BuiltinClass::Array })
        EXPECT_TRUE(m_pool->getClassTraits(uint32_t(c))->hasFlag(Traits::kNativeClass));
}

TEST_F(BuiltinLayoutTest, DeclaredInterfacesAndTheirBasesAreSupertypes)
{
    // Indices of the manifest: ByteArray implements IDataInput2 and
    // IDataOutput2, which extend IDataInput and IDataOutput.
    const auto instance = [&](uint32_t i) {
        return m_pool->getMethodInfo(kClassLayouts[i].constructorIndex)->declaringTraits();
    };
    const uint32_t byteArray = uint32_t(builtinlib::BuiltinClass::ByteArray);
    ASSERT_STREQ(kClassManifest[byteArray].qualifiedName, "vexa.utils:ByteArray");
    Traits* t = instance(byteArray);
    for (const char* name : { "vexa.utils:IDataInput", "vexa.utils:IDataOutput", "vexa.utils:IDataInput2",
             "vexa.utils:IDataOutput2" }) {
        SCOPED_TRACE(name);
        uint32_t i = 0;
        while (i < kClassCount && std::string(kClassManifest[i].qualifiedName) != name)
            ++i;
        ASSERT_LT(i, kClassCount);
        EXPECT_TRUE(t->isSubtype(instance(i)));
    }
    EXPECT_FALSE(t->isSubtype(instance(uint32_t(builtinlib::BuiltinClass::IDynamicPropertyOutput))));
}

TEST_F(BuiltinLayoutTest, DispatchIdsAreTheLoadedMethodIds)
{
    for (const builtinlib::DispatchRow& row : builtinlib::kDispatchRows) {
        SCOPED_TRACE(std::string(kClassManifest[row.classIndex].qualifiedName) + (row.classSide ? "$." : ".")
            + row.name);
        const Sides s = sides(row.classIndex);
        TraitsBindings* b = (row.classSide ? s.classSide : s.instance)->getTraitsBindings();
        ASSERT_TRUE(b->hasLayout());
        const Binding found = ownBinding(b, row.name, row.nsUri, row.nsKind);
        uint32_t id = 0;
        switch (row.kind) {
        case kBindMethod:
            ASSERT_EQ(bindingKind(found), kBindMethod);
            id = bindingId(found);
            break;
        case kBindGet:
            ASSERT_TRUE(hasGetter(found) && found != kBindingAmbiguous);
            id = getterMethodId(found);
            break;
        default:
            ASSERT_TRUE(hasSetter(found) && found != kBindingAmbiguous);
            id = setterMethodId(found);
            break;
        }
        EXPECT_EQ(id, row.id);
        // A virtual call on the id runs the declared method.
        ASSERT_LT(id, b->methodCount());
        EXPECT_EQ(b->method(id), m_pool->getMethodInfo(row.methodIndex));
    }
}

TEST_F(BuiltinLayoutTest, SlotStructsMatchTheLoadedLayout)
{
    for (const builtinlib::SlotRow& row : builtinlib::kSlotRows) {
        if (!row.name)
            continue; // the placeholder row of a library without slots
        SCOPED_TRACE(std::string(kClassManifest[row.classIndex].qualifiedName) + (row.classSide ? "$." : ".")
            + row.name);
        const Sides s = sides(row.classIndex);
        Traits* t = row.classSide ? s.classSide : s.instance;
        TraitsBindings* b = t->getTraitsBindings();
        ASSERT_NE(ownSlot(b, row.name, row.slotIndex), kBindingNone);
        const uint32_t w = b->slotOffsetAndKind(row.slotIndex);
        ASSERT_TRUE(isLaidOut(w));
        EXPECT_EQ(uint32_t(slotKind(w)), uint32_t(row.storage));
        const uint32_t start = ownAreaStart(t);
        // The structs assume an 8-aligned area.
        EXPECT_EQ(start % 8, 0u);
        EXPECT_EQ(slotOffset(w) - start, row.offset);
    }
}

TEST_F(BuiltinLayoutTest, CountsAndAreaSizesMatch)
{
    for (uint32_t i = 0; i < kClassCount; ++i) {
        SCOPED_TRACE(kClassManifest[i].qualifiedName);
        const builtinlib::ClassLayout& layout = kClassLayouts[i];
        const Sides s = sides(i);
        const TraitsBindings* ib = s.instance->getTraitsBindings();
        const TraitsBindings* cb = s.classSide->getTraitsBindings();
        EXPECT_EQ(ib->methodCount(), layout.methodCount);
        EXPECT_EQ(ib->slotCount(), layout.slotCount);
        EXPECT_EQ(ib->slotAreaSize() - (ib->base() ? ib->base()->slotAreaSize() : 0), layout.ownSlotAreaSize);
        EXPECT_EQ(cb->methodCount(), layout.classMethodCount);
        EXPECT_EQ(
            cb->slotAreaSize() - (cb->base() ? cb->base()->slotAreaSize() : 0), layout.classSlotAreaSize);
    }
}

} // namespace
} // namespace tvmplus
#endif
