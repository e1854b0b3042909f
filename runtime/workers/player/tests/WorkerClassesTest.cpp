// runtime/workers/player/tests/WorkerClassesTest.cpp: WorkerDomain, Worker
// and MessageChannel as script code of the main player calls them: starting
// and terminating workers, shared properties, the channel's ends, states
// and errors, and the one object per shared state in a toplevel.
#include "runtime/workers/player/tests/WorkerPlayerFixture.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gen/builtin/ByteArray.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/events/tests/EventTestObjects.h"
#include "player/movie/tests/MovieTestSupport.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/tests/SpanNames.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/workers/player/MessageChannelObject.h"
#include "runtime/workers/player/WorkerClass.h"
#include "runtime/workers/player/WorkerDomainObject.h"
#include "runtime/workers/player/WorkerObject.h"

namespace tvmplus::workerplayer_test {
using player_vm_test::TestListener;
namespace testing_support {

// A one-way gate between two threads.
class Gate {
public:
    // The flag is set under the mutex before the notify, so a thread entering wait() either finds
    // it true or is already asleep and gets woken. Nothing sets it back: once open, the gate lets
    // every later wait() through at once.
    void open()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }
    // The predicate covers an open() that came first as well as a spurious wakeup. There is no
    // timeout, so a gate that is never opened hangs its waiter.
    void wait()
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_condition.wait(hold, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

} // namespace testing_support
namespace {

// Adds script-side state to the player fixture: a security context, two toplevels and a small
// table of counted objects, all in m_kept, which is registered as a collector root. Tests call
// into the player through inMain and put objects they use across several entries into the table
// with keep.
class WorkerClasses : public WorkerPlayerFixture {
protected:
    void SetUp() override
    {
        WorkerPlayerFixture::SetUp();
        // Registered before anything is stored in m_kept, so the context is already reachable when
        // the toplevel's allocation may start a collection.
        m_root = std::make_unique<VHgc::GCRoot>(main->gc(), &m_kept, sizeof m_kept);
        inMain([&] {
            auto* context = SecurityContext::create(core->gc(), this, 10);
            m_kept.context = context;
            m_kept.toplevel = core->newToplevel(context, 100);
            // A second toplevel in the same core, with a context of its own. Tests use it as the
            // far side of a transfer without needing a second thread.
            m_kept.other = core->newToplevel(SecurityContext::create(core->gc(), &m_kept, 10), 100);
        });
        ASSERT_NE(m_kept.toplevel, nullptr);
    }
    void TearDown() override
    {
        // The counts taken by keep are given back while the player still exists, since the base
        // TearDown destroys it. Each slot is cleared before its release, so the root no longer
        // shows the object, and the root itself goes before the player.
        inMain([&] {
            for (const void*& slot : m_kept.objects)
                releaseCounted(static_cast<CountedObject*>(const_cast<void*>(std::exchange(slot, nullptr))));
        });
        m_root.reset();
        WorkerPlayerFixture::TearDown();
    }

    // Runs work as a call into the main player; a script error it raises
    // comes back as "<id> <message>".
    std::string inMain(const std::function<void()>& work)
    {
        // Stays empty when work raises nothing, which is why tests compare with "". The catch sits
        // inside the entry, so the exception does not unwind through enterPlayer. An ASSERT inside
        // work leaves only that lambda; the test body goes on after it.
        std::string error;
        enterPlayer(main, [&] {
            try {
                work();
            } catch (const ScriptException& e) {
                const Atom thrown = e.atom();
                // Script can throw any value, so the atom's tag is checked before it is read as a
                // pointer, and the cast then sorts out objects that are not errors. Both other
                // cases end as "(not an error)".
                auto* object = atomIsObject(thrown)
                    ? dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown))
                    : nullptr;
                // The message already carries the number, so it appears twice in the result: id
                // 1511 gives "1511 Error #1511: Worker is already started."
                error = object
                    ? std::to_string(object->errorID()) + " " + textOf(atomPointer<String>(object->message()))
                    : std::string("(not an error)");
            }
        });
        return error;
    }
    Toplevel* toplevel() { return m_kept.toplevel; }
    WorkerObject* current() { return platformlib::Worker_class<WorkerClass>(toplevel())->getCurrent(); }
    // Must run inside inMain, as it allocates script objects and may raise. It writes a default
    // movie into a new ByteArray, has the current domain make a worker from it, and returns that
    // worker kept but not started. Each call uses up one slot of the table.
    WorkerObject* newScriptWorker(bool privileges = false)
    {
        Atom none[1] = { kNullObjectAtom };
        auto* bytes = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel(), 0, none));
        const std::vector<uint8_t> movie = movietest::makeMovie({});
        bytes->stream().write(movie.data(), uint32_t(movie.size()));
        WorkerDomainObject* domain
            = platformlib::WorkerDomain_class<WorkerDomainClass>(toplevel())->getCurrent();
        WorkerObject* worker = domain->createWorker(bytes, privileges);
        keep(worker);
        return worker;
    }
    // Takes the first free slot; the object stays until TearDown. FAIL returns from the function
    // it stands in, which therefore has to return void.
    void keep(const void* object)
    {
        for (const void*& slot : m_kept.objects)
            if (!slot) {
                // Counted, since an entry may reap what only a root holds.
                retainCounted(static_cast<CountedObject*>(const_cast<void*>(object)));
                slot = object;
                return;
            }
        FAIL() << "too many kept objects";
    }
    // A null String becomes readable text, so a failed comparison prints it instead of
    // dereferencing null.
    static std::string text(String* s) { return s ? textOf(s) : std::string("(null)"); }
    // A script listener that calls back into the test.
    TestListener* listener(TestListener::Callback callback)
    {
        // The listener passes as a script Function by borrowing that class's instance vtable. Its
        // traits may describe a larger instance than the C++ type, so the difference is allocated
        // behind it: a total of 96 against a sizeof of 80 would add 16 bytes. The comparison also
        // keeps the unsigned subtraction from wrapping when the C++ type is the larger one.
        VTable* functionVTable = toplevel()->builtinClass(builtinlib::classes::Function)->ivtable();
        const uint32_t size = functionVTable->traits()->totalSize();
        const size_t extra = size > sizeof(TestListener) ? size - sizeof(TestListener) : 0;
        auto* made = new (core->gc(), ScriptObject::kObjectFlags, extra)
            TestListener(functionVTable, std::move(callback));
        keep(made);
        return made;
    }
    // Runs the main player's message pass until done() or a second passed.
    template <class Done> void pumpUntil(Done done)
    {
        // done() is tested before each pass, so a condition already met pumps nothing. The 200
        // rounds of 5 ms make up the second. Running out of rounds is not reported here; the
        // caller's own expectations must catch it.
        for (int i = 0; i < 200 && !done(); ++i) {
            main->processMessageQueue(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    // One contiguous block, because the root is given as an address and a size. A collected
    // pointer stored in a fixture member outside it would not be covered by m_root.
    struct Kept {
        SecurityContext* context = nullptr;
        Toplevel* toplevel = nullptr;
        Toplevel* other = nullptr;
        const void* objects[16] = {};
    } m_kept;
    std::unique_ptr<VHgc::GCRoot> m_root;

protected:
    Toplevel* otherToplevel() { return m_kept.other; }
};

TEST_F(WorkerClasses, StartingAndTerminatingAWorker)
{
    EXPECT_EQ(inMain([&] {
        WorkerObject* worker = newScriptWorker();
        EXPECT_EQ(text(worker->getState()), "new");
        EXPECT_FALSE(worker->getIsPrimordial());
        // The refused terminate leaves the worker "new", so the start below still works.
        EXPECT_FALSE(worker->terminate()) << "a worker never started is not told to end";
        EXPECT_EQ(text(worker->getState()), "new");
        worker->start();
        EXPECT_EQ(text(worker->getState()), "new") << "until its VM runs script, or running";
        // The second start raises although the state still reads "new", so the state text cannot
        // be used to tell whether start was called.
        worker->start();
    }),
        "1511 Error #1511: Worker is already started.");
    EXPECT_EQ(inMain([&] {
        EXPECT_TRUE(current()->getIsPrimordial());
        EXPECT_EQ(text(current()->getState()), "running");
        current()->terminate();
    }),
        "3732 Error #3732: Worker.terminate is only available for background workers.");
}

// Workers came with API version 49: below it the domain makes none and
// never looks at the bytes (null bytes would otherwise be refused).
TEST_F(WorkerClasses, BeforeTheirApiVersionWorkersAreUnsupportedAndNoneIsMade)
{
    const struct {
        int32_t apiVersion;
        bool supported;
        const char* nullBytes; // what createWorker(null) gives
    } cases[] = {
        { 48, false, "" },
        { 49, true, "2007 Error #2007: Parameter qmv must be non-null." },
    };
    // The version belongs to the core rather than to a call, so it is read first and put back
    // after the loop. The checks in between are EXPECTs, which let the test reach that restore.
    const int32_t kept = core->getDefaultApiVersion();
    for (const auto& c : cases) {
        core->setApiVersion(c.apiVersion);
        // A non-null marker, never dereferenced. At version 48 the null found afterwards must have
        // come from createWorker; at 49 the error skips the assignment, so the marker is left and
        // not checked.
        WorkerObject* made = reinterpret_cast<WorkerObject*>(1);
        EXPECT_EQ(inMain([&] {
            EXPECT_EQ(platformlib::Worker_class<WorkerClass>(toplevel())->getIsSupported(), c.supported);
            EXPECT_EQ(platformlib::WorkerDomain_class<WorkerDomainClass>(toplevel())->getIsSupported(),
                c.supported);
            made = platformlib::WorkerDomain_class<WorkerDomainClass>(toplevel())
                       ->getCurrent()
                       ->createWorker(nullptr, false);
        }),
            c.nullBytes)
            << "API version " << c.apiVersion;
        if (!c.supported) {
            EXPECT_EQ(made, nullptr);
        }
    }
    core->setApiVersion(kept);
}

TEST_F(WorkerClasses, OnlyTheParentMayStartAWorker)
{
    // An isolate whose parent is another worker, seen from the main player.
    FixedHeapRef<WorkerIsolate> parent = aggregate()->newIsolate(primordial());
    // The main player's isolate is the grandparent here, so start raises on the main player's
    // Worker object for the child, and the child's state stays kNew.
    FixedHeapRef<WorkerIsolate> child = aggregate()->newIsolate(parent.get());
    EXPECT_EQ(inMain([&] { WorkerObject::forIsolate(toplevel(), child.get())->start(); }),
        "1521 Error #1521: Only the worker's parent may call start.");
    EXPECT_EQ(aggregate()->isolateState(child.get()), WorkerIsolate::kNew);
    // No thread was spawned for either isolate, so the test itself reports both as finished.
    aggregate()->isolateFinished(parent.get());
    aggregate()->isolateFinished(child.get());
}

TEST_F(WorkerClasses, ASharedPropertySetBeforeStartIsTheWorkers)
{
    WorkerIsolate* isolate = nullptr;
    EXPECT_EQ(inMain([&] {
        WorkerObject* worker = newScriptWorker();
        isolate = worker->isolate();
        // Set through the Worker object in one toplevel and read below straight from the isolate
        // for another, which shows that the value lives with the isolate. A name never set gives
        // undefined, not an error.
        worker->setSharedProperty(core->internStringLatin1("scoops"), intToAtom(3));
        EXPECT_EQ(worker->getSharedProperty(core->internStringLatin1("missing")), kUndefinedAtom);
    }),
        "");
    ASSERT_NE(isolate, nullptr);
    EXPECT_EQ(
        inMain([&] { EXPECT_EQ(isolate->getSharedProperty("scoops", otherToplevel()), intToAtom(3)); }), "");
}

TEST_F(WorkerClasses, AChannelToItselfCarriesValuesAndCloses)
{
    EXPECT_EQ(inMain([&] {
        // With the main player at both ends, a single thread can send and receive.
        MessageChannelObject* channel = current()->createMessageChannel(current());
        keep(channel);
        EXPECT_EQ(channel->receive(false), kUndefinedAtom) << "an empty channel gives undefined at once";
        EXPECT_FALSE(channel->getMessageAvailable());
        EXPECT_EQ(text(channel->getState()), "open");
        EXPECT_EQ(text(MessageChannel_toString(channel, nullptr)), "[object MessageChannel]");
        channel->send(intToAtom(1), -1);
        channel->send(kTrueAtom, -1);
        // Two messages are still queued, so close only leads to "closing". Receiving 1 and then
        // true empties the queue, and that makes it "closed"; the send after it raises. The
        // blocking receive(true) returns at once because a message is waiting.
        channel->close();
        EXPECT_EQ(text(channel->getState()), "closing");
        EXPECT_EQ(channel->receive(false), intToAtom(1));
        EXPECT_EQ(channel->receive(true), kTrueAtom);
        EXPECT_EQ(text(channel->getState()), "closed");
        channel->send(intToAtom(2), -1);
    }),
        "3738 Error #3738: MessageChannel is closed.");
}

// Send and receive run inside their telemetry spans; once the channel's VM
// is being destroyed (its liveness token gone) a closed channel raises
// nothing.
TEST_F(WorkerClasses, ChannelCallsReportTheirSpansAndADyingVmHearsNoClosedError)
{
    VHgc::SpanNames session;
    EXPECT_EQ(inMain([&] {
        MessageChannelObject* channel = current()->createMessageChannel(current());
        keep(channel);
        // Telemetry is attached around one send and one receive only, so exactly two names are
        // recorded and the calls after the close add none.
        core->gc()->setTelemetry(&session);
        channel->send(intToAtom(1), -1);
        EXPECT_EQ(channel->receive(false), intToAtom(1));
        core->gc()->setTelemetry(nullptr);
        channel->close();
        core->dropLivenessToken();
        channel->send(intToAtom(2), -1);
        // A blocking receive on the closed channel must return undefined here rather than wait for
        // a message that cannot come.
        EXPECT_EQ(channel->receive(true), kUndefinedAtom);
    }),
        "");
    EXPECT_EQ(
        session.names, (std::vector<std::string> { ".player.message.send", ".player.message.receive" }));
}

TEST_F(WorkerClasses, EachEndDoesOnlyItsOwnPart)
{
    MessageChannelObject* towardsMain = nullptr;
    EXPECT_EQ(inMain([&] {
        WorkerObject* worker = newScriptWorker();
        // The worker is the sending end and the main player the receiving one, so send raises
        // here. The next block turns the direction round, and there receive raises.
        towardsMain = worker->createMessageChannel(current());
        keep(towardsMain);
        EXPECT_FALSE(towardsMain->isSender());
        EXPECT_TRUE(towardsMain->isReceiver());
        towardsMain->send(intToAtom(1), -1);
    }),
        "3736 Error #3736: MessageChannel is not a sender.");
    EXPECT_EQ(inMain([&] {
        MessageChannelObject* outwards = current()->createMessageChannel(newScriptWorker());
        keep(outwards);
        outwards->receive(false);
    }),
        "3737 Error #3737: MessageChannel is not a receiver.");
    EXPECT_EQ(inMain([&] { current()->createMessageChannel(nullptr); }),
        "2007 Error #2007: Parameter receiver must be non-null.");
}

TEST_F(WorkerClasses, AChannelOrWorkerThatCrossesTwiceArrivesAsTheSameObject)
{
    EXPECT_EQ(inMain([&] {
        WorkerObject* worker = newScriptWorker();
        MessageChannelObject* channel = current()->createMessageChannel(worker);
        keep(channel);
        WorkerIsolate* own = WorkerIsolate::of(core);
        for (Atom sent : { channel->toAtom(), worker->toAtom() }) {
            // Both items are made before either is received, so the second arrival has to find the
            // object the first one created. Object atoms compare equal only for the same object,
            // which makes these identity checks.
            std::unique_ptr<TransferItem> first = own->makeChannelItem(toplevel(), sent);
            std::unique_ptr<TransferItem> second = own->makeChannelItem(toplevel(), sent);
            ASSERT_NE(first, nullptr);
            const Atom arrived = first->createOnReceiver(otherToplevel());
            EXPECT_NE(arrived, sent) << "another toplevel has its own object";
            EXPECT_EQ(second->createOnReceiver(otherToplevel()), arrived);
            EXPECT_EQ(first->createOnReceiver(toplevel()), sent) << "back home it is the object sent";
        }
    }),
        "");
}

TEST_F(WorkerClasses, ListWorkersLeavesOutAWorkerStillStarting)
{
    testing_support::Gate reached, release;
    // Set before start, because the worker's thread calls it from the player factory. Blocking
    // there holds the worker in kStarting for as long as the first listing needs.
    onWorkerPlayer = [&](CorePlayer*) {
        reached.open();
        release.wait();
    };
    WorkerObject* worker = nullptr;
    // Lists the workers in an entry of its own and returns how many there were. Slot 1 is looked
    // at only when present: the first call sees 1 worker, the second 2. A failed cast leaves the
    // length at 0.
    auto listed = [&] {
        uint32_t length = 0;
        EXPECT_EQ(inMain([&] {
            auto* list = atomPointer<ScriptObject>(
                platformlib::WorkerDomain_class<WorkerDomainClass>(toplevel())->getCurrent()->listWorkers());
            auto* vector = dynamic_cast<ObjectVectorObject*>(list);
            ASSERT_NE(vector, nullptr) << "a Vector.<Worker>";
            length = vector->getLength();
            EXPECT_EQ(list->getUintProperty(0), current()->toAtom()) << "the primordial worker first";
            if (length > 1) {
                EXPECT_EQ(list->getUintProperty(1), worker->toAtom()) << "this VM's own Worker for it";
            }
        }),
            "");
        return length;
    };
    EXPECT_EQ(inMain([&] {
        worker = newScriptWorker();
        worker->start();
    }),
        "");
    reached.wait();
    EXPECT_EQ(aggregate()->isolateState(worker->isolate()), WorkerIsolate::kStarting);
    EXPECT_EQ(listed(), 1u);
    release.open();
    waitUntilRunning(worker->isolate());
    EXPECT_EQ(aggregate()->isolateState(worker->isolate()), WorkerIsolate::kRunning);
    EXPECT_EQ(listed(), 2u);
}

TEST_F(WorkerClasses, WorkerStateIsHeardForRunningAndTheEndOnly)
{
    WorkerObject* worker = nullptr;
    std::vector<std::string> heard;
    EXPECT_EQ(inMain([&] {
        worker = newScriptWorker();
        String* type = core->internStringLatin1("workerState");
        worker->addEventListener(type,
            listener([&](EventObject*) { heard.push_back(text(worker->getState())); }), false, 0, false);
        worker->start();
    }),
        "");
    waitUntilRunning(worker->isolate());
    // The listener reads the state when it runs, not when the change happened. The "running" event
    // must therefore be delivered before terminate, or it could record a later state.
    pumpUntil([&] { return heard.size() == 1; });
    terminate(worker->isolate());
    pumpUntil([&] { return heard.size() == 2; });
    // One more pass, so that a surplus third event would show up in the list.
    main->processMessageQueue(50);
    // Of new, canstart, starting, running, finishing and terminated.
    EXPECT_EQ(heard, (std::vector<std::string> { "running", "terminated" }));
}

TEST_F(WorkerClasses, ChannelEventsReachTheOwningThread)
{
    MessageChannelObject* channel = nullptr;
    int messages = 0;
    std::vector<std::string> states;
    EXPECT_EQ(inMain([&] {
        channel = current()->createMessageChannel(current());
        keep(channel);
        channel->addEventListener(core->internStringLatin1("channelState"),
            listener([&](EventObject*) { states.push_back(text(channel->getState())); }), false, 0, false);
        channel->send(intToAtom(1), -1);
        channel->send(intToAtom(2), -1);
    }),
        "");
    // No listener for channelMessage exists yet, so this pass counts nothing, and the two messages
    // stay queued.
    main->processMessageQueue(50);
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(inMain([&] {
        // Each message that came before the listener gives one event now.
        channel->addEventListener(core->internStringLatin1("channelMessage"),
            listener([&](EventObject*) { ++messages; }), false, 0, false);
        // Checked inside the same entry: the two catch-up events come during addEventListener
        // itself, not in a later message pass.
        EXPECT_EQ(messages, 2);
        channel->send(intToAtom(3), -1);
        channel->close();
    }),
        "");
    // Two replayed events and one for the third message make 3. The events take nothing off the
    // queue, so close finds unread messages and only "closing" is heard.
    pumpUntil([&] { return messages == 3 && states.size() == 1; });
    EXPECT_EQ(messages, 3);
    EXPECT_EQ(inMain([&] {
        // Taking out all three messages is what completes the close; the "closed" event then needs
        // another pump to arrive.
        for (int i = 0; i < 3; ++i)
            channel->receive(false);
    }),
        "");
    pumpUntil([&] { return states.size() == 2; });
    EXPECT_EQ(states, (std::vector<std::string> { "closing", "closed" }));
}

} // namespace
} // namespace tvmplus::workerplayer_test
