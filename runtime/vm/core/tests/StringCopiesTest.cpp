// runtime/vm/core/tests/StringCopiesTest.cpp
#include <gmock/gmock.h>

#include <string>

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/MemoryListener.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/core/tests/MirroredUnits.h"

namespace tvmplus {
namespace {

class StringCopiesTest : public CoreFixture { };

TEST_F(StringCopiesTest, Utf8CopiesOfBothWidths)
{
    String* latin = String::createLatin1(core(), "caf\xE9", 4, -1, false);
    {
        StringUtf8Copy copy(latin);
        EXPECT_STREQ(copy.c_str(), "caf\xC3\xA9");
        EXPECT_EQ(copy.length(), 5);
        EXPECT_FALSE(latin->isSevenBit());
    }
    String* ascii = String::createLatin1(core(), "plain", 5, -1, false);
    ASSERT_FALSE(ascii->isSevenBit());
    {
        StringUtf8Copy copy(ascii);
        EXPECT_STREQ(copy.c_str(), "plain");
    }
    EXPECT_TRUE(ascii->isSevenBit()) << "learnt by the copy";
    String* w = wide(std::u16string(u"a\u20AC") + char16_t(0xD800));
    StringUtf8Copy wideCopy(w);
    EXPECT_STREQ(wideCopy.c_str(), "a\xE2\x82\xAC\xEF\xBF\xBD");
    StringUtf8Copy empty(nullptr);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(empty.length(), 0);
}

// A wide string whose UTF-8 form passes INT32_MAX bytes (715,827,883 units
// of U+0800, 0x80000001 bytes) is the too-large abort, never an empty copy.
TEST(StringCopiesLimitTest, Utf8CopyPastTheLengthLimitIsTheTooLargeAbort)
{
    const MirroredUnits text(715827883, u'\u0800');
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    VHgc::GCHeap* heap = VHgc::GCHeap::create(settings);
    heap->addClient(); // the core goes after the abort
    testing::internal::CaptureStdout();
    bool completed = true;
    int32_t copied = -1;
    {
        VHgc::EnterFrame frame;
        auto gc = CollectorForTests::makeGC();
        auto core = std::make_unique<TestHostCore>(gc.get());
        completed = frame.run([&] {
            String* s = String::createUTF16(core.get(), text.units(), text.count(), String::kWidth16, true);
            StringUtf8Copy copy(s);
            copied = copy.length();
        });
        core.reset();
        gc.reset();
    }
    EXPECT_FALSE(completed) << "copied " << copied << " bytes";
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("Implementation limit exceeded"));
    heap->removeClient();
    VHgc::GCHeap::destroy();
}

// Reaps the zero-count table, scanning the stack, inside the first
// allocation of at least a size (the collector reports the size it gave):
// what a collection that allocation starts would do.
struct ReapAtAllocation final : VHgc::MemoryListener {
    ReapAtAllocation(VHgc::GC* collector, size_t bytes)
        : gc(collector)
        , size(bytes)
    {
    }
    void reportAllocation(const void*, size_t bytes) override
    {
        if (bytes >= size && !reaped) {
            reaped = true;
            gc->zeroCountTable().reap(true);
        }
    }
    void reportDeallocation(const void*, size_t) override { }
    void reportObjectType(const void*, uintptr_t) override { }
    VHgc::GC* gc;
    size_t size;
    bool reaped = false;
};

// A new string of `units` (no count yet, so a reap that finds no reference
// frees it), reached by the caller only through the returned pointer.
[[gnu::noinline]] String* newUncountedString(TvmCore* core, const std::u16string& units)
{
    return String::createUTF16(core, units.data(), int32_t(units.size()));
}

// A string whose last reference is the copy's argument, and a reap inside
// the copy's own allocation of its UTF-8 buffer: the copy keeps the string
// in use across that allocation, so the text it copies is the string's,
// not freed memory. Both widths (e with acute is 8-bit, the euro sign 16);
// the string's own text is smaller than its UTF-8 copy.
TEST_F(StringCopiesTest, Utf8CopyKeepsItsStringThroughAReapInItsAllocation)
{
    const struct {
        char16_t unit;
        const char* utf8;
    } kCases[] = { { u'\u00E9', "\xC3\xA9" }, { u'\u20AC', "\xE2\x82\xAC" } };
    for (const auto& c : kCases) {
        const std::u16string units(4096, c.unit);
        std::string expected;
        for (size_t i = 0; i < units.size(); ++i)
            expected += c.utf8;
        ReapAtAllocation reaper(gc(), expected.size() + 1);
        gc()->setMemoryListener(&reaper);
        const StringUtf8Copy copy(newUncountedString(core(), units));
        gc()->setMemoryListener(nullptr);
        EXPECT_TRUE(reaper.reaped);
        EXPECT_EQ(std::string(copy.c_str(), size_t(copy.length())), expected);
    }
}

TEST_F(StringCopiesTest, Utf16Copies)
{
    StringUtf16Copy copy(String::createLatin1(core(), "h\xE9", 2, -1, false));
    EXPECT_EQ(std::u16string(copy.units()), u"h\u00E9");
    EXPECT_EQ(copy.length(), 2);
    StringUtf16Copy empty(core()->emptyString());
    EXPECT_EQ(empty.units()[0], 0);
}

TEST_F(StringCopiesTest, PositionCacheMapsIndexesAndOffsetsBothWays)
{
    // a é € 😀 b : unit indexes 0 1 2 3 5, byte offsets 0 1 3 6 10, 11 bytes.
    Utf8PositionCache cache(utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
                                 "b"));
    EXPECT_EQ(cache.toByteOffset(2), 3);
    EXPECT_EQ(cache.toByteOffset(4), 10) << "between the halves of a pair: after it";
    EXPECT_EQ(cache.toByteOffset(1), 1) << "backwards restarts from the start";
    EXPECT_EQ(cache.toByteOffset(0), 0);
    EXPECT_EQ(cache.toByteOffset(11), 11) << "past the end: unchanged";
    EXPECT_EQ(cache.toCharIndex(6), 3);
    EXPECT_EQ(cache.toCharIndex(10), 5) << "a supplementary character is two units, as in the String";
    EXPECT_EQ(cache.toCharIndex(7), 5) << "inside a sequence: counts it";
    EXPECT_EQ(cache.toCharIndex(10), 5) << "the cache stays on a boundary";
    EXPECT_EQ(cache.toCharIndex(11), 6);
    EXPECT_EQ(cache.toByteOffset(5), 10) << "the inverse of toCharIndex";
    EXPECT_EQ(cache.toByteOffset(3), 6);
    Utf8PositionCache ascii(latin1("abc"));
    EXPECT_EQ(ascii.toByteOffset(2), 2);
    EXPECT_EQ(ascii.toCharIndex(2), 2);
}

} // namespace
} // namespace tvmplus
