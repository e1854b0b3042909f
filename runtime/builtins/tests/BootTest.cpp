// runtime/builtins/tests/BootTest.cpp: a toplevel booted from the builtin
// library's own block with the builtin classes' creators: Object and Class
// are made natively and wired to each other before any script runs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Class.h"
#include "gen/builtin/Object.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/BuiltinClassTable.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/builtins/classes/CallableClasses.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/builtins/tests/LibraryBootFixture.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::builtins_test {
namespace {

using library_boot_test::ClassResolution;
using library_boot_test::NoCodeContexts;
using BootCore = library_boot_test::LibraryHostCore;

// The library's bodies are not compiled into this test: initialisers are
// recorded instead of run.
class RecordingInitialisers final : public ExecutionManager {
public:
    Atom invoke(MethodEnv* env, int32_t, Atom* argv) override
    {
        receivers.push_back(argv[0]);
        (void)env;
        return kUndefinedAtom;
    }
    std::vector<Atom> receivers;
};

class BootTest : public ::testing::Test {
protected:
    BootTest()
        : m_core(std::make_unique<BootCore>(m_collector.gc(), ClassResolution::None))
    {
        installBuiltinClasses(m_core.get());
        ExecutionManager::install(&initialisers);
        BuiltinObjectCreators::instance().registerNativeClasses(
            &builtinlib::descriptor, builtinlib::nativeClasses);
    }
    ~BootTest() override
    {
        m_core.reset();
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
    }
    BootCore* core() { return m_core.get(); }
    RecordingInitialisers initialisers;

private:
    CollectorForTests m_collector;
    std::unique_ptr<BootCore> m_core;
};

TEST_F(BootTest, ObjectAndClassAreMadeAndWired)
{
    const BuiltinLibrary library { &builtinlib::descriptor, builtinlib::nativeMethods,
        builtinlib::nativeClasses, builtinlib::packageNames };
    core()->initBuiltinPool(0, library);
    NoCodeContexts factory;
    Toplevel* toplevel = core()->initToplevel(factory);
    ASSERT_NE(toplevel, nullptr);

    auto* objectClass = dynamic_cast<ObjectClass*>(builtinlib::Object_class<ClassClosure>(toplevel));
    auto* classClass = dynamic_cast<ClassClass*>(builtinlib::Class_class<ClassClosure>(toplevel));
    ASSERT_NE(objectClass, nullptr);
    ASSERT_NE(classClass, nullptr);
    ScriptObject* objectPrototype = objectClass->prototypePtr();
    ScriptObject* classPrototype = classClass->prototypePtr();
    ASSERT_NE(objectPrototype, nullptr);
    ASSERT_NE(classPrototype, nullptr);
    EXPECT_EQ(objectPrototype->getDelegate(), nullptr);
    EXPECT_EQ(classPrototype->getDelegate(), objectPrototype);
    // The class initialisers of Object and Class ran on their class
    // objects, before the entry script's initialiser.
    ASSERT_GE(initialisers.receivers.size(), 3u);
    EXPECT_EQ(initialisers.receivers[0], objectClass->toAtom());
    EXPECT_EQ(initialisers.receivers[1], classClass->toAtom());
    // The class objects' own Traits carry their native size.
    EXPECT_EQ(objectClass->traits()->sizeofInstance(), sizeof(ObjectClass));

    const Atom constructor = core()->internStringLatin1("constructor")->toAtom();
    EXPECT_EQ(objectPrototype->getAtomProperty(constructor), objectClass->toAtom());
    EXPECT_FALSE(objectPrototype->getPropertyIsEnumerable(constructor));

    String* text = objectClass->formatObjectString();
    EXPECT_TRUE(text->equalsLatin1("[class Object]"));

    // new Object delegates to Object.prototype.
    Atom receiver = kNullObjectAtom;
    const Atom made = objectClass->construct(0, &receiver);
    ASSERT_TRUE(atomIsObject(made));
    EXPECT_EQ(atomPointer<ScriptObject>(made)->getDelegate(), objectPrototype);
}

// A script class without a native class (static constants only) has a
// plain class object: its static slots follow the class object's fields and
// writing them leaves the prototype alone.
TEST_F(BootTest, StaticSlotsOfAPlainScriptClassKeepItsPrototype)
{
    const BuiltinLibrary library { &builtinlib::descriptor, builtinlib::nativeMethods,
        builtinlib::nativeClasses, builtinlib::packageNames };
    core()->initBuiltinPool(0, library);
    NoCodeContexts factory;
    Toplevel* toplevel = core()->initToplevel(factory);
    ASSERT_NE(toplevel, nullptr);

    PoolObject* pool = core()->builtinPool();
    Traits* ct = nullptr;
    for (uint32_t i = 0; i < pool->classCount() && !ct; ++i) {
        Traits* t = pool->getClassTraits(i);
        if (t->name()->equalsLatin1("CompressionAlgorithm$"))
            ct = t;
    }
    ASSERT_NE(ct, nullptr);
    EXPECT_EQ(ct->sizeofInstance(), sizeof(ClassClosure));

    ct->resolveWithBases(toplevel);
    ct->instanceTraits()->resolveWithBases(toplevel);
    VTable* iv = VTable::create(core()->gc(), ct->instanceTraits(), nullptr, toplevel);
    VTable* cv = VTable::create(core()->gc(), ct, nullptr, toplevel);
    cv->setIvtable(iv);
    auto* cc = static_cast<ClassClosure*>(BuiltinObjectCreators::instance().createClassObject(ct, cv));
    ASSERT_NE(cc, nullptr);
    ScriptObject* prototype = cc->prototypePtr();
    ASSERT_NE(prototype, nullptr);

    const uint32_t slots = ct->getTraitsBindings()->slotCount();
    ASSERT_EQ(slots, 3u);
    for (uint32_t s = 0; s < slots; ++s)
        cc->coerceAndSetSlot(s, core()->internStringLatin1("written")->toAtom());
    EXPECT_EQ(cc->prototypePtr(), prototype);
    for (uint32_t s = 0; s < slots; ++s)
        EXPECT_TRUE(core()->atomToString(cc->getSlotAtom(s))->equalsLatin1("written"));
}

// The generated native-class rows serve every declared native class: a
// class with a generated shell gets a class object of that native class,
// sized for its generated static slots.
TEST_F(BootTest, GeneratedRowsMakeEveryNativeClassObject)
{
    const BuiltinLibrary library { &builtinlib::descriptor, builtinlib::nativeMethods,
        builtinlib::nativeClasses, builtinlib::packageNames };
    core()->initBuiltinPool(0, library);
    NoCodeContexts factory;
    Toplevel* toplevel = core()->initToplevel(factory);
    ASSERT_NE(toplevel, nullptr);

    Traits* ct = core()->builtinPool()->getClassTraits(builtinlib::classes::Math);
    ASSERT_NE(ct, nullptr);
    EXPECT_TRUE(ct->name()->equalsLatin1("Math$"));
    EXPECT_EQ(ct->sizeofInstance(), sizeof(MathClass));
    ct->resolveWithBases(toplevel);
    ct->instanceTraits()->resolveWithBases(toplevel);
    VTable* iv = VTable::create(core()->gc(), ct->instanceTraits(), nullptr, toplevel);
    VTable* cv = VTable::create(core()->gc(), ct, nullptr, toplevel);
    cv->setIvtable(iv);
    ScriptObject* made = BuiltinObjectCreators::instance().createClassObject(ct, cv);
    auto* math = dynamic_cast<MathClass*>(made);
    ASSERT_NE(math, nullptr);
    // Math has no instances and so no prototype.
    EXPECT_EQ(math->prototypePtr(), nullptr);
    math->m_slots.m_PI = 3.0;
    EXPECT_EQ(math->getSlotAtom(5), core()->doubleToAtom(3.0));
}

} // namespace
} // namespace tvmplus::builtins_test
