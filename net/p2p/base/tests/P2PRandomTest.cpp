// net/p2p/base/tests/P2PRandomTest.cpp: the device source with its
// fallback and its refusals, and the minimal-standard generator's sequence.
#include "net/p2p/base/P2PMinStdRandom.h"
#include "net/p2p/base/P2PRandomSource.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace p2p {
namespace {

class P2PRandomTest : public P2PFixture {
protected:
    void TearDown() override
    {
        if (!m_file.empty())
            unlink(m_file.c_str());
        P2PFixture::TearDown();
    }
    // A regular file of four bytes, standing in for a device that gives
    // fewer bytes than asked.
    const char* shortFile()
    {
        char name[] = "/tmp/p2p-random-XXXXXX";
        const int descriptor = mkstemp(name);
        EXPECT_NE(descriptor, -1);
        EXPECT_EQ(write(descriptor, "abcd", 4), 4);
        close(descriptor);
        m_file = name;
        return m_file.c_str();
    }

private:
    std::string m_file;
};

TEST_F(P2PRandomTest, FallsBackToTheSecondDevice)
{
    const char* missing = "/nonexistent/urandom";
    P2PDevRandom fallback(missing, shortFile());
    ASSERT_TRUE(fallback.isReady());
    char bytes[8] = {};
    ASSERT_EQ(fallback.fill(bytes, 4), 1);
    EXPECT_EQ(std::string(bytes, 4), "abcd");

    P2PRandomSource real;
    uint8_t key[32] = {};
    EXPECT_EQ(real.fill(key, sizeof key), 1);
    EXPECT_EQ(real.fill(key, 0), 1);
    P2PRandomSource throughFallback(missing, P2PDevRandom::kFallbackDevice);
    EXPECT_EQ(throughFallback.fill(key, sizeof key), 1);
}

TEST_F(P2PRandomTest, RefusesWithoutADeviceOrOnAShortRead)
{
    P2PRandomSource none("/nonexistent/a", "/nonexistent/b");
    uint8_t bytes[8] = {};
    EXPECT_EQ(none.fill(bytes, 0), 0);
    EXPECT_EQ(none.fill(bytes, sizeof bytes), 0);
    P2PDevRandom shortDevice(shortFile(), nullptr);
    EXPECT_EQ(shortDevice.fill(bytes, 0), 1);
    EXPECT_EQ(shortDevice.fill(bytes, sizeof bytes), 0);
    EXPECT_EQ(shortDevice.fill(nullptr, 1), 0);
}

TEST_F(P2PRandomTest, MinimalStandardSequence)
{
    P2PMinStdRandom generator;
    generator.setSeed(1);
    EXPECT_EQ(generator.next(), 16807u);
    EXPECT_EQ(generator.next(), 282475249u);
    EXPECT_EQ(generator.next(), 1622650073u);
    // The 10000th value from seed 1 is the generator's published check.
    generator.setSeed(1);
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i) {
        value = generator.next();
        ASSERT_GT(value, 0u);
        ASSERT_LT(value, P2PMinStdRandom::maximum());
    }
    EXPECT_EQ(value, 1043618065u);
    // The seeds at both ends of the range stay inside it.
    for (uint32_t seed : { 1u, 0x7ffffffeu, 0x40000000u }) {
        generator.setSeed(seed);
        for (int i = 0; i < 1000; ++i) {
            value = generator.next();
            ASSERT_GT(value, 0u);
            ASSERT_LT(value, P2PMinStdRandom::maximum());
        }
    }
}

} // namespace
} // namespace p2p
