// Event objects: construction, the flags listeners set, the text form and
// clones.
#include "player/events/tests/EventsFixture.h"

namespace tvmplus::player_vm_test {
namespace {

// Events are made by running the script class's constructor, then examined either through native
// methods or, for the text form and clones, through callByDispatchId. Nothing is dispatched here,
// so every flag and target comes from construction or from the test's own calls.
class EventObjectTest : public EventsFixture { };

TEST_F(EventObjectTest, ANewEventIsAtTheTargetPhaseWithNoTarget)
{
    EventObject* event = newEvent("enterFrame");
    EXPECT_EQ(event->getEventPhase(), 2u);
    EXPECT_EQ(event->getTarget(), kNullObjectAtom);
    EXPECT_EQ(event->getCurrentTarget(), kNullObjectAtom);
    EXPECT_EQ(event->getType(), str("enterFrame")) << "the type is interned";
}

TEST_F(EventObjectTest, ANullTypeIsTypeError2007)
{
    ClassClosure* eventClass = platformClass(kEventClass);
    // Slot 0 holds the class itself and is not counted, so one argument needs a two-element array.
    Atom argv[2] = { eventClass->toAtom(), kNullObjectAtom };
    try {
        eventClass->construct(1, argv);
        ADD_FAILURE() << "no error";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 2007);
        EXPECT_EQ(messageOf(e), "Error #2007: Parameter type must be non-null.");
    }
}

TEST_F(EventObjectTest, PreventDefaultNeedsACancelableEventAndTheStopFlagsAreTheirOwn)
{
    EventObject* plain = newEvent("change");
    plain->preventDefault();
    EXPECT_FALSE(plain->isDefaultPrevented());
    // The third argument makes the event cancelable; the one above keeps the default of false, so
    // its preventDefault() has no effect.
    EventObject* cancelable = newEvent("change", false, true);
    cancelable->preventDefault();
    EXPECT_TRUE(cancelable->isDefaultPrevented());

    plain->stopImmediatePropagation();
    EXPECT_FALSE(plain->propagationStopped()) << "the immediate stop leaves the other flag";
    EXPECT_TRUE(plain->isStopped());
}

TEST_F(EventObjectTest, TheTextFormQuotesStringsOnly)
{
    EventObject* event = newEvent("enterFrame", true);
    const Atom text = callByDispatchId(toplevel, event, platformlib::EventDispatch::toString);
    // The local Atom hides the fixture's text() helper, hence this->.
    EXPECT_EQ(this->text(text), "[Event type=\"enterFrame\" bubbles=true cancelable=false eventPhase=2]");
}

TEST_F(EventObjectTest, CloneReadsTheTypeThroughItsGetter)
{
    // Both flags differ from newEvent's defaults, so a clone that dropped either would fail.
    EventObject* event = newEvent("open", true, true);
    // Without a target here, the final null check would pass even if clone copied it.
    event->setTarget(newDispatcher());
    const Atom copy = callByDispatchId(toplevel, event, platformlib::EventDispatch::clone);
    auto* clone = dynamic_cast<EventObject*>(atomPointer<ScriptObject>(copy));
    ASSERT_TRUE(clone);
    EXPECT_NE(clone, event);
    EXPECT_EQ(clone->getType(), str("open"));
    EXPECT_TRUE(clone->getBubbles());
    EXPECT_TRUE(clone->getCancelable());
    EXPECT_EQ(clone->target(), nullptr) << "the target is not copied";
}

} // namespace
} // namespace tvmplus::player_vm_test
