// player/core/CorePlayerStackPins.cpp: the objects on the four legacy value
// stacks hold the pin bit of their count word while the collector marks.
#include "player/core/CorePlayer.h"

#include "legacy/objects/TessicStack.h"
#include "runtime/gc/GCCallback.h"

class CorePlayer::StackPinner : public VHgc::GCCallback {
public:
    StackPinner(VHgc::GC* gc, CorePlayer* player)
        : GCCallback(gc)
        , m_player(player)
    {
    }
    void premark() override { m_player->pinLegacyStacks(true); }
    void postmark() override { m_player->pinLegacyStacks(false); }

private:
    CorePlayer* m_player;
};

void CorePlayer::installStackPinner()
{
    m_stackPinner = std::make_unique<StackPinner>(m_gc, this);
}

void CorePlayer::pinLegacyStacks(bool pinned)
{
    // An object popped while marking runs keeps its pin until it next
    // enters the zero-count table, which drops a pin left from before.
    for (auto& stack : m_stacks)
        if (stack)
            stack->setPins(pinned);
}
