// net/access/security/SchemePrefix.h
//
// The sandbox's scheme-prefix test: leading white space skipped, ASCII case
// ignored.
#pragma once

// The text after prefix, or null when text does not begin with it.
const char* hasSchemePrefix(const char* text, const char* prefix);
