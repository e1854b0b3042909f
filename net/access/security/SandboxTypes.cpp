// net/access/security/SandboxTypes.cpp
#include "net/access/security/SandboxTypes.h"

// Indexes a fixed table with the type number, checking the range first, so a negative or too large
// number answers null.
const char* sandboxTypeName(int32_t sandboxType)
{
    static const char* const kNames[]
        = { "remote", "localWithFile", "localWithNetwork", "localTrusted", "runtime", "application" };
    constexpr int32_t kCount = int32_t(sizeof kNames / sizeof kNames[0]);
    return sandboxType >= 0 && sandboxType < kCount ? kNames[sandboxType] : nullptr;
}
