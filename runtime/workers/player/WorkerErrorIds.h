// runtime/workers/player/WorkerErrorIds.h: the error ids the worker classes
// and message channels raise (texts in the VM's and the player's tables).
#pragma once

#include <cstdint>

namespace tvmplus::workererrors {

inline constexpr int32_t kAlreadyStarted = 1511; // IllegalOperationError
inline constexpr int32_t kNotTheParent = 1521; // IllegalOperationError
inline constexpr int32_t kNullArgument = 2007; // TypeError
inline constexpr int32_t kNotABackgroundWorker = 3732; // IllegalOperationError
inline constexpr int32_t kNotASender = 3736; // ArgumentError
inline constexpr int32_t kNotAReceiver = 3737; // ArgumentError
inline constexpr int32_t kChannelClosed = 3738; // IOError

} // namespace tvmplus::workererrors
