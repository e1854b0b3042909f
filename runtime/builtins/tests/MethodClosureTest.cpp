// runtime/builtins/tests/MethodClosureTest.cpp: one closure per environment
// and receiver, weak copies, calls, construction and the debug name, over
// the VM's access fixture with real closures.
#include <gtest/gtest.h>

#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/WeakKeyHashtable.h"
#include "runtime/vm/exec/AotProperties.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/tests/AccessFixture.h"

namespace tvmplus::access_test {
namespace {

class MethodClosureTest : public AccessFixture {
protected:
    MethodClosureTest()
    {
        creators.makeClosure = [](VTable* closureVTable, MethodEnv* env, Atom receiver) {
            return MethodClosure::create(closureVTable, nullptr, env, receiver)->toAtom();
        };
    }
};

TEST_F(MethodClosureTest, ReadingAMethodTwiceGivesTheIdenticalClosure)
{
    const Atom o = object(derivedVTable);
    const Atom other = object(derivedVTable);
    const Multiname run = publicName("run");
    const Atom first = aotGetProperty(frame(), &run, o);
    EXPECT_EQ(aotGetProperty(frame(), &run, o), first);
    EXPECT_NE(aotGetProperty(frame(), &run, other), first);
    // Another method of the same receiver, kept beside it: its own closure.
    const Multiname stop = publicName("stop");
    const Atom stopOfO = aotGetProperty(frame(), &stop, o);
    EXPECT_NE(stopOfO, first);
    EXPECT_EQ(aotGetProperty(frame(), &stop, o), stopOfO);
    EXPECT_EQ(aotGetProperty(frame(), &run, o), first);

    // The overriding method is the one bound.
    MethodClosure* c = atomPointer<ScriptObject>(first)->asMethodClosure();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->callEnv(), derivedVTable->methodEnv(dispatchId(derived, "run")));
    EXPECT_EQ(c->receiverForCall(), o);
}

// The cache of bound methods holds neither receivers nor closures: a bound
// method read again off a receiver still alive is the same object after
// collections and other receivers' reads, and the entries of receivers that
// died are gone.
TEST_F(MethodClosureTest, ABoundMethodStaysWhileItsReceiverLivesAndGoesWithIt)
{
    // Derived as the fixture makes it, without a constructor: an object's
    // closures are in each method's cache. With one, as every compiled class
    // has, they are in the object's own table, under its key in the
    // constructor's cache, and none in the method's.
    VTable* withInit[1] = { nullptr };
    VHgc::GCRoot withInitRoot(gc(), withInit, sizeof withInit);
    derived->setInit(MethodInfo::createInitializerOf(gc(), derived));
    withInit[0] = resolved(derived, baseVTable);
    for (VTable* vtable : { derivedVTable, withInit[0] }) {
        SCOPED_TRACE(vtable->init() ? "receiver's table" : "method's cache");
        MethodEnv* run = vtable->methodEnv(dispatchId(derived, "run"));
        // Held the way a real holder holds them: a root and a counted reference.
        ScriptObject* kept[2] = { atomPointer<ScriptObject>(object(vtable)), nullptr };
        VHgc::GCRoot keptRoot(gc(), kept, sizeof kept);
        retainCounted(kept[0]);
        kept[1] = MethodClosure::create(creators.closureVTable, nullptr, run, kept[0]->toAtom());
        retainCounted(kept[1]);
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 20; ++i)
                MethodClosure::create(creators.closureVTable, nullptr, run, object(vtable));
            gc()->collect(false, true); // no stack scan: only the roots keep anything
            EXPECT_EQ(
                MethodClosure::create(creators.closureVTable, nullptr, run, kept[0]->toAtom()), kept[1]);
        }
        WeakKeyHashtable* cache = vtable->init() ? vtable->init()->closureCache() : run->closureCache();
        std::vector<Atom> keys;
        for (uint32_t i = cache->nextIndex(0); i; i = cache->nextIndex(i))
            keys.push_back(cache->keyAt(i));
        EXPECT_EQ(keys, std::vector<Atom> { kept[0]->toAtom() });
        EXPECT_LE(cache->table().capacity(), 128u) << "dead receivers made room instead of growing it";
        if (vtable->init()) {
            EXPECT_EQ(run->closureCache()->nextIndex(0), 0u);
        }
        releaseCounted(kept[1]);
        releaseCounted(kept[0]);
    }
}

TEST_F(MethodClosureTest, CallingRunsTheMethodOnTheBoundReceiver)
{
    const Atom o = object(derivedVTable);
    MethodEnv* stop = derivedVTable->methodEnv(dispatchId(derived, "stop"));
    MethodClosure* c = MethodClosure::create(creators.closureVTable, nullptr, stop, o);
    Atom argv[2] = { object(bagVTable), intToAtom(1) };
    EXPECT_EQ(c->call(1, argv), o);
    ASSERT_EQ(manager.calls.size(), 1u);
    EXPECT_EQ(manager.calls[0].env, stop);
    EXPECT_EQ(manager.calls[0].receiver, o);
}

TEST_F(MethodClosureTest, WeakCopiesAreEqualToEachOtherAndToTheStrongClosure)
{
    const Atom o = object(derivedVTable);
    MethodEnv* run = derivedVTable->methodEnv(dispatchId(derived, "run"));
    MethodClosure* strong = MethodClosure::create(creators.closureVTable, nullptr, run, o);
    MethodClosure* weak1 = strong->weakCopy();
    MethodClosure* weak2 = strong->weakCopy();
    ASSERT_NE(weak1, strong);
    EXPECT_NE(weak1, weak2);
    EXPECT_TRUE(weak1->isWeak());
    EXPECT_EQ(weak1->weakCopy(), weak1);
    EXPECT_TRUE(weak1->isCallable());
    EXPECT_EQ(weak1->callEnv(), run);
    for (MethodClosure* a : { strong, weak1, weak2 }) {
        for (MethodClosure* b : { strong, weak1, weak2 }) {
            EXPECT_TRUE(a->equals(b));
            EXPECT_EQ(a->hash(), b->hash());
        }
    }
    // Another receiver or method is another closure.
    MethodClosure* elsewhere
        = MethodClosure::create(creators.closureVTable, nullptr, run, object(derivedVTable));
    MethodEnv* stop = derivedVTable->methodEnv(dispatchId(derived, "stop"));
    MethodClosure* otherMethod = MethodClosure::create(creators.closureVTable, nullptr, stop, o);
    EXPECT_FALSE(weak1->equals(elsewhere));
    EXPECT_FALSE(strong->equals(otherMethod));

    // A closure of a primitive receiver has no weak form.
    MethodClosure* ofNumber = MethodClosure::create(creators.closureVTable, nullptr, run, intToAtom(3));
    EXPECT_EQ(ofNumber->weakCopy(), ofNumber);
}

TEST_F(MethodClosureTest, NewOnAClosureRaises1064NamingTheMethod)
{
    const Multiname run = publicName("run");
    const Atom c = aotGetProperty(frame(), &run, object(derivedVTable));
    Atom argv[1] = { kNullObjectAtom };
    const Raised r = raised([&] { atomPointer<ScriptObject>(c)->construct(0, argv); });
    EXPECT_EQ(r.classNumber, kClassTypeError);
    EXPECT_EQ(r.id, 1064);
    const std::string method
        = textOf(derivedVTable->methodEnv(dispatchId(derived, "run"))->method()->getMethodName());
    EXPECT_NE(r.message.find("method " + method + " as"), std::string::npos) << r.message;
}

TEST_F(MethodClosureTest, DebugNameShowsReceiverAndMethod)
{
    const Multiname run = publicName("run");
    const Atom c = aotGetProperty(frame(), &run, object(derivedVTable));
    StringBuffer buffer(gc());
    TextWriter writer(&buffer, core());
    atomPointer<ScriptObject>(c)->writeDebugName(writer);
    const std::string name = buffer.c_str();
    EXPECT_EQ(name.rfind("MC{", 0), 0u) << name;
    const std::string method
        = textOf(derivedVTable->methodEnv(dispatchId(derived, "run"))->method()->getMethodName());
    EXPECT_NE(name.find(" " + method + "}@"), std::string::npos) << name;
}

} // namespace
} // namespace tvmplus::access_test
