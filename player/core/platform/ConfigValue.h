// player/core/platform/ConfigValue.h
//
// ConfigValue: the value of a configuration line, from just after its key
// to the end of the text. Every reader first skips a run of ' ' and '='
// bytes, never beyond the end; the text is followed by a NUL byte, which
// bounds the readers that scan on (numbers, verbose words).
#pragma once

#include "player/core/base/VexaString.h"

#include <cstdint>

class ConfigValue {
public:
    ConfigValue(const char* at, const char* end)
        : m_at(at)
        , m_end(end)
    {
    }

    // True when the value starts with '1', "true" or "yes" (case matters:
    // "True" is false).
    bool asBool() const;
    // The lenient decimal parse: blanks and line ends skipped, an optional
    // sign, digits up to the first other byte; 0 without a digit.
    int32_t asInt() const;
    // The same in radix 16.
    int32_t asHexInt() const;
    // The bytes up to a NUL, '\r', '\n' or the end, trailing spaces removed.
    VexaString asString() const;
    // All bits when asBool(), else the bits of the VM's verbose words.
    uint32_t asVerbose() const;

private:
    const char* start() const;
    const char* m_at;
    const char* m_end;
};
