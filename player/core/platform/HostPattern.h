// player/core/platform/HostPattern.h
//
// hostMatchesPattern: whether a host falls under one of a list of host
// patterns. Pattern and host are compared from their ends; a '*' matches
// the rest when it is the pattern's last character or stands right after a
// '.' ('*.example' matches 'x.example' and 'example'); any other '*' fails.
// A host that is a trailing part of a pattern matches it. A dotted IPv4
// pattern with a '*' matches nothing ('10.*.0.1'), and a host of one
// character matches no pattern.
#pragma once

#include "player/core/platform/ConfigDomainList.h"

bool hostMatchesPattern(const char* host, const char* pattern);
// True for the first pattern of patterns that host matches; false for a
// null host or an empty list.
bool hostMatchesPattern(const char* host, const ConfigDomainList& patterns);
