// player/movie/natives/LoadingErrorIds.h
//
// The error numbers LoaderInfo and the loader-context checks raise.
#pragma once

#include <cstdint>

namespace tvmplus::loadingerrors {

constexpr int32_t kNotSufficientlyLoaded = 2099;
constexpr int32_t kNotAMovie = 2098;
constexpr int32_t kDomainNotAccessible = 2119;
constexpr int32_t kInvalidArgumentValue = 1508;
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kCannotSetProperty = 3206;
constexpr int32_t kDispatchNotImplemented = 2118;
constexpr int32_t kParentIsLoader = 2194;
constexpr int32_t kParametersNotStrings = 2196;
constexpr int32_t kSecurityDomainNotNull = 2114;
constexpr int32_t kCheckPolicyFileNotFalse = 2115;
constexpr int32_t kNullArgument = 1507;
constexpr int32_t kDisallowedDomain = 2112;
constexpr int32_t kBytesNotAccessible = 2121;

// The policy verdict that grants the loading side the content.
constexpr int32_t kVerdictAllowed = 1;

} // namespace tvmplus::loadingerrors
