// media/stream/tests/NetMonitorObjectTest.cpp: monitors enter their
// player's registry when made and leave it when finalised, but not while
// the player is aborting or closed; a new stream is announced to the live
// monitors whose code may reach the calling code.
#include "media/stream/NetMonitorObject.h"

#include "gen/platform/PlatformBlock.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/net/NetMonitor.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/events/tests/EventsFixture.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

class NetMonitorObjectTest : public EventsFixture {
protected:
    // A monitor that only weak references reach.
    VHgc::GCWeakRef* unheldMonitor()
    {
        ClassClosure* type = platformClass(platformlib::classes::NetMonitor);
        Atom argv[1] = { type->toAtom() };
        return VHgc::GC::getWeakRef(atomPointer<ScriptObject>(type->construct(0, argv)));
    }
    NetMonitor& registry() { return *player()->netMonitor(); }
    EventDispatcherObject* heldMonitor()
    {
        ClassClosure* type = platformClass(platformlib::classes::NetMonitor);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<EventDispatcherObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    // Listens for "netStreamCreate" on monitor and keeps each event heard.
    void record(EventDispatcherObject* monitor, std::vector<EventObject*>* heard)
    {
        monitor->addEventListener(str("netStreamCreate"),
            hold(listener([this, heard](EventObject* e) { heard->push_back(hold(e)); })), false, 0, false);
    }
    Atom prop(ScriptObject* object, const char* name)
    {
        return toplevel->getPublicProperty(object->toAtom(), str(name));
    }
};

TEST_F(NetMonitorObjectTest, FinalisingOneLeavesTheOther)
{
    VHgc::GCWeakRef* refs[2] = {};
    VHgc::GCRoot root(core()->gc(), refs, sizeof refs);
    refs[0] = unheldMonitor();
    ScriptObject* kept = hold(static_cast<ScriptObject*>(const_cast<void*>(unheldMonitor()->peek())));
    ASSERT_EQ(registry().length(), 2u);
    EXPECT_EQ(registry().at(0), refs[0]->peek());
    EXPECT_EQ(registry().at(1), kept);

    core()->gc()->collect(false, true);
    EXPECT_EQ(refs[0]->peek(), nullptr);
    ASSERT_EQ(registry().length(), 1u);
    EXPECT_EQ(registry().at(0), kept);
    registry().remove(kept);
    EXPECT_EQ(registry().length(), 0u);
    registry().remove(kept);
    EXPECT_EQ(registry().length(), 0u) << "no entry: nothing happens";
}

TEST_F(NetMonitorObjectTest, AnAbortingPlayersRegistryIsLeftAlone)
{
    unheldMonitor();
    ASSERT_EQ(registry().length(), 1u);
    player()->setAbortFlag(true);
    core()->gc()->collect(false, true);
    player()->setAbortFlag(false);
    // The entry stays, empty: the stream code skips it.
    ASSERT_EQ(registry().length(), 1u);
    EXPECT_EQ(registry().at(0), nullptr);
}

TEST_F(NetMonitorObjectTest, ANewStreamIsAnnouncedToTheMonitorsThatMayReachItsCode)
{
    // A collected monitor's entry first, then this code's monitor and one of
    // another domain's code.
    unheldMonitor();
    player()->setAbortFlag(true);
    core()->gc()->collect(false, true);
    player()->setAbortFlag(false);
    CodeContextFrameGuard ownCode(core(), toplevel->codeContext());
    EventDispatcherObject* own = heldMonitor();
    static const int otherDomain = 0;
    SecurityContext* otherContext = SecurityContext::create(core()->gc(), &otherDomain, 10);
    keep(otherContext);
    PlayerToplevel* other = core()->newToplevel(otherContext, 100);
    keep(other);
    EventDispatcherObject* foreign = nullptr;
    {
        CodeContextFrameGuard frame(core(), other->codeContext());
        foreign = heldMonitor();
    }
    ASSERT_EQ(registry().length(), 3u);
    ASSERT_EQ(registry().at(0), nullptr);
    std::vector<EventObject*> ownHeard, foreignHeard;
    record(own, &ownHeard);
    record(foreign, &foreignHeard);

    ScriptObject* stream = newDispatcher();
    {
        SecurityContextScope scope(player(), toplevel->currentSecurityContext());
        NetMonitorObject::notifyStreamCreated(player(), stream);
    }
    ASSERT_EQ(ownHeard.size(), 1u);
    EXPECT_EQ(prop(ownHeard[0], "type"), str("netStreamCreate")->toAtom());
    EXPECT_EQ(prop(ownHeard[0], "netStream"), stream->toAtom());
    EXPECT_EQ(prop(ownHeard[0], "bubbles"), kFalseAtom);
    EXPECT_EQ(prop(ownHeard[0], "cancelable"), kFalseAtom);
    EXPECT_TRUE(foreignHeard.empty()) << "its code may not reach the caller's";

    // Without calling code nothing is announced.
    NetMonitorObject::notifyStreamCreated(player(), stream);
    EXPECT_EQ(ownHeard.size(), 1u);
}

} // namespace
} // namespace tvmplus::player_vm_test
