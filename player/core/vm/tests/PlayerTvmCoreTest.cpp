// player/core/vm/tests/PlayerTvmCoreTest.cpp: the player's core: constant
// strings, compatibility words, the platform library's classes at their
// manifest numbers, toplevels and the Stage.
#include "gen/platform/NativeApplication.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/api/ApplicationObject.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/NativeResultConversion.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerCompatibilityFlags.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::player_vm_test {
namespace {

using PlayerTvmCoreTest = PlayerCoreFixture;

// Checks the player's core against fixed tables: string numbers, compatibility levels, and class
// numbers in the loaded platform block. Further tests follow what is set up at run time, namely
// the Stage made with the first toplevel, the code context each toplevel carries, and the
// application objects that exist only after they are handed over. The last ones cover the dialog
// setting under a root player and the conversion of a native method's raw result to the type its
// caller expects.
TEST_F(PlayerTvmCoreTest, ConstantStringsAreInternedAndSharedByText)
{
    // The comparison is of string pointers, not of text, so it holds only if both sides yield the
    // same interned string.
    EXPECT_EQ(core()->constantString(22), str("enterFrame"));
    // Two numbers may carry the same text, and both then give one shared string.
    EXPECT_EQ(core()->constantString(84), core()->constantString(559));
    EXPECT_EQ(textOf(core()->constantString(84)), "unknown");
    EXPECT_EQ(core()->constantString(0), core()->emptyString());
    EXPECT_EQ(textOf(core()->constantString(238)), "<");
    // 570 is the last valid number. The next one and a negative one give null instead of reading
    // outside the table.
    EXPECT_EQ(textOf(core()->constantString(570)), "locationAccuracyThreeKilometers");
    EXPECT_EQ(core()->constantString(571), nullptr);
    EXPECT_EQ(core()->constantString(-1), nullptr);
}

TEST_F(PlayerTvmCoreTest, CompatibilityLevelsSetTheLowBitsOfThePlayerWord)
{
    // Each row pairs a level with the number of low bits set in the player word. Level 100 gives
    // the same 46 bits as level 29, so levels past the last step add nothing.
    const struct {
        int32_t level;
        int32_t bits;
    } cases[]
        = { { 1, 0 }, { 2, 6 }, { 4, 19 }, { 12, 43 }, { 13, 44 }, { 28, 45 }, { 29, 46 }, { 100, 46 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        auto* flags = static_cast<PlayerCompatibilityFlags*>(core()->createCompatibilityFlags(c.level));
        // Builds a mask of that many ones: for 6 bits, all ones shifted right by 58 leaves 63.
        // Zero needs its own branch because shifting a 64-bit value by 64 is undefined.
        const uint64_t expected = c.bits == 0 ? 0 : ~uint64_t(0) >> (64 - c.bits);
        EXPECT_EQ(flags->playerWord(), expected);
        EXPECT_EQ(flags->bits(), CompatibilityFlags::bitsForVersion(c.level));
    }
}

// Every class the VM resolves from the loaded platform block sits at the
// number the manifest gives it, and every other number is a reserved class.
TEST_F(PlayerTvmCoreTest, TheVmResolvesEveryClassAtItsManifestNumber)
{
    PlayerToplevel* toplevel = newToplevel();
    ASSERT_NE(toplevel, nullptr);
    PoolObject* pool = core()->platformPool();
    // The block, the generated manifest and the toplevel's slots must agree on the count before
    // entries are used as indexes.
    ASSERT_EQ(pool->classCount(), platformlib::kClassCount);
    ASSERT_EQ(toplevel->platformManifest()->slotCount(), int32_t(platformlib::kClassCount));
    for (const auto& entry : platformlib::kClassManifest) {
        SCOPED_TRACE(entry.qualifiedName);
        // The pool holds the traits of the class object itself, and the name to compare belongs to
        // its instances' traits, one step further. The namespace URI and the name are then joined
        // with a colon to match the manifest's form.
        Traits* instance = pool->getClassTraits(entry.index)->instanceTraits();
        EXPECT_EQ(textOf(instance->ns()->uri()) + ":" + textOf(instance->name()), entry.qualifiedName);
    }
    // Spot checks written out by hand, so they don't depend on the generated manifest. Numbers 3
    // and 521 are placeholders named after their own number.
    const struct {
        int32_t number;
        const char* name;
    } fixed[] = { { 0, "StackOverflowError" }, { 1, "ScriptTimeoutError" }, { 2, "InvalidQMVError" },
        { 10, "Clipboard" }, { 33, "ColorTransform" }, { 69, "SecurityDomain" }, { 71, "Matrix" },
        { 80, "Point" }, { 88, "Rectangle" }, { 408, "Worker" }, { 443, "NativeApplication" },
        { 514, "Stage" }, { 3, "Reserved3" }, { 521, "Reserved521" } };
    for (const auto& f : fixed) {
        SCOPED_TRACE(f.name);
        // Resolving through the toplevel must give a class closure even for the reserved numbers.
        ClassClosure* cls = toplevel->platformClass(f.number);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(textOf(pool->getClassTraits(uint32_t(f.number))->instanceTraits()->name()), f.name);
    }
}

TEST_F(PlayerTvmCoreTest, OnlyTheFirstToplevelMakesTheStage)
{
    // Without a security context no toplevel is made, and the failed attempt must not leave a
    // Stage behind.
    EXPECT_EQ(core()->newToplevel(nullptr, 100), nullptr);
    EXPECT_EQ(core()->stage(), nullptr);
    PlayerToplevel* first = newToplevel();
    ScriptObject* stage = core()->stage();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(textOf(stage->vtable()->traits()->name()), "Stage");
    PlayerToplevel* second = newToplevel();
    EXPECT_NE(second, first);
    // The second toplevel is a separate object, but the core keeps the Stage it already had.
    EXPECT_EQ(core()->stage(), stage);
    // The creation state must be down again once newToplevel has returned.
    EXPECT_FALSE(core()->isCreatingToplevel());
}

TEST_F(PlayerTvmCoreTest, AToplevelsCodeContextCarriesItsSecurityContextAndLevel)
{
    SecurityContext* security = newSecurityContext();
    PlayerToplevel* toplevel = core()->newToplevel(security, 12);
    keep(toplevel);
    PlayerCodeContext* context = toplevel->codeContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->securityContext(), security);
    // Level 12 sets the low 43 bits, the same figure as in the table of levels above, here reached
    // through the toplevel's code context.
    EXPECT_EQ(context->playerFlags()->playerWord(), (uint64_t(1) << 43) - 1);
    EXPECT_EQ(context->toplevel(), toplevel);
}

TEST_F(PlayerTvmCoreTest, TheApplicationObjectsExistOnceTheRuntimeHandsThemOver)
{
    PlayerToplevel* toplevel = newToplevel();
    // Making a toplevel isn't enough: the root object stays null until setApplicationObjects is
    // called.
    EXPECT_EQ(core()->getApplicationRootObject(), nullptr);
    core()->setApplicationId(str("app"));
    core()->setPublisherId(str("publisher"));
    core()->setApplicationObjects(toplevel, str("32.0.0.89"), 89, true);
    ScriptObject* application = core()->getApplicationRootObject();
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(textOf(application->traits()->name()), "NativeApplication");
    platformlib::NativeApplicationSlotsAccess<> fields(static_cast<ApplicationObject*>(application));
    EXPECT_EQ(textOf(fields.runtimeVersion()), "32.0.0.89");
    // The patch level is an argument of its own, passed beside the version string.
    EXPECT_EQ(fields.runtimePatchLevel(), 89u);
    EXPECT_TRUE(fields.keepRunningAfterVerifyError());
    // The setup step returns a class closure, the one at number 10, which is Clipboard in the
    // class table.
    EXPECT_EQ(core()->finishApplicationSetup(toplevel, toplevel->codeContext()), toplevel->platformClass(10));
    EXPECT_NE(core()->applicationPlainObject(), nullptr);
    EXPECT_EQ(textOf(core()->getApplicationId()), "app");
    EXPECT_EQ(textOf(core()->getPublisherId()), "publisher");

    EXPECT_FALSE(core()->hasUncaughtErrorListeners());
    core()->addUncaughtErrorListener();
    EXPECT_TRUE(core()->hasUncaughtErrorListeners());
    // One removal balances the one registration, so the core reports no listeners again.
    core()->removeUncaughtErrorListener();
    EXPECT_FALSE(core()->hasUncaughtErrorListeners());
}

// A worker's player is not its own root: what its code throws is never shown
// in a dialog, whatever the setting says.
TEST_F(PlayerTvmCoreTest, AWorkersPlayerHidesExceptionDialogs)
{
    CTGlobals globals;
    globals.prepare();
    // suppressExceptionDialogs takes no argument and so depends on surrounding state. The scope
    // enters this core's collector before the first question and holds until the test ends.
    VHgc::GCEnterScope enter(core()->gc());
    EXPECT_FALSE(globals.suppressExceptionDialogs());

    // The root player gets a collector of its own. It is declared first so that it outlives the
    // player built on it, since locals are destroyed in reverse order.
    std::unique_ptr<VHgc::GC> rootGC = CollectorForTests::makeGC();
    auto root = std::make_unique<CorePlayer>(rootGC.get());
    player()->setPrimordialPlayer(root.get());
    EXPECT_TRUE(globals.suppressExceptionDialogs());
    // The link must be cleared before the root player is destroyed at the end of the test, or the
    // fixture's player would keep a dangling pointer. It also shows that the answer follows the
    // link and isn't remembered.
    player()->setPrimordialPlayer(nullptr);
    EXPECT_FALSE(globals.suppressExceptionDialogs());
}

TEST_F(PlayerTvmCoreTest, ANativeResultTakesTheFormItsCallerExpects)
{
    PlayerToplevel* toplevel = newToplevel();
    // A DisplayObject method declared to answer a Boolean.
    VTable* instances = toplevel->platformClass(platformlib::classes::DisplayObject)->vtable()->ivtable();
    // Takes the first method whose declared return type is Boolean, since the conversion reads the
    // source type from the method's signature. Empty method slots are skipped.
    MethodEnv* booleanMethod = nullptr;
    for (uint32_t i = 0; i < instances->methodCount() && !booleanMethod; ++i) {
        MethodEnv* env = instances->methodEnv(i);
        if (env && env->method()->getSignature()->returnTraits() == core()->builtinTraits(kBuiltinBoolean))
            booleanMethod = env;
    }
    ASSERT_NE(booleanMethod, nullptr);
    const Traits* string = core()->builtinTraits(kBuiltinString);
    const Traits* integer = core()->builtinTraits(kBuiltinInt);
    // The result travels as a raw 64-bit word. For an expected String that word is a pointer, so
    // the native 1 becomes the string "true".
    auto* text = reinterpret_cast<String*>(convertNativeResult(1, string, booleanMethod));
    EXPECT_EQ(textOf(text), "true");
    EXPECT_EQ(uint32_t(convertNativeResult(1, integer, booleanMethod)), 1u);
    // Null expected traits mean an untyped caller, which gets a tagged atom: 0 becomes kFalseAtom,
    // not a bare zero.
    EXPECT_EQ(convertNativeResult(0, nullptr, booleanMethod), uint64_t(kFalseAtom)) << "untyped: the atom";
    // A value that cannot take the expected type raises 1034.
    const Traits* displayObject
        = toplevel->platformClass(platformlib::classes::DisplayObject)->instanceTraits();
    try {
        convertNativeResult(1, displayObject, booleanMethod);
        // Reached only if the conversion returns normally. Without it a missing exception would
        // let the test pass.
        ADD_FAILURE() << "no TypeError";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 1034);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
