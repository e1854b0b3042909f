// player/core/tests/StackPinsTest.cpp: the objects on the legacy value
// stacks hold the pin bit only while the collector marks.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/TessicStack.h"
#include "runtime/gc/GCCallback.h"

namespace {

// Made after the player, so the collector calls it first: at postmark the
// player's pins are still set, at presweep they are gone.
class PinProbe : public VHgc::GCCallback {
public:
    PinProbe(VHgc::GC* gc, LegacyScriptObject* onStack, LegacyScriptObject* elsewhere)
        : GCCallback(gc)
        , m_onStack(onStack)
        , m_elsewhere(elsewhere)
    {
    }
    void postmark() override { atPostmark = { m_onStack->isPinned(), m_elsewhere->isPinned() }; }
    void presweep() override { atPresweep = { m_onStack->isPinned(), m_elsewhere->isPinned() }; }
    std::pair<bool, bool> atPostmark { false, false };
    std::pair<bool, bool> atPresweep { true, true };

private:
    LegacyScriptObject* m_onStack;
    LegacyScriptObject* m_elsewhere;
};

class StackPinsTest : public LegacyPlayerFixture { };

TEST_F(StackPinsTest, LegacyStackObjectsArePinnedOnlyWhileMarking)
{
    LegacyScriptObject* onStack = newObject();
    LegacyScriptObject* elsewhere = newObject();
    player()->getGlobalObject(true)->setMemberByName("kept", object(elsewhere), 0);
    TessicStack& arguments = player()->stack(CorePlayer::kArgumentStack);
    arguments.push(number(1.5));
    arguments.push(object(onStack));
    EXPECT_FALSE(onStack->isPinned());
    PinProbe probe(gc(), onStack, elsewhere);
    gc()->collect(false, true);
    EXPECT_EQ(probe.atPostmark, std::make_pair(true, false));
    EXPECT_EQ(probe.atPresweep, std::make_pair(false, false));
    EXPECT_FALSE(onStack->isPinned());
    arguments.pop();
    arguments.pop();
}

} // namespace
