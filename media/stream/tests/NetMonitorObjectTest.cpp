// media/stream/tests/NetMonitorObjectTest.cpp: monitors enter their
// player's registry when made and leave it when finalised, but not while
// the player is aborting or closed.
#include "media/stream/NetMonitorObject.h"

#include "gen/platform/PlatformBlock.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/NetMonitor.h"
#include "player/events/tests/EventsFixture.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"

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

} // namespace
} // namespace tvmplus::player_vm_test
