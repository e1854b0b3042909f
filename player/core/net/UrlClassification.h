// player/core/net/UrlClassification.h
//
// Small, pure decisions about URLs and window names that the request
// queue, request processing and the legacy objects share. None raises.
#pragma once

#include "net/access/UrlDomain.h"

#include <cstdint>
#include <string>

// A script-like URL: after any "pcast:", "feed:", "jar:", "mhtml:" and
// "blob:" prefixes, a scheme whose letters and digits end in "script", or
// begin with "data" or "vscommand" (all ignoring case).
bool isScriptURL(const char* url);
// "", "_self", "_parent" or "_top", ignoring case.
bool isWindowTarget(const char* target);
// kind: the scheme kind of the parsed URL (0 http, 1 ftp, 2 and above any
// other). Well-known service ports are blocked for the first two.
bool isPortAllowed(int32_t port, int32_t kind);
// False when both URLs are equal ignoring case once decoded, without one
// trailing '/' and without the default port of http (80) or https (443).
bool urlsDiffer(const char* a, const char* b);
