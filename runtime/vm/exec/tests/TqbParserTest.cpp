// runtime/vm/exec/tests/TqbParserTest.cpp: sound blocks, stubs, the
// descriptors' pool lists and what the parser records in methods.
#include <array>
#include <thread>

#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/SlotLayout.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TraitsMetadata.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/tests/ParserFixture.h"

namespace tvmplus {
namespace {

class TqbParserTest : public ParserFixture {
protected:
    size_t poolsListed(const CompiledBlockDescriptor* d) const { return size_t(d->poolsEnd - d->poolsBegin); }
};

TEST_F(TqbParserTest, SoundBlocksParse)
{
    for (const char* name :
        { "minimal", "constants", "every_trait", "int_section_2p30", "exec_policy_osr_zero" }) {
        SCOPED_TRACE(name);
        const ParseOutcome out = tryParse(name);
        EXPECT_NE(out.pool, nullptr) << out.errorId << " " << out.arg1;
    }
}

// --- Stubs ------------------------------------------------------------------------------

class StubTest : public TqbParserTest {
protected:
    StubTest()
    {
        for (size_t k = 0; k < 2; ++k) {
            const BlockBytes b = testBlock(k == 0 ? "minimal" : "constants");
            m_descriptors[k] = descriptorFor(b.bytes, b.size);
            for (size_t i = 0; i < CompiledBlockDescriptor::kDigestSize; ++i)
                m_descriptors[k]->digest[i] = uint8_t(0xA0 + 16 * k + i); // none is stub_unknown's
        }
        installCompiledBlockTable(&m_table);
    }
    ~StubTest() override { installCompiledBlockTable(nullptr); }

    std::vector<uint8_t> stubFor(const CompiledBlockDescriptor* d)
    {
        std::vector<uint8_t> stub(4, 0);
        stub.insert(stub.end(), d->digest, d->digest + CompiledBlockDescriptor::kDigestSize);
        return stub;
    }
    PoolObject* loadStub(const std::vector<uint8_t>& stub)
    {
        return TqbParser::decodeBlock(core(), stub.data(), stub.size(), nullptr, nullptr, nullptr, 0);
    }
    int32_t stubError(const uint8_t* bytes, size_t size)
    {
        try {
            TqbParser::decodeBlock(core(), bytes, size, nullptr, nullptr, nullptr, 0);
        } catch (const BuiltinErrorThrown& e) {
            return e.errorId;
        }
        return 0;
    }

    std::array<CompiledBlockDescriptor*, 2> m_descriptors {};
    CompiledBlockTable m_table { 2, m_descriptors.data() };
};

TEST_F(StubTest, DigestNamesTheBlockAndTheSecondLoadReusesItsPool)
{
    const std::vector<uint8_t> stub = stubFor(m_descriptors[1]);
    PoolObject* pool = loadStub(stub);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->dataStart(), m_descriptors[1]->block);
    EXPECT_EQ(pool->descriptor(), m_descriptors[1]);
    EXPECT_EQ(loadStub(stub), pool);
    EXPECT_EQ(poolsListed(m_descriptors[1]), 1u);
    EXPECT_EQ(poolsListed(m_descriptors[0]), 0u);
}

TEST_F(StubTest, OnlyAKnownStubOfTwentyFourBytesIsAccepted)
{
    for (const char* name : { "stub_unknown", "stub_25_bytes", "minimal" }) {
        SCOPED_TRACE(name);
        const BlockBytes b = testBlock(name);
        EXPECT_EQ(stubError(b.bytes, b.size), kErrCorruptBlock);
    }
    // A stub is no block of a descriptor either.
    const std::vector<uint8_t> stub = stubFor(m_descriptors[0]);
    EXPECT_EQ(tryParse(stub.data(), stub.size()).errorId, kErrCorruptBlock);
}

TEST_F(TqbParserTest, PoolsOfACoreNumberTheirMethodsOneAfterAnother)
{
    PoolObject* first = parse("every_trait");
    PoolObject* second = parse("minimal");
    EXPECT_EQ(second->methodIdBase(), first->methodIdBase() + first->methodCount());
}

// --- Pool lists --------------------------------------------------------------------------

TEST_F(TqbParserTest, OnlyAWholeParseIsRecordedAndACollectedPoolLeaves)
{
    // A refused block leaves nothing behind for the next load to find.
    const BlockBytes bad = testBlock("duplicate_body");
    CompiledBlockDescriptor* d = descriptorFor(bad.bytes, bad.size);
    for (int attempt = 0; attempt < 2; ++attempt) {
        BlockBindings bindings(d, nullptr, nullptr, BlockBindings::Bytes::Temporary);
        EXPECT_THROW(TqbParser::decodeBlock(core(), bad.bytes, bad.size, nullptr, nullptr, &bindings, 0),
            BuiltinErrorThrown);
        EXPECT_EQ(poolsListed(d), 0u);
    }

    const BlockBytes good = testBlock("minimal");
    CompiledBlockDescriptor* g = descriptorFor(good.bytes, good.size);
    PoolObject* pool = parse(good.bytes, good.size, g);
    EXPECT_EQ(findCompiledBlockPool(g, core()), pool);
    EXPECT_EQ(parse(good.bytes, good.size, g), pool);
    EXPECT_EQ(poolsListed(g), 1u);
    // Nothing holds the pool once the core's caches of recently built
    // bindings let go: a collection destroys it, and it leaves the list, so
    // a later core at this core's address cannot be handed it.
    pool = nullptr;
    core()->flushCaches();
    collect();
    EXPECT_EQ(poolsListed(g), 0u);
    EXPECT_EQ(g->poolsBegin, nullptr);
}

// Cores of several threads record and drop pools of one descriptor at once.
TEST(CompiledBlockRegistryTest, ListsStayWholeUnderConcurrentLoads)
{
    static CompiledBlockDescriptor shared {};
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Stand-ins: the registry only stores and compares them.
            for (int r = 0; r < kRounds; ++r) {
                auto* core = reinterpret_cast<TvmCore*>(uintptr_t(0x1000 * (t + 1) + 16 * (r % 8)));
                auto* pool = reinterpret_cast<PoolObject*>(uintptr_t(0x100000 * (t + 1) + 16 * r));
                addCompiledBlockPool(&shared, pool, core);
                EXPECT_EQ(findCompiledBlockPool(&shared, core), pool);
                removeCompiledBlockPool(&shared, pool);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared.poolsBegin, nullptr);
    EXPECT_EQ(shared.poolsEnd, nullptr);
}

// --- Methods -------------------------------------------------------------------------------

struct MethodRefusal {
    const char* block;
    int32_t errorId;
};

TEST_F(TqbParserTest, MethodBindingRefusals)
{
    const MethodRefusal cases[] = {
        { "method_bound_twice", kErrCorruptBlock },
        { "initializer_shared", kErrAlreadyBound },
        { "interface_method_body", kErrInterfaceMethodBody },
        { "native_method", kErrNativeNotAllowed },
        { "exec_policy_osr_text", kErrCorruptBlock },
    };
    for (const MethodRefusal& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(tryParse(c.block).errorId, c.errorId);
    }
}

void compiledStandIn()
{
}

// A compiled method runs its compiled form: a second body of it is
// accepted (it only re-reads the activation traits), and it keeps no body.
TEST_F(TqbParserTest, CompiledMethodsTakeNoBody)
{
    const BlockBytes b = testBlock("duplicate_body");
    CompiledBlockDescriptor* d = descriptorFor(b.bytes, b.size);
    static const CompiledMethodProc compiled[] = { &compiledStandIn };
    static const int32_t flags[] = { 1 };
    d->compiledMethods = compiled;
    d->methodFlags = flags;
    d->methodCount = 1;
    PoolObject* pool = parse(b.bytes, b.size, d);
    MethodInfo* init = pool->getMethodInfo(0);
    EXPECT_TRUE(init->isCompiled());
    EXPECT_EQ(init->compiledFunction(), &compiledStandIn);
    EXPECT_EQ(init->bodyPosition(), nullptr);
    EXPECT_TRUE(init->furtherFlags() & MethodInfo::kTakesArgumentVector);
}

TEST_F(TqbParserTest, VerifyOnlyAcceptsNativeMethodsAndPrivilegesThePool)
{
    core()->config().verifyOnly = true;
    PoolObject* pool = parse("native_method");
    EXPECT_TRUE(pool->isPrivileged());
    MethodInfo* nat = pool->getMethodInfo(pool->methodCount() - 1);
    EXPECT_FALSE(nat->isNative()); // no implementation: it never runs
}

TEST_F(TqbParserTest, AnyNonNumericOsrValueIsRefusedWhetherOrNotOsrIsOn)
{
    for (bool osr : { true, false }) {
        core()->config().osrEnabled = osr;
        EXPECT_EQ(tryParse("exec_policy_osr_text").errorId, kErrCorruptBlock);
    }
}

TEST_F(TqbParserTest, ExecPolicySetsTheOsrThreshold)
{
    struct Case {
        const char* block;
        bool osrEnabled;
        uint32_t threshold;
        bool flag;
    };
    const Case cases[] = {
        { "exec_policy_osr_250", true, 250, true },
        { "exec_policy_osr_zero", true, 0, false },
        { "exec_policy_osr_250", false, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        core()->config().osrEnabled = c.osrEnabled;
        PoolObject* pool = parse(c.block);
        MethodInfo* loop = pool->getMethodInfo(1);
        EXPECT_EQ(loop->osrThreshold(), c.threshold);
        EXPECT_EQ(loop->isOsrEnabled(), c.flag);
    }
}

// A namespace-set class name is a library's privilege.
TEST_F(TqbParserTest, NamespaceSetNamesOnlyInPrivilegedPools)
{
    EXPECT_EQ(tryParse("class_name_nsset").errorId, kErrCpoolEntryWrongType);

    const BlockBytes b = testBlock("class_name_nsset");
    const NativeClassEntry natives[] = {
        { nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        { nullptr, NativeClassEntry::kEndOfTable, 0, 0, 0, 0, 0, 0, 0, 0 },
    };
    BlockBindings library(descriptorFor(b.bytes, b.size), nullptr, natives, BlockBindings::Bytes::Temporary);
    PoolObject* pool = TqbParser::decodeBlock(core(), b.bytes, b.size, nullptr, nullptr, &library, 0);
    EXPECT_TRUE(pool->isPrivileged());
    EXPECT_EQ(pool->classCount(), 2u);
}

// The round trip of a block with every kind of trait: what the parser
// records per method matches what the writer put in.
TEST_F(TqbParserTest, EveryKindOfTraitIsRecorded)
{
    PoolObject* pool = parse("every_trait");
    ASSERT_EQ(pool->classCount(), 4u);
    ASSERT_EQ(pool->scriptCount(), 1u);
    ASSERT_EQ(pool->metadataCount(), 2u);
    // Methods in the writer's order: Object, Object$cinit, measure
    // (interface), IShape, IShape$cinit, area get, area set, measure, make,
    // Shape, Shape$cinit, measure (override), Circle, Circle$cinit, helper,
    // init.
    ASSERT_EQ(pool->methodCount(), 16u);
    auto method = [&](uint32_t i) { return pool->getMethodInfo(i); };
    EXPECT_TRUE(method(5)->hasFlag(MethodInfo::kIsGetter));
    EXPECT_TRUE(method(6)->hasFlag(MethodInfo::kIsSetter));
    EXPECT_TRUE(method(7)->hasFlag(MethodInfo::kFinal));
    EXPECT_TRUE(method(7)->hasFlag(MethodInfo::kHasOptional | MethodInfo::kHasParamNames));
    EXPECT_EQ(method(7)->osrThreshold(), 7u);
    EXPECT_TRUE(method(8)->hasFlag(MethodInfo::kNeedRest | MethodInfo::kNeedArguments));
    EXPECT_TRUE(method(11)->hasFlag(MethodInfo::kOverride));
    EXPECT_TRUE(method(11)->hasFlag(MethodInfo::kFinal)); // Circle is final
    EXPECT_TRUE(method(10)->hasFlag(MethodInfo::kInitializer));
    EXPECT_TRUE(method(15)->hasFlag(MethodInfo::kInitializer));
    // Bodies: every method but the interface's has one; helper's has a
    // handler and activation traits.
    EXPECT_EQ(method(2)->bodyPosition(), nullptr);
    EXPECT_NE(method(7)->bodyPosition(), nullptr);
    EXPECT_TRUE(method(14)->hasFlag(MethodInfo::kHasExceptions));
    ASSERT_NE(method(14)->activationTraits(), nullptr);
    EXPECT_EQ(method(14)->activationTraits()->kind(), TraitsKind::Activation);
    // An activation has no base: its slot lies after its own native part,
    // never over the object's header.
    Traits* activation = method(14)->activationTraits();
    activation->resolveWithBases(nullptr);
    TraitsBindings* activationBindings = activation->getTraitsBindings();
    ASSERT_TRUE(activationBindings->hasLayout());
    ASSERT_EQ(activationBindings->slotCount(), 1u);
    EXPECT_EQ(slotOffset(activationBindings->slotOffsetAndKind(0)), activation->sizeofInstance());
    EXPECT_GT(activation->sizeofInstance(), 0u);
    EXPECT_EQ(method(7)->activationTraits(), nullptr);
    // Each method belongs to the type whose traits name it.
    Traits* shape = method(9)->declaringTraits();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(method(5)->declaringTraits(), shape); // the getter
    EXPECT_EQ(method(8)->declaringTraits(), pool->getClassTraits(2)); // make is static
    EXPECT_EQ(method(14)->declaringTraits(), pool->getScriptTraits(0)); // helper
    EXPECT_EQ(method(15)->declaringTraits(), pool->getScriptTraits(0)); // init
    EXPECT_TRUE(method(2)->declaringTraits()->isInterface());
    // The types: names, bases, interfaces, finality, class types.
    Traits* object = method(0)->declaringTraits();
    Traits* circle = method(12)->declaringTraits();
    EXPECT_EQ(shape->base(), object);
    EXPECT_EQ(circle->base(), shape);
    EXPECT_TRUE(circle->hasFlag(Traits::kFinal));
    EXPECT_TRUE(shape->isSubtype(method(2)->declaringTraits()));
    EXPECT_TRUE(shape->name()->equalsLatin1("Shape"));
    EXPECT_TRUE(shape->ns()->uri()->equalsLatin1("test.pkg"));
    EXPECT_TRUE(shape->protectedNamespace()->uri()->equalsLatin1("test.pkg:Shape"));
    EXPECT_TRUE(pool->getClassTraits(2)->name()->equalsLatin1("Shape$"));
    EXPECT_EQ(pool->getClassTraits(2)->kind(), TraitsKind::Class);
    EXPECT_TRUE(pool->getScriptTraits(0)->name()->equalsLatin1("global"));
    // The bindings come from each type's own declarations: Shape's slots,
    // const, accessors and method, Circle's inherited and overridden ones,
    // the static method of Shape's class.
    auto bindingOf = [&](Traits* t, const char* name) {
        return t->getTraitsBindings()->findBindingByName(core()->internStringLatin1(name));
    };
    EXPECT_EQ(bindingKind(bindingOf(shape, "width")), kBindVar);
    EXPECT_EQ(bindingKind(bindingOf(shape, "label")), kBindConst);
    EXPECT_EQ(bindingKind(bindingOf(shape, "area")), kBindGetSet);
    EXPECT_EQ(bindingKind(bindingOf(shape, "measure")), kBindMethod);
    EXPECT_EQ(bindingOf(shape, "make"), 0u);
    EXPECT_EQ(bindingKind(bindingOf(pool->getClassTraits(2), "make")), kBindMethod);
    EXPECT_EQ(bindingKind(bindingOf(circle, "width")), kBindVar);
    EXPECT_EQ(bindingOf(circle, "measure"), bindingOf(shape, "measure")); // same dispatch id
    EXPECT_EQ(bindingKind(bindingOf(pool->getScriptTraits(0), "PI")), kBindConst);
    EXPECT_EQ(bindingOf(pool->getScriptTraits(0), "nothing"), 0u);
    // The script's class trait for Shape carries Shape's own metadata.
    EXPECT_NE(shape->getTraitsMetadata()->classMetadata(), nullptr);
    EXPECT_EQ(circle->getTraitsMetadata()->classMetadata(), nullptr);
    EXPECT_EQ(pool->getScriptTraits(0)->base(), object);
    // Debugger names: a method trait's name is its multiname (negated).
    EXPECT_LT(pool->methodNameEntry(5), 0);
    EXPECT_GT(pool->methodNameEntry(15), 0);
}

} // namespace
} // namespace tvmplus
