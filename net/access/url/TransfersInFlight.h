// net/access/url/TransfersInFlight.h
//
// The URL transfers whose threads are still at work (an HTTP transfer, a
// large local file's reader), so that a run on a virtual clock can let
// each end before the frame that follows the one that started it: what a
// transfer tells the player then lands on the same frame whatever the
// machine's pace. A transfer is begun on the player's thread before its
// thread starts and ended once that thread has posted its last message.
//
// Each transfer is waited for at most `budget` of wall time in all: one
// that takes longer (a peer that never answers) is left to go on at the
// machine's pace rather than hold up every frame.
#pragma once

#include <chrono>
#include <cstdint>

namespace urltransfers {

// A transfer's ticket, for end.
uint64_t begin();
void end(uint64_t ticket);

// Waits until every transfer begun so far has ended or has been waited for
// its whole budget. Answers whether every one ended.
bool settle(std::chrono::milliseconds budget);

// Transfers begun and not ended.
size_t inFlight();

} // namespace urltransfers
