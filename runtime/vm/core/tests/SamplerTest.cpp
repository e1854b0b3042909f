// runtime/vm/core/tests/SamplerTest.cpp
//
// The sampler on a test clock and a test buffer allocator: stack samples
// per millisecond, allocation records typed in place and deleted, the
// buffer's sizes and the callback that stops sampling; the core's sampler,
// its safe points and the named native activities it sees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/SamplerCallback.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/tests/DebuggerFixture.h"

namespace tvmplus {
namespace {

uint64_t g_now = 0;
size_t g_largestBuffer = SIZE_MAX;
std::vector<size_t> g_requests;

uint64_t testClock()
{
    return g_now;
}
void* testBuffer(size_t bytes)
{
    g_requests.push_back(bytes);
    return bytes <= g_largestBuffer ? std::malloc(bytes) : nullptr;
}

class AnsweringCallback final : public SamplerCallback {
public:
    bool bufferFilling() override
    {
        ++calls;
        busyInside = sampler && sampler->isBusy();
        return answer;
    }
    bool answer = false;
    int calls = 0;
    const Sampler* sampler = nullptr;
    bool busyInside = false;
};

class SamplerTest : public DebuggerFixture {
protected:
    SamplerTest()
    {
        g_now = 1000000;
        g_largestBuffer = SIZE_MAX;
        g_requests.clear();
    }

    Sampler::Platform platform() const { return { testClock, testBuffer, std::free, false }; }

    std::vector<Sampler::Sample> samples(const Sampler& sampler)
    {
        std::vector<Sampler::Sample> out;
        const uint8_t* cursor = sampler.bufferStart();
        Sampler::Sample s;
        while (sampler.readSample(cursor, s))
            out.push_back(s);
        return out;
    }
};

TEST_F(SamplerTest, APauseWithoutSafePointsGivesOneStackSamplePerMillisecond)
{
    g_largestBuffer = Sampler::kSmallestBufferSize;
    // Frames first: what they allocate while sampling would be recorded.
    ScriptFrame outer(core(), env(method("outer")));
    ScriptFrame inner(core(), env(method("inner")));
    Sampler sampler(core(), platform());
    sampler.startSampling();
    sampler.requestSample();
    g_now += 5000;
    sampler.sample();
    EXPECT_FALSE(sampler.isSampleDue());
    const auto all = samples(sampler);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(sampler.sampleCount(), 5u);
    for (size_t k = 0; k < all.size(); ++k) {
        EXPECT_EQ(all[k].kind, Sampler::kStackSample);
        EXPECT_EQ(all[k].time, g_now - (4 - k) * 1000);
        ASSERT_EQ(all[k].depth, 2u);
        EXPECT_EQ(all[k].frames[0].method, inner.entry.method());
        EXPECT_EQ(all[k].frames[1].method, outer.entry.method());
    }
    // Not due: a safe point takes nothing.
    g_now += 3000;
    sampler.sample();
    EXPECT_EQ(sampler.sampleCount(), 5u);
}

TEST_F(SamplerTest, ClearingCountsFromTheClearNotFromTheClocksOrigin)
{
    g_largestBuffer = Sampler::kSmallestBufferSize;
    ScriptFrame frame(core(), env(method("f")));
    Sampler sampler(core(), platform());
    sampler.startSampling();
    g_now += 400000;
    sampler.clearSamples();
    g_now += 1000;
    sampler.requestSample();
    sampler.sample();
    EXPECT_EQ(sampler.sampleCount(), 1u);
}

TEST_F(SamplerTest, AllocationRecordsAreTypedInPlaceAndDeleted)
{
    g_largestBuffer = Sampler::kSmallestBufferSize;
    ScriptFrame frame(core(), env(method("f")));
    Sampler sampler(core(), platform());
    sampler.sampleInternalAllocs(true);
    sampler.startSampling();
    int objects[2];
    sampler.reportAllocation(&objects[0], 24);
    auto all = samples(sampler);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].kind, Sampler::kNewObject);
    EXPECT_EQ(all[0].type, Sampler::kUnknownType);
    EXPECT_EQ(all[0].depth, 1u);
    const uint64_t id = all[0].id;

    // Typed in place: no new record.
    sampler.reportObjectType(&objects[0], 0x1230);
    all = samples(sampler);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].kind, Sampler::kNewTypedObject);
    EXPECT_EQ(all[0].type, uintptr_t(0x1230));
    EXPECT_EQ(all[0].object, &objects[0]);
    EXPECT_EQ(all[0].size, 24u);

    // Freed: a deleted record, and the typed sample forgets the object. An
    // address never recorded adds nothing.
    sampler.reportDeallocation(&objects[1], 8);
    sampler.reportDeallocation(&objects[0], 24);
    all = samples(sampler);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].object, nullptr);
    EXPECT_EQ(all[1].kind, Sampler::kDeletedObject);
    EXPECT_EQ(all[1].id, id);
    EXPECT_EQ(all[1].size, 24u);

    // Without internal allocations only typed objects are recorded.
    sampler.sampleInternalAllocs(false);
    sampler.reportAllocation(&objects[1], 16);
    sampler.reportObjectType(&objects[1], 0x2000);
    all = samples(sampler);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].kind, Sampler::kNewTypedObject);
    EXPECT_EQ(all[2].id, id + 1);
    EXPECT_EQ(all[2].size, 0u);
}

TEST_F(SamplerTest, BufferSizes)
{
    const struct {
        bool callback;
        size_t largest;
        uint32_t size; // 0: no buffer, the sampler disabled
        size_t attempts;
    } kRows[] = {
        { false, SIZE_MAX, Sampler::kBufferSize, 1 },
        { true, SIZE_MAX, Sampler::kBufferSizeWithCallback, 1 },
        { true, 3u << 20, 2u << 20, 4 },
        { false, Sampler::kSmallestBufferSize, Sampler::kSmallestBufferSize, 9 },
        { false, Sampler::kSmallestBufferSize - 1, 0, 9 },
    };
    AnsweringCallback callback;
    for (const auto& row : kRows) {
        g_largestBuffer = row.largest;
        g_requests.clear();
        Sampler sampler(core(), platform());
        if (row.callback)
            sampler.setCallback(&callback);
        sampler.startSampling();
        EXPECT_EQ(sampler.bufferSize(), row.size) << row.largest;
        EXPECT_EQ(sampler.isSampling(), row.size != 0);
        EXPECT_EQ(sampler.isEnabled(), row.size != 0);
        EXPECT_EQ(g_requests.size(), row.attempts);
        // A disabled sampler does not try again.
        sampler.startSampling();
        EXPECT_EQ(g_requests.size(), row.attempts);
    }
}

TEST_F(SamplerTest, ACallbackAnsweringFalseStopsAndDropsPastTwoThirds)
{
    g_largestBuffer = Sampler::kSmallestBufferSize;
    AnsweringCallback callback;
    ScriptFrame frame(core(), env(method("f")));
    Sampler sampler(core(), platform());
    callback.sampler = &sampler;
    sampler.setCallback(&callback);
    sampler.startSampling();
    ASSERT_EQ(sampler.bufferSize(), Sampler::kSmallestBufferSize);
    uint32_t most = 0;
    for (int k = 0; k < 100000 && sampler.isSampling(); ++k) {
        sampler.requestSample();
        g_now += 1000;
        sampler.sample();
        if (sampler.sampleCount() > most)
            most = sampler.sampleCount();
    }
    EXPECT_EQ(callback.calls, 1);
    // Busy only while the callback runs: the script watchdog waits then.
    EXPECT_TRUE(callback.busyInside);
    EXPECT_FALSE(sampler.isBusy());
    EXPECT_FALSE(sampler.isSampling());
    EXPECT_EQ(sampler.sampleCount(), 0u);
    EXPECT_EQ(sampler.bufferStart(), nullptr);
    // 48 bytes a sample of one frame; the callback came once two thirds of
    // the buffer (less one record's room) were written.
    const uint64_t written = uint64_t(most) * 48;
    EXPECT_GT(written + 112 + Sampler::kSmallestBufferSize / 3, Sampler::kSmallestBufferSize);
    EXPECT_LE(written + 112 + Sampler::kSmallestBufferSize / 3, Sampler::kSmallestBufferSize + 48);
}

TEST_F(SamplerTest, TheSamplerIsItsCollectorsListenerWhileItLives)
{
    {
        Sampler sampler(core(), platform());
        EXPECT_EQ(gc()->memoryListener(), &sampler);
        Sampler second(core(), platform());
        EXPECT_EQ(gc()->memoryListener(), &sampler);
    }
    EXPECT_EQ(gc()->memoryListener(), nullptr);
}

TEST_F(SamplerTest, TheCoresSamplerSamplesAtEntriesExitsAndCollectorSteps)
{
    g_largestBuffer = Sampler::kSmallestBufferSize;
    EXPECT_FALSE(core()->keepsCallStack());
    ScriptFrame outer(core(), env(method("outer")));
    // Made first: an allocation is a safe point too.
    MethodEnv* innerEnv = env(method("inner"));
    core()->adoptSampler(std::make_unique<Sampler>(core(), platform()));
    Sampler& sampler = *core()->sampler();
    EXPECT_TRUE(core()->keepsCallStack());
    sampler.startSampling();
    const auto dueAfter = [&sampler](uint64_t micros) {
        sampler.requestSample();
        g_now += micros;
    };
    dueAfter(2000);
    {
        ScriptFrame inner(core(), innerEnv); // linked after the samples
        dueAfter(1000);
    } // unlinked after its sample
    dueAfter(1000);
    gc()->collect();
    std::vector<uint32_t> depths;
    for (const Sampler::Sample& s : samples(sampler))
        depths.push_back(s.depth);
    EXPECT_EQ(depths, (std::vector<uint32_t> { 1, 1, 2, 1 }));

    core()->adoptSampler(nullptr);
    EXPECT_FALSE(core()->keepsCallStack());
    EXPECT_EQ(gc()->memoryListener(), nullptr);
}

// A named native activity is an entry of the call stack only while the
// core has a sampler: its samples show the activity above the script that
// runs it, and without a sampler nothing is linked.
TEST_F(SamplerTest, ANamedActivityIsOnTheStackOnlyWhileTheCoreHasASampler)
{
    g_largestBuffer = Sampler::kSmallestBufferSize;
    ScriptFrame outer(core(), env(method("outer")));
    CallStackEntry* const top = core()->callStackTop();
    {
        const CallStackEntry none(core(), samplerActivityName(core(), "[render]"));
        EXPECT_FALSE(none.isLinked());
        EXPECT_EQ(core()->callStackTop(), top);
    }
    EXPECT_EQ(samplerActivityName(nullptr, "[render]"), nullptr);
    core()->adoptSampler(std::make_unique<Sampler>(core(), platform()));
    Sampler& sampler = *core()->sampler();
    sampler.startSampling();
    {
        const CallStackEntry render(core(), samplerActivityName(core(), "[render]"));
        EXPECT_TRUE(render.isLinked());
        sampler.requestSample();
        g_now += 1000;
        sampler.sample();
    }
    EXPECT_EQ(core()->callStackTop(), top);
    std::vector<Sampler::Sample> all = samples(sampler);
    std::erase_if(all, [](const Sampler::Sample& x) { return x.kind != Sampler::kStackSample; });
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(all[0].depth, 2u);
    ASSERT_NE(all[0].frames[0].name, nullptr);
    EXPECT_EQ(all[0].frames[0].method, nullptr);
    EXPECT_STREQ(StringUtf8Copy(all[0].frames[0].name).c_str(), "[render]");
    EXPECT_EQ(all[0].frames[1].method, outer.entry.method());
    core()->adoptSampler(nullptr);
}

} // namespace
} // namespace tvmplus
