// Content's own event classes: a script subclass of Event that overrides
// its type getter is cloned from what the getter answers.
#include "gen/platform/Event.h"
#include "gen/playervm/PlayerTestBlocks.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

// Runs a compiled script block that defines a subclass of Event, then clones an instance of it
// through the native dispatch id. The constructor ties the movie to the toplevel before it
// executes the block for that movie, and runs the deferred initialisers last, so the test body can
// look the class up by name. The test then compares the type stored in the original with the one
// stored in its clone.
class EventSubclassTest : public PlayerCoreFixture {
protected:
    EventSubclassTest()
        : toplevel(newToplevel())
        , movie(player())
    {
        core()->setMovieToplevel(&movie, toplevel);
        core()->executeBytecodeBlock(
            playerblocks::kEventBlock, sizeof playerblocks::kEventBlock, &movie, true);
        core()->runDeferredInitialisers();
    }

    PlayerToplevel* toplevel;
    ScriptPlayer movie;
};

TEST_F(EventSubclassTest, CloneReadsTheOverriddenType)
try {
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    const Atom renamedClass = toplevel->getDefinitionByName(nullptr, str("RenamedEvent"));
    ASSERT_TRUE(atomIsObject(renamedClass));
    // The first element is the receiver, here the class itself, and is not counted, hence the
    // argument count of 0.
    Atom argv[1] = { renamedClass };
    auto* event = atomPointer<ScriptObject>(atomPointer<ScriptObject>(renamedClass)->construct(0, argv));
    auto* native = dynamic_cast<EventObject*>(event);
    ASSERT_TRUE(native);
    // getType() gives the native object's own type, which the script's overriding getter does not
    // alter; only the clone below carries the getter's answer.
    EXPECT_EQ(native->getType(), str("original"));
    const Atom copy = callByDispatchId(toplevel, event, platformlib::EventDispatch::clone);
    auto* clone = dynamic_cast<EventObject*>(atomPointer<ScriptObject>(copy));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->getType(), str("renamed"));
    EXPECT_TRUE(platformlib::Event_class(toplevel)->isInstance(copy));
    // isInstance would also accept a subclass, so the traits are compared for identity to show
    // that the clone is not another RenamedEvent.
    EXPECT_EQ(clone->traits(), platformlib::Event_class(toplevel)->ivtable()->traits()) << "a plain Event";
} catch (const ScriptException& e) {
    FAIL() << messageOf(e);
}

} // namespace
} // namespace tvmplus::player_vm_test
