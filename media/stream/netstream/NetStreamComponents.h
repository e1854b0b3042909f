// media/stream/netstream/NetStreamComponents.h
//
// The player's media components: every live stream of a player, whose
// update each network step runs. A stream enters the list when it is made
// and leaves it when it is destroyed; the list is the process's, keyed by
// player, so a stream that outlives its player's step driver never reaches
// a manager that is gone.
#pragma once

#include <chrono>
#include <cstdint>

class CorePlayer;
class NetStream;

namespace NetStreamComponents {
// Adds stream and installs the player's manager on its first stream.
void add(NetStream* stream);
void remove(NetStream* stream);
// Runs the update of every stream of player; true when one showed a frame.
bool serviceAll(CorePlayer& player);
// On a virtual clock, before a frame's sound is mixed: every stream of
// player has fed its decoder what it takes and the decoders decoded it
// (NetStream::settleDecoding), within budget of wall time all told.
void settleDecoding(CorePlayer& player, std::chrono::milliseconds budget);
// Before that, on the same clock: what the connections took in of every
// stream of player reaches aheadMs past its time, or the server has sent
// nothing more (NetStream::settleIntake), within budget all told.
void settleIntake(CorePlayer& player, std::chrono::milliseconds budget, int32_t aheadMs);
} // namespace NetStreamComponents
