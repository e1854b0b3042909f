// runtime/vm/core/ErrorMessages.h
//
// The core's message table: the English template of every error number the
// VM itself raises, sorted by number. Error texts are shown as "Error #",
// the number, ": " and the template with its "%1" to "%3" filled in
// (TvmCore::getErrorMessage, TvmCore::formatErrorMessageV). The host may put
// its own table in front (TvmCore::getErrorMessage is virtual).
//
// A few numbers are known to the table without a text; they read as
// numbers that have no entry.
#pragma once

#include <cstdint>

namespace tvmplus {

struct ErrorMessage {
    int32_t id;
    const char* text; // null when the number has no known text
};

inline constexpr int32_t kErrorMessageCount = 168;

extern const ErrorMessage kErrorMessages[kErrorMessageCount];

// The template of an error number, or null when the table holds none.
const char* findErrorMessage(int32_t errorId);

} // namespace tvmplus
