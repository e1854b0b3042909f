// platform/ios/audio/AudioEntryGate.h
//
// The gate between the player's thread and an audio device's thread: the
// main thread holds it while it runs the player, and a device thread hands
// played buffers back (refilling them enters the mixer, its channels'
// feeds and the player's hooks) only when it can take the gate at once.
// What it could not hand back waits for the main thread, which hands it
// back between ticks (deliverPendingAudio).
#pragma once

#include <mutex>

std::mutex& audioEntryGate();
