// text/engine/input/RestrictMap.cpp
#include "text/engine/input/RestrictMap.h"

#include <cstring>

RestrictMap::RestrictMap(std::u16string_view pattern, bool enabled)
    : m_enabled(enabled)
{
    if (pattern.empty())
        return;
    m_map = std::make_unique<uint8_t[]>(kMapSize);
    if (pattern.front() == u'^')
        setAll(true);
    bool adding = true;
    bool escaped = false;
    bool rangePending = false;
    char16_t previous = 0;
    for (size_t at = 0; at < pattern.size(); ++at) {
        const char16_t unit = pattern[at];
        if (!escaped && unit == u'-') {
            rangePending = true;
            continue;
        }
        if (!escaped && unit == u'\\') {
            escaped = true;
            continue;
        }
        if (!escaped && unit == u'^') {
            adding = !adding;
            continue;
        }
        if (rangePending) {
            // Counted wide so that a range ending at U+FFFF stops there.
            if (previous <= unit)
                for (uint32_t code = previous; code <= unit; ++code)
                    setCode(char16_t(code), adding);
            previous = 0;
        } else {
            // A unit that opens a range ("z-a") is only its start: a
            // reversed range then sets nothing at all.
            const bool opensRange = at + 2 < pattern.size() && pattern[at + 1] == u'-';
            if (!opensRange)
                setCode(unit, adding);
            previous = unit;
        }
        escaped = false;
        rangePending = false;
    }
}

bool RestrictMap::isCharAvailable(char16_t code, bool ignoreCase) const
{
    if (!m_enabled)
        return true;
    if (!m_map)
        return false;
    if (m_map[code >> 3] & (1u << (code & 7)))
        return true;
    if (!ignoreCase)
        return false;
    if (code >= u'A' && code <= u'Z')
        return isCharAvailable(char16_t(code + 32), false);
    if (code >= u'a' && code <= u'z')
        return isCharAvailable(char16_t(code - 32), false);
    return false;
}

void RestrictMap::setCode(char16_t code, bool on)
{
    if (!m_map)
        return;
    const uint8_t bit = uint8_t(1u << (code & 7));
    if (on)
        m_map[code >> 3] |= bit;
    else
        m_map[code >> 3] &= uint8_t(~bit);
}

void RestrictMap::setAll(bool on)
{
    if (m_map)
        std::memset(m_map.get(), on ? 0xFF : 0, kMapSize);
}
