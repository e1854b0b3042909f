// runtime/vm/exec/tests/DomainMemoryTest.cpp
#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/vm/exec/DomainMemory.h"
#include "runtime/vm/exec/tests/EntryPointFixture.h"

namespace tvmplus {
namespace {

// Every access at an odd address, so that unaligned use is exercised too.
TEST(DomainMemoryTest, StoresWriteLittleEndianBytesAndLoadsReadThemBack)
{
    uint8_t m[16] = {};
    domainStore32(m + 1, int32_t(0x89ABCDEF));
    const uint8_t expected32[] = { 0xEF, 0xCD, 0xAB, 0x89 };
    EXPECT_EQ(std::memcmp(m + 1, expected32, 4), 0);
    EXPECT_EQ(domainLoadI32(m + 1), int32_t(0x89ABCDEF)) << "read as signed";
    EXPECT_EQ(domainLoadU16(m + 1), 0xCDEFu);
    EXPECT_EQ(domainLoadU16(m + 3), 0x89ABu) << "unsigned";
    EXPECT_EQ(domainLoadU8(m + 4), 0x89u) << "unsigned";

    domainStore16(m + 5, 0x12345678); // keeps the low 16 bits
    EXPECT_EQ(m[5], 0x78);
    EXPECT_EQ(m[6], 0x56);
    EXPECT_EQ(m[7], 0x00) << "nothing past the width";
    domainStore8(m + 7, -1);
    EXPECT_EQ(m[7], 0xFF);
    EXPECT_EQ(m[8], 0x00);

    domainStoreF64(m + 3, 1.0);
    const uint8_t one[] = { 0, 0, 0, 0, 0, 0, 0xF0, 0x3F };
    EXPECT_EQ(std::memcmp(m + 3, one, 8), 0);
    EXPECT_EQ(domainLoadF64(m + 3), 1.0);
}

TEST(DomainMemoryTest, FloatStoresNarrowAndLoadsWiden)
{
    struct Row {
        double stored;
        double loaded;
    };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    const Row rows[] = {
        { 1.5, 1.5 },
        { -0.0, -0.0 },
        { 0.1, double(0.1f) },
        { kFloatMax, kFloatMax },
        { 1e300, kInf }, // past the float range: infinity, not undefined behaviour
        { -1e300, -kInf },
        { 0x1.fffffefp127, kFloatMax }, // just below the midpoint: rounds down
        { 0x1.ffffffp127, kInf }, // the midpoint: rounds to even, infinity
        { 1e-50, 0.0 },
    };
    uint8_t m[8] = {};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        domainStoreF32(m + 3, r.stored);
        const double x = domainLoadF32(m + 3);
        EXPECT_EQ(x, r.loaded);
        EXPECT_EQ(std::signbit(x), std::signbit(r.loaded));
    }
    domainStoreF32(m + 1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(domainLoadF32(m + 1)));
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[7], 0) << "nothing past the width";
}

class DomainMemoryErrorTest : public EntryPointFixture { };

TEST_F(DomainMemoryErrorTest, RangeErrorIs1506)
{
    const RaisedError e = errorOf([&] { domainMemoryRangeError(env()); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.errorClass, ScriptErrorClass::RangeError);
    EXPECT_EQ(e.errorId, 1506);
}

} // namespace
} // namespace tvmplus
