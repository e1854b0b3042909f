// runtime/builtins/tests/WorkerTransferTest.cpp
//
// Values crossing between two toplevels, as between two workers' VMs.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gen/builtin/ByteArray.h"
#include "gen/builtin/Condition.h"
#include "gen/builtin/Mutex.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ConditionObject.h"
#include "runtime/builtins/classes/MutexObject.h"
#include "runtime/builtins/classes/WorkerTransferItems.h"
#include "runtime/builtins/tests/LibraryBootFixture.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/VMSafepointScope.h"
#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus::library_boot_test {
namespace {

// Sends values from one toplevel to another and checks what arrives: a copy, the same object
// again, or a new object over shared state. Both toplevels live on one core. The fixture's own
// toplevel is the sender, and SetUp makes a second as receiver. A value is packed by
// makeWorkerTransferItem in the sender and unpacked by createOnReceiver in the target, which cross
// does in one step. Tests that need one item used twice, or two items alive together, make the
// items themselves. Two tests also run an Aggregate with an isolate and shut it down before they
// end.
class WorkerTransferTest : public LibraryBootFixture {
protected:
    void SetUp() override
    {
        // The sender's library has to be booted before a second toplevel is made on the same core.
        ASSERT_NE(boot(), nullptr);
        m_receiver = core()->initToplevel(m_factory);
        ASSERT_NE(m_receiver, nullptr);
        // Roots the m_receiver field itself, one pointer wide, so the collector keeps the second
        // toplevel while only this fixture refers to it.
        m_receiverRoot = std::make_unique<VHgc::GCRoot>(core()->gc(), &m_receiver, sizeof m_receiver);
    }

    Toplevel* sender() { return toplevel(); }
    Toplevel* receiver() { return m_receiver; }
    // value leaves the sender and arrives at to.
    Atom cross(Atom value, Toplevel* to)
    {
        // Undefined makes no item, so the null result is turned back into undefined. The item dies
        // on return, so each call to cross is a separate send.
        std::unique_ptr<TransferItem> item = makeWorkerTransferItem(sender(), value);
        return item ? item->createOnReceiver(to) : kUndefinedAtom;
    }
    ByteArrayObject* newByteArray(Toplevel* in)
    {
        // Slot 0 is the receiver and is not counted, so a call with 0 arguments still passes an
        // array of one.
        Atom argv[1] = { kNullObjectAtom };
        return atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(in, 0, argv));
    }
    // Values made in the sender, as its script makes them.
    Atom text(const char* utf8)
    {
        // The length is in bytes, not characters, so multi-byte text is passed whole.
        return core()->newStringUTF8(reinterpret_cast<const uint8_t*>(utf8), int32_t(strlen(utf8)))->toAtom();
    }
    Atom array(std::vector<Atom> values)
    {
        auto* arrays = static_cast<ArrayClass*>(sender()->builtinClass(builtinlib::classes::Array));
        return arrays->newArrayFromValues(values.data(), uint32_t(values.size()))->toAtom();
    }
    Atom object(std::vector<std::pair<const char*, Atom>> members)
    {
        ScriptObject* made = sender()->builtinClass(builtinlib::classes::Object)->newPlainInstance();
        for (const auto& [name, value] : members)
            sender()->setPublicProperty(made->toAtom(), core()->internStringLatin1(name), value);
        return made->toAtom();
    }
    Atom member(Toplevel* in, Atom holder, const char* name)
    {
        // A member that is absent reads as undefined, which shape relies on to skip it.
        return in->getPublicProperty(holder, core()->internStringLatin1(name));
    }
    // The value as text, members and elements in order; what the test
    // compares across toplevels (objects differ, their contents must not).
    std::string shape(Toplevel* in, Atom value)
    {
        // Strings are quoted, so "1" and 1 give different text. The walk recurses into elements
        // and members and keeps no record of what it visited, so the value must not contain
        // itself.
        if (atomIsString(value))
            return '"' + textOf(atomPointer<String>(value)) + '"';
        // Null has to be tested apart because it is also an object atom; without this it would be
        // followed as a pointer below.
        if (!atomIsObject(value) || atomIsNull(value))
            return textOf(core()->atomToString(value));
        auto* o = atomPointer<ScriptObject>(value);
        if (auto* a = dynamic_cast<ArrayObject*>(o)) {
            std::string out = "[";
            for (uint32_t i = 0; i < a->getLength(); ++i)
                out += (i ? "," : "") + shape(in, a->getUintProperty(i));
            return out + "]";
        }
        std::string out = "{";
        // Looks up a fixed list of names, so the text does not depend on enumeration order. Only
        // these names show up: a test that uses another member must add it here, or a difference
        // in it goes unseen.
        for (const char* name : { "text", "list", "inner", "flag", "count" }) {
            const Atom m = member(in, value, name);
            if (m != kUndefinedAtom)
                out += std::string(name) + ":" + shape(in, m) + ";";
        }
        return out + "}";
    }

private:
    // Handed to initToplevel when the receiver is made, and kept as a member so that it lasts as
    // long as the test.
    NoCodeContexts m_factory;
    Toplevel* m_receiver = nullptr;
    // Declared after m_receiver so that it is destroyed first, while the field it points to still
    // exists.
    std::unique_ptr<VHgc::GCRoot> m_receiverRoot;
};

TEST_F(WorkerTransferTest, PlainValuesArriveAsSuch)
{
    EXPECT_EQ(cross(intToAtom(42), receiver()), intToAtom(42));
    // A double is compared by its value, not by its atom as the int and the booleans are.
    const Atom half = cross(core()->doubleToAtom(1.5), receiver());
    ASSERT_TRUE(atomIsDouble(half));
    EXPECT_EQ(atomDoubleValue(half), 1.5);
    EXPECT_EQ(cross(kTrueAtom, receiver()), kTrueAtom);
    EXPECT_EQ(cross(kFalseAtom, receiver()), kFalseAtom);
    EXPECT_EQ(makeWorkerTransferItem(sender(), kUndefinedAtom), nullptr) << "undefined makes no item";
}

TEST_F(WorkerTransferTest, StringsArriveAsEqualStrings)
{
    // The empty string must arrive as a string and not as null. The others hold characters of one,
    // two, three and four UTF-8 bytes.
    for (const char* sent : { "", "vanilla", "crème brûlée € 3", "🍨" }) {
        const Atom arrived = cross(text(sent), receiver());
        ASSERT_TRUE(atomIsString(arrived)) << sent;
        EXPECT_EQ(textOf(atomPointer<String>(arrived)), sent);
    }
    // Null, unlike undefined, does make an item and arrives as null.
    EXPECT_EQ(cross(kNullObjectAtom, receiver()), kNullObjectAtom);
}

TEST_F(WorkerTransferTest, ObjectsWithNestedArraysArriveAsEqualCopies)
{
    // Built once and placed twice, inside the list and as a member, for the identity check at the
    // end.
    const Atom inner = object({ { "flag", kTrueAtom }, { "count", intToAtom(-7) } });
    const Atom sent = object({
        { "text", text("pistácchio") },
        { "list",
            array({ intToAtom(1), text("two"), array({ core()->doubleToAtom(3.5), array({}) }), inner }) },
        { "inner", inner },
    });
    const Atom arrived = cross(sent, receiver());
    ASSERT_TRUE(atomIsObject(arrived) && !atomIsNull(arrived));
    EXPECT_NE(arrived, sent);
    EXPECT_EQ(shape(receiver(), arrived), shape(sender(), sent));
    // The literal text guards against both sides being wrong in the same way, which comparing the
    // two shapes alone would miss.
    EXPECT_EQ(shape(receiver(), arrived),
        "{text:\"pistácchio\";list:[1,\"two\",[3.5,[]],{flag:true;count:-7;}];inner:{flag:true;count:-7;};}");
    // One object reached twice is one object on arrival too.
    const Atom list = member(receiver(), arrived, "list");
    // The shape prints a shared object twice, just as it would two equal ones, so only comparing
    // the atoms shows that the sharing survived.
    EXPECT_EQ(atomPointer<ArrayObject>(list)->getUintProperty(3), member(receiver(), arrived, "inner"));
}

// A shared property is read anew at each read: two reads give two objects,
// equal to each other and to what was set, each the reader's own.
TEST_F(WorkerTransferTest, TwoReadsOfOneSharedPropertyGiveTwoEqualObjects)
{
    // The aggregate makes its isolates through the function given here.
    FixedHeapRef<Aggregate> aggregate(new Aggregate(
        [](int32_t id, int32_t parent, Aggregate* a) { return new WorkerIsolate(id, parent, a); }));
    FixedHeapRef<WorkerIsolate> isolate = aggregate->newIsolate(nullptr);
    const Atom sent = object({ { "list", array({ intToAtom(1), array({ text("two") }) }) } });
    // The item is made from the sender's value once; each later read builds its objects from what
    // is stored under the name.
    isolate->setSharedProperty("scoops", isolate->makeChannelItem(sender(), sent));

    const Atom first = isolate->getSharedProperty("scoops", receiver());
    const Atom second = isolate->getSharedProperty("scoops", receiver());
    EXPECT_NE(first, second);
    EXPECT_EQ(shape(receiver(), first), "{list:[1,[\"two\"]];}");
    EXPECT_EQ(shape(receiver(), second), shape(receiver(), first));
    // Changes a nested element of the first read, so that a list shared by both reads would show 9
    // in the second.
    atomPointer<ArrayObject>(member(receiver(), first, "list"))->setUintProperty(0, intToAtom(9));
    EXPECT_EQ(shape(receiver(), second), "{list:[1,[\"two\"]];}") << "the reads share nothing";
    // The sender can read the property too, and gets contents equal to what it set.
    EXPECT_EQ(shape(sender(), isolate->getSharedProperty("scoops", sender())), shape(sender(), sent));

    isolate->setSharedProperty("scoops", isolate->makeChannelItem(sender(), kUndefinedAtom));
    EXPECT_EQ(isolate->getSharedProperty("scoops", receiver()), kUndefinedAtom) << "undefined removes it";
    aggregate->beginShutdown();
    aggregate->waitForIsolatesAndCleanup();
}

TEST_F(WorkerTransferTest, AShareableByteArrayArrivesAsTheSameObjectOverTheSameStorage)
{
    ByteArrayObject* sent = newByteArray(sender());
    // Done before the items are made, since this is what makes the array cross by shared storage;
    // a plain one is copied, as the next test shows.
    sent->store().makeShareable();
    sent->writeInt(7);
    // Two separate items for one array, so the match below comes from the receiver knowing the
    // storage and not from an item remembering its object.
    std::unique_ptr<TransferItem> first = makeWorkerTransferItem(sender(), sent->toAtom());
    std::unique_ptr<TransferItem> second = makeWorkerTransferItem(sender(), sent->toAtom());
    const Atom a = first->createOnReceiver(receiver());
    EXPECT_EQ(second->createOnReceiver(receiver()), a);
    auto* received = atomPointer<ByteArrayObject>(a);
    EXPECT_NE(received, sent);
    // The position belongs to each object: the sender's moved with its four-byte write, the new
    // one starts at 0.
    EXPECT_EQ(received->store().getPosition(), 0u);
    EXPECT_EQ(received->store().getLength(), 4u);
    // Resized through the receiver's object and read through the sender's, so a private copy would
    // still report 4.
    received->store().setLength(2000);
    EXPECT_EQ(sent->store().getLength(), 2000u) << "one storage";
    EXPECT_EQ(first->createOnReceiver(sender()), sent->toAtom()) << "back home it is the sender's object";
}

TEST_F(WorkerTransferTest, APlainByteArrayArrivesAsACopyAtPositionZero)
{
    ByteArrayObject* sent = newByteArray(sender());
    // Writes the bytes 1, 2, 3, 4 in that order, so byte 0 is 1 in the check on the sender below.
    sent->writeInt(0x01020304);
    EXPECT_EQ(sent->store().getPosition(), 4u);
    std::unique_ptr<TransferItem> item = makeWorkerTransferItem(sender(), sent->toAtom());
    const Atom a = item->createOnReceiver(receiver());
    // Here the item itself keeps the object it made; a new item for the same array makes another,
    // as the last check shows.
    EXPECT_EQ(item->createOnReceiver(receiver()), a) << "one item, one object";
    auto* received = atomPointer<ByteArrayObject>(a);
    EXPECT_EQ(received->store().getPosition(), 0u);
    EXPECT_EQ(received->readInt(), 0x01020304);
    // Written on the receiver's side after the read, so a sender sharing the bytes would see 9 in
    // place of 1.
    received->store().getBuffer()[0] = 9;
    EXPECT_EQ(sent->store().readableBuffer()[0], 1) << "a copy";
    const Atom again = cross(sent->toAtom(), receiver());
    EXPECT_NE(again, a) << "a second send is a second copy";
}

TEST_F(WorkerTransferTest, MutexAndConditionArriveAsOneObjectPerToplevel)
{
    Atom none[2] = { kNullObjectAtom, kNullObjectAtom };
    auto* mutex = atomPointer<MutexObject>(builtinlib::Mutex_new(sender(), 0, none));
    // Slot 0 is again the uncounted receiver and slot 1 the mutex, hence a count of 1 in the call
    // below.
    Atom conditionArgs[2] = { kNullObjectAtom, mutex->toAtom() };
    auto* condition = atomPointer<ConditionObject>(builtinlib::Condition_new(sender(), 1, conditionArgs));

    // The condition crosses alone: its mutex is the receiver's object for
    // the shared mutex, made on first read and found by the mutex later.
    const Atom receivedCondition = cross(condition->toAtom(), receiver());
    EXPECT_EQ(cross(condition->toAtom(), receiver()), receivedCondition);
    auto* conditionThere = atomPointer<ConditionObject>(receivedCondition);
    // Read before the mutex itself is sent. If the mutex crossed first, the match below would not
    // show that the condition's object is found again.
    MutexObject* mutexThere = conditionThere->getMutex();
    ASSERT_NE(mutexThere, nullptr);
    EXPECT_NE(mutexThere, mutex);
    // The two mutex objects differ but point to one state, which is what holds the lock.
    EXPECT_EQ(mutexThere->state(), mutex->state());
    EXPECT_EQ(cross(mutex->toAtom(), receiver()), mutexThere->toAtom());
    EXPECT_EQ(cross(mutex->toAtom(), sender()), mutex->toAtom());

    // Both stand for one lock.
    mutex->lock();
    // The lock is taken through one object and released through the other on the same thread, so
    // ownership must be visible from both sides.
    EXPECT_TRUE(mutexThere->state()->ownedByCallingThread());
    mutexThere->unlock();
    EXPECT_FALSE(mutex->state()->ownedByCallingThread());
}

// In a VM that runs an isolate, a change of storage another worker shares
// is a safepoint task, after which the domain memory of every running VM
// that uses the storage is told where its bytes went: the store that
// changed tells only its own subscribers.
TEST_F(WorkerTransferTest, AChangeOfSharedStorageReachesTheOtherWorkersDomainMemory)
{
    FixedHeapRef<Aggregate> aggregate(new Aggregate(
        [](int32_t id, int32_t parent, Aggregate* a) { return new WorkerIsolate(id, parent, a); }));
    FixedHeapRef<WorkerIsolate> primordial = aggregate->newIsolate(nullptr);
    // The VM must be attached and the isolate marked running before the resize, as only running
    // VMs are told of it.
    aggregate->attachVM(core(), primordial.get());
    aggregate->stateTransition(primordial.get(), WorkerIsolate::kRunning);
    {
        // The scope covers all the work on the storage and closes before detachVM.
        VMSafepointScope scope(core());
        ByteArrayObject* sent = newByteArray(sender());
        sent->store().makeShareable();
        sent->store().setLength(2048);
        auto* received = atomPointer<ByteArrayObject>(cross(sent->toAtom(), receiver()));
        // Follows the receiver's builtin script to its pool and domain, since the domain memory
        // belongs to the domain and not to the toplevel directly.
        DomainEnv* receiverDomain = receiver()->builtinManifest()->scriptEnv()->poolEnv()->domainEnv();
        ASSERT_TRUE(receiverDomain->setDomainMemory(&received->store()));
        EXPECT_EQ(receiverDomain->memorySize(), 2048u);

        // Resized through the sender's store, while the domain memory was set from the receiver's.
        // Its size and base must both follow, or it would go on using the old bytes.
        sent->store().setLength(300000); // the bytes move
        EXPECT_EQ(received->store().getLength(), 300000u) << "one storage";
        EXPECT_EQ(receiverDomain->memorySize(), 300000u);
        EXPECT_EQ(receiverDomain->memoryBase(), received->store().readableBuffer());

        sent->store().setLength(1024); // the length alone changes
        EXPECT_EQ(receiverDomain->memorySize(), 1024u);
        // Detaches the storage from the domain while the VM is still attached and inside the
        // scope.
        receiverDomain->setDomainMemory(nullptr);
    }
    // Teardown goes from the inside out: the VM leaves the isolate, the isolate is reported
    // finished, and only then does the aggregate shut down and wait.
    aggregate->detachVM(primordial.get());
    aggregate->isolateFinished(primordial.get());
    aggregate->beginShutdown();
    aggregate->waitForIsolatesAndCleanup();
}

} // namespace
} // namespace tvmplus::library_boot_test
