// net/access/security/SandboxTypes.h
//
// The script-visible names of the sandbox types (Security.sandboxType).
#pragma once

#include <cstdint>

// "remote", "localWithFile", "localWithNetwork", "localTrusted", "runtime"
// and "application" for types 0 to 5; null for any other value.
const char* sandboxTypeName(int32_t sandboxType);
