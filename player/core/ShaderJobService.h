// player/core/ShaderJobService.h
//
// ShaderJobService: the player's pool of shader-job workers as the player
// drives it. The first shader job creates it (render/software/drawing) and
// hands it to the player, which polls it once per network step and stops
// its workers when it cleans up.
#pragma once

class ShaderJobService {
public:
    virtual ~ShaderJobService() = default;
    // Completes the finished jobs at the head of the queue, with their
    // events, and wakes the workers for the rest.
    virtual void poll() = 0;
    // Drops the queued jobs and ends every worker thread.
    virtual void stopWorkers() = 0;
};
