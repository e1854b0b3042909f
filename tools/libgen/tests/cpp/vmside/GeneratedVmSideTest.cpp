// tools/libgen/tests/cpp/vmside/GeneratedVmSideTest.cpp
//
// The VM-facing code generated for the fixture library, compiled against a
// test double of the VM: native thunks read cells and apply declared
// defaults, unwritten methods raise an error naming themselves, compiled
// bodies are reached through their per-signature invoker, generated bodies
// do what a compiler would, and slot accessors use the barriers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gen/libgentest/LibgentestLayouts.h"
#include "tools/libgen/tests/cpp/vmside/FakeNatives.h"

namespace tvmplus {
namespace {

namespace lib = libgentestlib;
using Class = lib::LibgentestClass;

uint32_t methodIndex(Class cls, bool classSide, const char* name, uint8_t kind = 1)
{
    for (const lib::DispatchRow& row : lib::kDispatchRows)
        if (row.classIndex == uint32_t(cls) && row.classSide == classSide && row.kind == kind
            && std::string(row.name) == name)
            return row.methodIndex;
    ADD_FAILURE() << "no method " << name;
    return 0;
}

const NativeMethodEntry& nativeRow(uint32_t method)
{
    for (uint32_t i = 0; i < lib::kNativeMethodCount; ++i)
        if (lib::nativeMethods[i].methodIndex == method)
            return lib::nativeMethods[i];
    ADD_FAILURE() << "no native row for method " << method;
    return lib::nativeMethods[lib::kNativeMethodCount];
}

uint64_t cellOf(double d)
{
    uint64_t c;
    std::memcpy(&c, &d, sizeof c);
    return c;
}

uint64_t cellOf(const void* p)
{
    return reinterpret_cast<uint64_t>(p);
}

class GeneratedVmSide : public ::testing::Test {
protected:
    void SetUp() override
    {
        callLog().clear();
        env.toplevel = &toplevel;
    }
    std::vector<std::string> log() const { return callLog(); }

    MethodEnv env;
    Toplevel toplevel;
};

TEST_F(GeneratedVmSide, NativeThunksApplyDeclaredDefaultsForMissingArguments)
{
    NumberClass number;
    const NativeMethodEntry& max = nativeRow(methodIndex(Class::Number, true, "max"));
    auto thunk = reinterpret_cast<NativeNumberThunk>(reinterpret_cast<void (*)()>(max.thunk));

    uint64_t none[1] = { cellOf(&number) };
    EXPECT_EQ(thunk(&env, 0, none), -std::numeric_limits<double>::infinity());

    // Two declared arguments and one beyond them, which reaches the rest vector as an atom.
    uint64_t three[4] = { cellOf(&number), cellOf(1.5), cellOf(2.5), 0x2e };
    EXPECT_EQ(thunk(&env, 3, three), 2.5);
    EXPECT_EQ(log(),
        (std::vector<std::string> {
            "Number.max -inf -inf rest 0", "Number.max 1.500000 2.500000 rest 1 first 46" }));

    // A package-level native reaches the toplevel; its default is NaN.
    callLog().clear();
    // Package-level functions are numbered after all classes: isNaN is the
    // next-to-last native.
    const NativeMethodEntry& isNaN = lib::nativeMethods[lib::kNativeMethodCount - 2];
    uint64_t global[1] = { kNullAtom };
    EXPECT_EQ(isNaN.thunk(&env, 0, global), 1u);
    EXPECT_EQ(log(), std::vector<std::string> { "isNaN NaN" });
}

TEST_F(GeneratedVmSide, InstanceNativesCallTheirMemberWithTheReceiver)
{
    ArrayObject array;
    const NativeMethodEntry& push = nativeRow(methodIndex(Class::Array, false, "push"));
    uint64_t cells[3] = { cellOf(&array), 0x16, 0x1e };
    EXPECT_EQ(push.thunk(&env, 2, cells), 2u);

    String s;
    const NativeMethodEntry& charAt = nativeRow(methodIndex(Class::String, false, "charAt"));
    uint64_t one[1] = { cellOf(&s) };
    EXPECT_EQ(charAt.thunk(&env, 0, one), reinterpret_cast<uintptr_t>(&s));
    EXPECT_EQ(log(), (std::vector<std::string> { "Array.push 2", "String.charAt 0.000000" }));

    // The handler is the typed form of the same call.
    using PushHandler = uint32_t (*)(ArrayObject*, const Atom*, uint32_t, MethodEnv*);
    static_assert(sizeof(PushHandler) == sizeof(NativeHandler));
    Atom args[1] = { 0x0e };
    EXPECT_EQ(reinterpret_cast<PushHandler>(push.handler)(&array, args, 1, &env), 3u);
    EXPECT_EQ(push.handlerAdjustment, 0u);
}

TEST_F(GeneratedVmSide, UnwrittenMethodsRaiseAnErrorNamingThemselves)
{
    ArrayClass arrayClass;
    uint64_t cells[2] = { cellOf(&arrayClass), kNullAtom };
    const NativeMethodEntry& pop = nativeRow(methodIndex(Class::Array, true, "_pop"));
    try {
        pop.thunk(&env, 1, cells);
        FAIL() << "an unwritten native returned";
    } catch (const UnwrittenMethodError& e) {
        EXPECT_STREQ(e.what(), "Array._pop");
    }

    const uint32_t slice = methodIndex(Class::Array, false, "slice");
    ASSERT_NE(lib::compiledMethods[slice], nullptr);
    env.entry = lib::compiledMethods[slice];
    ArrayObject array;
    uint64_t args[3] = { cellOf(&array), intToAtom(0), intToAtom(1) };
    EXPECT_THROW(lib::compiledInvokers[slice](&env, 2, args), UnwrittenMethodError);
}

TEST_F(GeneratedVmSide, CompiledBodiesAreCalledThroughTheirSignaturesInvoker)
{
    const uint32_t join = methodIndex(Class::Array, false, "join");
    env.entry = lib::compiledMethods[join];
    ArrayObject array;
    uint64_t cells[2] = { cellOf(&array), 0x2e };
    EXPECT_NE(lib::compiledInvokers[join](&env, 1, cells), 0u);
    EXPECT_EQ(log(), std::vector<std::string> { "Array.join 46" });
    EXPECT_EQ(lib::compiledInvokers[methodIndex(Class::Array, false, "push")], nullptr)
        << "natives have none";

    // A getter that reads a slot through its typed accessor.
    ErrorObject error;
    lib::ErrorSlotsAccess<>(&error).setErrorID_(1009);
    const uint32_t errorID = methodIndex(Class::Error, false, "errorID", 5);
    env.entry = lib::compiledMethods[errorID];
    uint64_t receiver[1] = { cellOf(&error) };
    EXPECT_EQ(lib::compiledInvokers[errorID](&env, 0, receiver), 1009u);
}

TEST_F(GeneratedVmSide, GeneratedBodiesCallSuperCreateClassesAndRunScriptInits)
{
    // Class declares no constructor: the generated one calls Object's.
    const uint32_t classCtor = lib::kClassLayouts[uint32_t(Class::Class)].constructorIndex;
    env.entry = lib::compiledMethods[classCtor];
    ClassClosure c;
    uint64_t cells[1] = { cellOf(&c) };
    EXPECT_EQ(lib::compiledInvokers[classCtor](&env, 0, cells), uintptr_t(kUndefinedAtom));

    // The entry script creates its classes in order, then calls Object._init.
    const uint32_t entryInit = lib::kMethodCount - 1;
    env.entry = lib::compiledMethods[entryInit];
    ScriptObject global;
    uint64_t g[1] = { cellOf(&global) };
    lib::compiledInvokers[entryInit](&env, 0, g);
    std::vector<std::string> expected { "callSuperConstructor 1 0" };
    for (uint32_t i = 0; i <= uint32_t(Class::Vector_int); ++i)
        expected.push_back("initScriptClass " + std::to_string(i));
    expected.push_back("callStaticMethod 0 " + std::to_string(lib::ObjectDispatch::class_init_));
    EXPECT_EQ(log(), expected);
}

TEST_F(GeneratedVmSide, FunctionExpressionsAreCalledThroughTheirInvokers)
{
    // Written in C++: an untyped receiver, its typed parameter and the rest.
    const uint32_t describe = lib::kClosure_Array_cinit_describe;
    env.entry = lib::compiledMethods[describe];
    uint64_t cells[3] = { 0x55, uint64_t(7), 0x2e };
    EXPECT_NE(lib::compiledInvokers[describe](&env, 2, cells), 0u);
    EXPECT_EQ(log(), std::vector<std::string> { "Array$cinit/describe 85 7 rest 1 first 46" });

    // Generated forwarders: the receiver and the boxed arguments go to the
    // named class's TX3 method; its result comes back as the declared type.
    struct Case {
        uint32_t method;
        const char* kind;
        uint32_t name;
    };
    const Case cases[] = {
        { lib::kClosure_Array_cinit_join, "coerce", lib::strings::k_join },
        { lib::kClosure_Array_cinit_part, "convert", lib::strings::k_slice },
    };
    for (const Case& c : cases) {
        callLog().clear();
        env.entry = lib::compiledMethods[c.method];
        ASSERT_NE(env.entry, nullptr);
        forwardResult() = 0x1230;
        uint64_t args[3] = { 0x55, 0x2e, 0x3e };
        const int32_t argc = c.method == lib::kClosure_Array_cinit_join ? 1 : 2;
        EXPECT_EQ(lib::compiledInvokers[c.method](&env, argc, args), 0x1230u);
        ASSERT_EQ(log().size(), 1u);
        std::string expected
            = std::string("forwardCall ") + c.kind + " class " + std::to_string(uint32_t(Class::Array));
        EXPECT_EQ(log()[0].substr(0, expected.size()), expected);
        std::string tail = " name " + std::to_string(c.name) + " args 85 302";
        if (argc == 2)
            tail += " 574";
        EXPECT_EQ(log()[0].substr(log()[0].find(" name ")), tail);
    }
}

TEST_F(GeneratedVmSide, SlotAccessorsStoreReferencesThroughTheBarriers)
{
    ErrorObject error;
    lib::ErrorSlotsAccess<> slots(&error);
    slots.setMessage(0x2e);
    String name;
    slots.setName(&name);
    slots.setFlag(true);
    slots.setRatio(0.25);
    EXPECT_EQ(slots.message(), Atom(0x2e));
    EXPECT_EQ(slots.name(), &name);
    EXPECT_TRUE(slots.flag());
    EXPECT_EQ(error.m_slots.m_flag, 1);
    EXPECT_EQ(slots.ratio(), 0.25);
    EXPECT_EQ(log(), (std::vector<std::string> { "slotStoreAtom", "slotStoreRC" }));

    // RangeError shares Error's native instance class: its own slot follows
    // that storage.
    EXPECT_EQ(lib::RangeErrorSlotsAccess<>::slotOffset(), (sizeof(ErrorObject) + 7) & ~size_t(7));
}

TEST_F(GeneratedVmSide, NativeClassRowsCarrySizesAndSlotOffsets)
{
    bool sawError = false, sawRangeError = false;
    for (uint32_t i = 0; i < lib::kNativeClassCount; ++i) {
        const NativeClassEntry& row = lib::nativeClasses[i];
        if (row.classIndex == uint32_t(Class::Error)) {
            sawError = true;
            EXPECT_EQ(row.classSize, sizeof(ErrorClass));
            EXPECT_EQ(row.instanceSize, sizeof(ErrorObject));
            ErrorObject e;
            EXPECT_EQ(row.instanceSlotOffset,
                reinterpret_cast<const char*>(&e.m_slots) - reinterpret_cast<const char*>(&e));
        }
        if (row.classIndex == uint32_t(Class::RangeError)) {
            sawRangeError = true;
            EXPECT_EQ(row.instanceSize, sizeof(ErrorObject));
            EXPECT_EQ(row.instanceSlotOffset, 0) << "its slots follow the shared native part";
        }
    }
    EXPECT_TRUE(sawError);
    EXPECT_TRUE(sawRangeError);

    // Each creator makes its native class with the hook its declaration selects.
    for (uint32_t i = 0; i < lib::kNativeClassCount; ++i) {
        const NativeClassEntry& row = lib::nativeClasses[i];
        if (row.classIndex == uint32_t(Class::Array) || row.classIndex == uint32_t(Class::Number))
            row.creator(nullptr);
    }
    EXPECT_EQ(log(),
        (std::vector<std::string> { "createNativeClass no instance " + std::to_string(sizeof(NumberClass))
                + " kind " + std::to_string(int(ConstructKind::Override)),
            "createNativeClass instance " + std::to_string(sizeof(ArrayClass)) + " kind "
                + std::to_string(int(ConstructKind::Allocate)) }));
    for (uint32_t i = 0; i < lib::kNativeMethodCount; ++i) {
        EXPECT_NE(lib::nativeMethods[i].handler, nullptr);
        EXPECT_NE(lib::nativeMethods[i].thunk, nullptr);
    }
}

} // namespace
} // namespace tvmplus
