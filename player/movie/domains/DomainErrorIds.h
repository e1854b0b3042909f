// player/movie/domains/DomainErrorIds.h
//
// The error numbers the domain classes raise, and the builtin class of
// their security errors.
#pragma once

#include <cstdint>

namespace tvmplus::domainerrors {

constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kNoSecurityContext = 2000;
constexpr int32_t kNullArgument = 2007;
constexpr int32_t kSandboxViolation = 2047;
constexpr int32_t kUnusableDomainMemory = 1504;

} // namespace tvmplus::domainerrors
