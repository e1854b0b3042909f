// runtime/vm/core/tests/ClassIndexTableTest.cpp: class objects of a library
// resolved by class number through its manifest.
#include "runtime/vm/core/tests/DomainFixture.h"

#include <map>

#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {
namespace {

// What the finder answers, by class-side Traits, and how often it was
// asked: it stands for the lookup through the library's global objects.
std::map<const Traits*, ScriptObject*> g_classObjects;
// Tells a stored answer from a fresh lookup: a resolve that leaves this count alone did not call
// the finder.
int g_finds = 0;

// Returns null for class traits that are not in the map, which is how a test plays a class the
// library fails to provide.
ScriptObject* findFixtureClass(MethodEnv*, Traits* classTraits)
{
    ++g_finds;
    auto it = g_classObjects.find(classTraits);
    return it == g_classObjects.end() ? nullptr : it->second;
}

// Builds a library of three classes, one object for each, and a script environment whose script
// belongs to that library.
class ClassIndexTableTest : public DomainFixture {
protected:
    static constexpr int32_t kClasses = 3;

    ClassIndexTableTest()
    {
        // The map and the counter are process globals, so what an earlier test left in them must
        // go first.
        g_classObjects.clear();
        g_finds = 0;
        PoolObject* library = newPool(domains[kRoot]);
        library->setClassCount(kClasses);
        for (int32_t i = 0; i < kClasses; ++i) {
            Traits* classTraits = newClass();
            library->setClass(uint32_t(i), classTraits);
            classObjects[i] = new (gc(), kCountedObjectFlags) DomainTestObject(classTraits);
            // The map and classObjects hold plain pointers, so neither adds to the reference count
            // that a test reads.
            g_classObjects[classTraits] = classObjects[i];
        }
        scriptEnv = newScriptEnv(newScript(library));
    }
    // Runs before the base fixture is torn down, so the global map keeps no pointers to objects of
    // this test's heap.
    ~ClassIndexTableTest() override { g_classObjects.clear(); }

    // The slot count is separate from the library's class count, so a test can make the two
    // disagree.
    ClassIndexTable* newManifest(int32_t slots)
    {
        ClassIndexTable* manifest = ClassIndexTable::create(gc(), scriptEnv, slots, findFixtureClass);
        keep(manifest);
        return manifest;
    }

    ScriptObject* classObjects[kClasses] = {};
    MethodEnv* scriptEnv = nullptr;
};

TEST_F(ClassIndexTableTest, ClassesResolveByNumberOnceAndStay)
{
    ClassIndexTable* manifest = newManifest(kClasses);
    // Out of order on purpose: a slot is filled by its own number, not by the order of requests.
    for (int32_t i : { 2, 0, 1 })
        EXPECT_EQ(resolveClassClosureByIndex(manifest, i), classObjects[i]);
    EXPECT_EQ(g_finds, 3);
    for (int32_t i = 0; i < kClasses; ++i) {
        EXPECT_EQ(resolveClassClosureByIndex(manifest, i), classObjects[i]);
        EXPECT_EQ(classObjects[i]->refCount(), 1u) << "the manifest holds one counted reference";
    }
    // Still three after six resolves, so the second round was answered from the slots.
    EXPECT_EQ(g_finds, 3);
}

TEST_F(ClassIndexTableTest, SlotIsSetOnlyWhileEmpty)
{
    ClassIndexTable* manifest = newManifest(kClasses);
    // Object 2 in slot 1 differs from what the finder would give for class 1, so the resolve below
    // shows which source was used.
    manifest->setClassClosure(1, classObjects[2]);
    manifest->setClassClosure(1, classObjects[1]);
    manifest->setClassClosure(kClasses, classObjects[0]); // beyond the slots: nothing
    EXPECT_EQ(resolveClassClosureByIndex(manifest, 1), classObjects[2]);
    EXPECT_EQ(g_finds, 0);
}

// A manifest that does not match its library stops the process.
TEST_F(ClassIndexTableTest, NumbersBeyondTheLibraryOrUnfoundClassesStop)
{
    // Four slots over three classes: number 3 has a slot but no class, -1 is negative, and 4 is
    // past the slots too.
    ClassIndexTable* wider = newManifest(kClasses + 1);
    EXPECT_DEATH(resolveClassClosureByIndex(wider, kClasses), "");
    EXPECT_DEATH(resolveClassClosureByIndex(wider, -1), "");
    EXPECT_DEATH(resolveClassClosureByIndex(wider, kClasses + 1), "");
    // Number 0 is valid for both manifest and library, so now the finder's null is the only reason
    // left to stop.
    g_classObjects.clear();
    EXPECT_DEATH(resolveClassClosureByIndex(wider, 0), "");
}

} // namespace
} // namespace tvmplus
