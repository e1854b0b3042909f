// tools/libgen/tests/cpp/GeneratedTablesTest.cpp
//
// The descriptor and tables of a generated library, compiled without the VM
// (VH_LIBGEN_UNBOUND): every function pointer is null, so these tests check
// the layout and contents of the rows, not what they point to.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "gen/libgentest/LibgentestBlock.h"
#include "gen/libgentest/LibgentestLayouts.h"
#if defined(VH_HAVE_BUILTIN_LIBRARY)
#include "gen/builtin/BuiltinBlock.h"
#endif

namespace tvmplus {
namespace {

namespace lib = libgentestlib;

// Checks a generated library's constant tables against each other and against facts known about
// its classes. The descriptor tests compare its pointers, counts and digest with the tables it
// should name; the table tests walk the native method, native class and package rows to their end
// markers. methodIndexOf turns a class, side, name and kind into a method index through the
// dispatch rows, so that expectations need no fixed index. The last part pins the class numbers of
// the builtin library when that is built in.
uint32_t methodIndexOf(uint32_t classIndex, bool classSide, const char* name, uint8_t kind)
{
    // The name alone is not enough: Array is asked for "length" under two kinds, and static
    // methods are told apart by classSide.
    for (const lib::DispatchRow& row : lib::kDispatchRows)
        if (row.classIndex == classIndex && row.classSide == classSide && row.kind == kind
            && std::string(row.name) == name)
            return row.methodIndex;
    ADD_FAILURE() << "no dispatch row for " << name;
    // ADD_FAILURE records the failure but does not leave the function, so a value must still be
    // returned.
    return NativeMethodEntry::kEndOfTable;
}

TEST(GeneratedDescriptor, NamesItsBlockByDigestAndStub)
{
    const CompiledBlockDescriptor& d = lib::descriptor;
    EXPECT_EQ(0, std::memcmp(d.digest, lib::kDigest, sizeof lib::kDigest));
    EXPECT_EQ(d.padding, 0u);
    // Compares addresses: the descriptor has to point at the block itself, not at an equal copy.
    EXPECT_EQ(d.block, lib::kBlock);
    EXPECT_EQ(d.blockLength, lib::kBlockSize);
    // The descriptor must lie on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&d) % 16, 0u);

    // The stub is the version word 0 followed by the same digest.
    const uint8_t zeros[4] = {};
    EXPECT_EQ(0, std::memcmp(lib::kStub, zeros, 4));
    EXPECT_EQ(0, std::memcmp(lib::kStub + 4, lib::kDigest, sizeof lib::kDigest));

    // A full block of major version 46, minor 16.
    const uint8_t header[4] = { 0x10, 0x00, 0x2E, 0x00 };
    EXPECT_EQ(0, std::memcmp(lib::kBlock, header, 4));
}

TEST(GeneratedDescriptor, PerMethodTablesCoverEveryMethod)
{
    const CompiledBlockDescriptor& d = lib::descriptor;
    EXPECT_EQ(d.methodCount, lib::kMethodCount);
    EXPECT_EQ(d.compiledMethods, lib::compiledMethods);
    EXPECT_EQ(d.methodFlags, lib::methodFlags);
    EXPECT_EQ(d.activationInits, lib::activationInits);
    EXPECT_EQ(d.debugInfo, nullptr);
    EXPECT_EQ(d.dependencies, nullptr);
    EXPECT_EQ(d.dependencyCount, 0u);
    EXPECT_EQ(d.poolsBegin, nullptr);
    EXPECT_EQ(d.poolsEnd, nullptr);
    EXPECT_EQ(d.poolsCapacity, nullptr);
    EXPECT_EQ(d.compiledInvokers, nullptr) << "unbound build";
    EXPECT_EQ(d.reserved0, 0u);
    for (uint64_t r : d.reserved1)
        EXPECT_EQ(r, 0u);
    // These tables run parallel, with the method index as the subscript, so one loop covers them.
    for (uint32_t i = 0; i < lib::kMethodCount; ++i) {
        EXPECT_EQ(lib::compiledMethods[i], nullptr) << "unbound build, method " << i;
        // Zero would be a real method index, so an empty row has to carry -1 explicitly.
        EXPECT_EQ(lib::activationInits[i].methodIndex, -1);
        EXPECT_EQ(lib::activationInits[i].function, nullptr);
    }
    // Array's constructor takes ...args: its compiled form takes the argument
    // vector. Its length setter does not.
    const uint32_t arrayClass = uint32_t(lib::LibgentestClass::Array);
    // The constructor's index comes from the class layout, while join is found by name in the
    // dispatch rows.
    EXPECT_GT(lib::methodFlags[lib::kClassLayouts[arrayClass].constructorIndex], 0);
    EXPECT_EQ(lib::methodFlags[methodIndexOf(arrayClass, false, "join", 1)], 0);
}

TEST(GeneratedTables, NativeMethodRowsAreSortedAndTerminated)
{
    std::set<uint32_t> indices;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < lib::kNativeMethodCount; ++i) {
        const NativeMethodEntry& row = lib::nativeMethods[i];
        EXPECT_LT(row.methodIndex, lib::kMethodCount);
        // The first row has nothing before it, and its index may well be 0, which would not be
        // greater than the initial previous. From then on a strict rise also rules out duplicates.
        if (i > 0) {
            EXPECT_GT(row.methodIndex, previous);
        }
        previous = row.methodIndex;
        EXPECT_EQ(row.handlerAdjustment, 0u);
        EXPECT_EQ(row.padding, 0u);
        indices.insert(row.methodIndex);
    }
    // The array has one row more than kNativeMethodCount, and that row is the end marker.
    EXPECT_EQ(lib::nativeMethods[lib::kNativeMethodCount].methodIndex, NativeMethodEntry::kEndOfTable);

    const uint32_t arrayClass = uint32_t(lib::LibgentestClass::Array);
    EXPECT_TRUE(indices.count(methodIndexOf(arrayClass, false, "push", 1)));
    EXPECT_TRUE(indices.count(methodIndexOf(arrayClass, false, "length", 5)));
    EXPECT_TRUE(indices.count(methodIndexOf(arrayClass, false, "length", 6)));
    // The true asks for the class side, where _pop lives; push and length are instance methods.
    EXPECT_TRUE(indices.count(methodIndexOf(arrayClass, true, "_pop", 1)));
    // join has a dispatch row, or the lookup itself would fail, but must have no native entry.
    EXPECT_FALSE(indices.count(methodIndexOf(arrayClass, false, "join", 1)));
}

TEST(GeneratedTables, NativeClassRowsCarryTheNativeDeclaration)
{
    // The flags one class should carry, kept apart for the class object and its instances.
    struct Expected {
        lib::LibgentestClass cls;
        uint8_t classFlags;
        uint8_t instanceFlags;
    };
    const Expected expected[] = {
        { lib::LibgentestClass::Object,
            NativeClassEntry::kClassExactlyTraced | NativeClassEntry::kClassConstructs, 0 },
        { lib::LibgentestClass::Array, 0, NativeClassEntry::kInstanceExactlyTraced },
        { lib::LibgentestClass::Number,
            NativeClassEntry::kClassExactlyTraced | NativeClassEntry::kClassConstructs, 0 },
    };
    uint32_t rows = 0;
    // Counts by walking to the end marker, so the comparison below tests the marker's place and
    // the generated count together.
    while (lib::nativeClasses[rows].classIndex != NativeClassEntry::kEndOfTable)
        ++rows;
    EXPECT_EQ(rows, lib::kNativeClassCount);
    for (const Expected& e : expected) {
        // Without this flag a class with no row at all would pass, since none of the checks inside
        // the loop would run.
        bool found = false;
        // The loop does not stop at a match, so a second row for the same class would be checked
        // as well.
        for (uint32_t i = 0; i < rows; ++i) {
            const NativeClassEntry& row = lib::nativeClasses[i];
            if (row.classIndex != uint32_t(e.cls))
                continue;
            found = true;
            EXPECT_EQ(row.classFlags, e.classFlags) << row.classIndex;
            EXPECT_EQ(row.instanceFlags, e.instanceFlags) << row.classIndex;
            EXPECT_EQ(row.restrictedFlags, 0);
            EXPECT_EQ(row.classSize, 0) << "unbound build";
        }
        EXPECT_TRUE(found) << uint32_t(e.cls);
    }
    // IOError and the interface have no native class information.
    for (uint32_t i = 0; i < rows; ++i) {
        EXPECT_NE(lib::nativeClasses[i].classIndex, uint32_t(lib::LibgentestClass::IOError));
        EXPECT_NE(lib::nativeClasses[i].classIndex, uint32_t(lib::LibgentestClass::IThing));
    }
}

TEST(GeneratedTables, PackageNamesAreListedOnceAndNullTerminated)
{
    std::set<std::string> names;
    size_t i = 0;
    // insert reports false in second when the name is already there, which is how a repeated
    // package is caught.
    for (; lib::packageNames[i] != nullptr; ++i)
        EXPECT_TRUE(names.insert(lib::packageNames[i]).second) << lib::packageNames[i];
    // A set ignores order and repeats, so this checks only which names occur; the loop above
    // covers the repeats.
    EXPECT_EQ(names, (std::set<std::string> { "__TX3__.vec", "vexa.errors", "vexa.utils" }));
}

TEST(GeneratedManifest, ClassIndicesFollowDeclarationOrder)
{
    // These hold at compile time, so a changed class order stops the build before a test can run.
    static_assert(uint32_t(lib::LibgentestClass::Object) == 0);
    static_assert(uint32_t(lib::LibgentestClass::Class) == 1);
    static_assert(uint32_t(lib::LibgentestClass::Vector_int) == 14);
    static_assert(lib::kClassCount == 17);
    // Each row sits at its own index, which lets the lookups below use the enum value directly as
    // a subscript.
    for (uint32_t i = 0; i < lib::kClassCount; ++i)
        EXPECT_EQ(lib::kClassManifest[i].index, i);
    EXPECT_STREQ(
        lib::kClassManifest[uint32_t(lib::LibgentestClass::IOError)].qualifiedName, "vexa.errors:IOError");
    EXPECT_TRUE(lib::kClassManifest[uint32_t(lib::LibgentestClass::IThing)].isInterface);
}

#if defined(VH_HAVE_BUILTIN_LIBRARY)
// Other code names builtin classes by these numbers.
static_assert(builtinlib::kClassCount == 57);
// The pinned classes are spread over the whole range. A class inserted between two of them shifts
// every later number, so the next assertion stops the build: one added before TypeError would move
// it from 24 to 25.
static_assert(uint32_t(builtinlib::BuiltinClass::Object) == 0);
static_assert(uint32_t(builtinlib::BuiltinClass::Namespace) == 3);
static_assert(uint32_t(builtinlib::BuiltinClass::Number) == 5);
static_assert(uint32_t(builtinlib::BuiltinClass::String) == 8);
static_assert(uint32_t(builtinlib::BuiltinClass::MethodClosure) == 15);
static_assert(uint32_t(builtinlib::BuiltinClass::Error) == 17);
static_assert(uint32_t(builtinlib::BuiltinClass::TypeError) == 24);
static_assert(uint32_t(builtinlib::BuiltinClass::ArgumentError) == 28);
static_assert(uint32_t(builtinlib::BuiltinClass::EOFError) == 32);
static_assert(uint32_t(builtinlib::BuiltinClass::QName) == 39);
// With 57 classes counted from 0 the last number is 56, so this pins the end of the list.
static_assert(uint32_t(builtinlib::BuiltinClass::DynamicPropertyOutput) == 56);

TEST(BuiltinLibrary, DescriptorNamesTheGeneratedBlock)
{
    EXPECT_EQ(builtinlib::descriptor.blockLength, builtinlib::kBlockSize);
    EXPECT_EQ(builtinlib::descriptor.methodCount, builtinlib::kMethodCount);
    EXPECT_EQ(0, std::memcmp(builtinlib::descriptor.digest, builtinlib::kDigest, 20));
    // Reading at the count itself lands on the row after the last method, which must be the end
    // marker.
    EXPECT_EQ(builtinlib::nativeMethods[builtinlib::kNativeMethodCount].methodIndex,
        NativeMethodEntry::kEndOfTable);
}
#endif

} // namespace
} // namespace tvmplus
