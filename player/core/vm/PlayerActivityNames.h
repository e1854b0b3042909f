// player/core/vm/PlayerActivityNames.h
//
// The names under which player work shows in profiles: activity names (in
// square brackets, the pseudo-functions of sampled call stacks) and dotted
// metric names (telemetry spans), and the pair each event-dispatch wrapper
// of PlayerTvmCore uses.
#pragma once

#include <cstdint>

namespace tvmplus {

// The names a sampler knows from its start, in registration order ("[io]"
// is given twice and kept once).
inline constexpr int32_t kRegisteredActivityCount = 27;
extern const char* const kRegisteredActivityNames[kRegisteredActivityCount];

// The per-frame step of queued work.
inline constexpr const char* kExecuteQueuedActivity = "[execute-queued]";

// The broadcast events the player dispatches itself.
enum class PlayerDispatch : int32_t {
    Stage,
    Render,
    FullScreen,
    FrameLabel,
    EnterFrame,
    FrameConstructed,
    ExitFrame,
    Activate,
    Throttle,
    AllComplete,
};
inline constexpr int32_t kPlayerDispatchCount = 10;

struct PlayerDispatchNames {
    const char* activity;
    const char* metric; // null: no span
};
const PlayerDispatchNames& dispatchNames(PlayerDispatch dispatch);

} // namespace tvmplus
