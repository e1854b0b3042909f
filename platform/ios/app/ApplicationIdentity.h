// platform/ios/app/ApplicationIdentity.h
//
// The identity of an installed application: its identifier (the
// descriptor's id) and its publisher's, and the application key derived
// from both, which this platform cannot make (every request answers
// kKeyNotSupported).
#pragma once

#include <cstddef>
#include <cstdint>

namespace appidentity {

// An identifier has at most this many characters, each a letter, a digit,
// "." or "-".
inline constexpr size_t kMaxApplicationIdLength = 212;

// The application key's result codes.
enum KeyResult : int32_t {
    kKeyInvalidApplicationId = -1,
    kKeyInvalidPublisherId = -2,
    kKeyNotSupported = -3,
    kKeyEmptyBuffer = -4,
};

// False for null or empty text.
bool isValidApplicationId(const char* id);
// True for null or empty text, else exactly 40 hexadecimal digits and ".1".
bool isValidPublisherId(const char* id);
// The key's length, or a negative code; the application id is judged first.
int32_t applicationKeyLength(const char* applicationId, const char* publisherId);
// 0 with the key in buffer, or a negative code.
int32_t computeApplicationKey(
    const char* applicationId, const char* publisherId, char* buffer, size_t length);

} // namespace appidentity
