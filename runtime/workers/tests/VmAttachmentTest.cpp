// runtime/workers/tests/VmAttachmentTest.cpp
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/workers/VMSafepointScope.h"
#include "runtime/workers/tests/WorkerTestSupport.h"

namespace tvmplus {
namespace {

using testing::makeAggregate;

class VmAttachmentTest : public CoreFixture { };

// The core holds its isolate from attachment to its own end; its first
// script moves "starting" to "running"; a safepoint scope registers the
// thread under the isolate's id, polling the core's interrupt word.
TEST_F(VmAttachmentTest, TheCoreHoldsItsIsolateAndRegistersItsThread)
{
    EXPECT_EQ(core()->getIsolateDesc(), -1);
    {
        VMSafepointScope none(core());
        EXPECT_EQ(SafepointRecord::current(), nullptr) << "no isolate, no record";
    }
    FixedHeapRef<Aggregate> aggregate = makeAggregate();
    FixedHeapRef<WorkerIsolate> primordial = aggregate->newIsolate(nullptr);
    FixedHeapRef<WorkerIsolate> worker = aggregate->newIsolate(primordial.get());
    const int32_t before = worker->refCount();
    aggregate->attachVM(core(), worker.get());
    EXPECT_EQ(worker->refCount(), before + 1);
    EXPECT_EQ(core()->getIsolateDesc(), worker->id());
    EXPECT_EQ(WorkerIsolate::of(core()), worker.get());

    core()->isolateRef()->enterRunningFromStarting();
    EXPECT_EQ(worker->currentIsolateState(), WorkerIsolate::kNew) << "only starting becomes running";
    aggregate->stateTransition(worker.get(), WorkerIsolate::kStarting);
    core()->isolateRef()->enterRunningFromStarting();
    EXPECT_EQ(worker->currentIsolateState(), WorkerIsolate::kRunning);

    {
        VMSafepointScope scope(core());
        SafepointRecord* record = SafepointRecord::current();
        ASSERT_EQ(record, &scope.record());
        EXPECT_EQ(record->owner(), worker->id());
        EXPECT_EQ(record->pollWord(), &core()->interruptWord());
        EXPECT_EQ(aggregate->safepointManager().recordCount(), 1);
    }
    EXPECT_EQ(aggregate->safepointManager().recordCount(), 0);

    aggregate->detachVM(worker.get());
    EXPECT_EQ(worker->refCount(), before);
    EXPECT_EQ(core()->getIsolateDesc(), -1);
    aggregate->isolateFinished(worker.get()); // as the worker's thread ends
    EXPECT_EQ(worker->attachedVM(), nullptr);
    aggregate->beginShutdown();
    aggregate->waitForIsolatesAndCleanup();
}

} // namespace
} // namespace tvmplus
