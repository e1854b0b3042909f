// player/core/GPUListener.h
//
// The player's listeners of its GL display contexts: what the GPU
// layers implement and the player tells (CorePlayer::addGPUListener).
#pragma once

class CorePlayer;

// Objects keeping GPU data hear when a GL display context is about to
// release its GPU resources and when a replaced GL context was
// restored. Listeners remove themselves before they go.
class GPUListener {
public:
    virtual ~GPUListener() = default;
    virtual void gpuReleased() = 0;
    virtual void gpuRebuilt() = 0;
};
