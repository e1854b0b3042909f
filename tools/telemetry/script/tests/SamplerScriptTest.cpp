// tools/telemetry/script/tests/SamplerScriptTest.cpp: the sampler
// package's neutral answers without a usable sampler, a sample iterator
// that ends when the buffer is emptied under it, and the trace levels'
// two targets.
#include "tools/telemetry/script/SamplerScript.h"
#include "tools/telemetry/script/SamplerObjects.h"
#include "tools/telemetry/script/TraceClass.h"

#include "gen/platform/PlatformBlock.h"
#include "player/events/tests/EventsFixture.h"
#include "runtime/vm/core/Sampler.h"

namespace tvmplus::player_vm_test {
namespace {

class SamplerScriptTest : public EventsFixture {
protected:
    // A sampler that samples without its ticker thread, every allocation
    // recorded.
    Sampler* sampler()
    {
        Sampler::Platform platform = Sampler::defaultPlatform();
        platform.tickerThread = false;
        if (!core()->sampler())
            core()->adoptSampler(std::make_unique<Sampler>(core(), platform));
        return core()->sampler();
    }
};

TEST_F(SamplerScriptTest, AnUnusableSamplerAnswersTheNeutralValues)
{
    sampler()->setEnabled(false);
    EXPECT_EQ(SamplerScript::getSampleCount(toplevel), -1);
    EXPECT_EQ(SamplerScript::getSamples(toplevel), kUndefinedAtom);
    EXPECT_EQ(SamplerScript::getSize(toplevel, core()->doubleToAtom(1.5)), 0);
    EXPECT_EQ(SamplerScript::getInvocationCount(toplevel, kNullObjectAtom, nullptr), -1);
    // Enabled: the sizes and the count, which ask no permission.
    sampler()->setEnabled(true);
    EXPECT_EQ(SamplerScript::getSize(toplevel, core()->doubleToAtom(1.5)), 8);
    EXPECT_EQ(SamplerScript::getSize(toplevel, intToAtom(1)), 4);
    EXPECT_EQ(SamplerScript::getSize(toplevel, kNullObjectAtom), 4);
    EXPECT_EQ(SamplerScript::getSampleCount(toplevel), 0);
}

TEST_F(SamplerScriptTest, EmptyingTheBufferEndsAnIterationUnderWay)
{
    Sampler* s = sampler();
    s->startSampling();
    for (int i = 0; i < 20; ++i)
        hold(newDispatcher());
    s->pauseSampling();
    ASSERT_GT(s->sampleCount(), 2u);
    SampleIteratorObject* samples = hold(SampleIteratorObject::create(toplevel, s));
    const int32_t first = samples->nextNameIndex(0);
    ASSERT_GT(first, 0);
    EXPECT_TRUE(atomIsObject(samples->nextValue(first)));
    s->clearSamples();
    EXPECT_EQ(samples->nextNameIndex(first), 0);
    EXPECT_EQ(samples->nextValue(first + 1), kUndefinedAtom);
    s->stopSampling();
}

TEST_F(SamplerScriptTest, TheFileTargetIsBelowTwoAndTheListenerTheRest)
{
    auto* trace = static_cast<TraceClass*>(platformClass(platformlib::classes::Trace));
    trace->setLevel(1, 1);
    EXPECT_EQ(trace->getLevel(1), 1);
    EXPECT_EQ(trace->getLevel(2), 0) << "the listener's level is untouched";
    trace->setLevel(4, 7);
    EXPECT_EQ(trace->getLevel(0), 1);
    EXPECT_EQ(trace->getLevel(2), 4);
    trace->setListener(kUndefinedAtom);
    EXPECT_EQ(trace->getListener(), nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
