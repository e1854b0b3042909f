// text/engine/input/RestrictMap.h
//
// RestrictMap: the characters a StageText's restrict pattern lets the user
// type, as one bit per UTF-16 code unit (8 KB), built once per pattern so
// that each typed unit is one lookup. The pattern's rules: "a-z" a range
// (from the unit before "-", 0 after a range or at the start), "^" toggles
// between adding and removing (a leading "^" starts from everything), "\"
// makes the next unit literal. An empty pattern allows nothing; a disabled
// map (a null restrict) allows everything.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class RestrictMap {
public:
    static constexpr int32_t kMapSize = 8192;

    RestrictMap(std::u16string_view pattern, bool enabled);

    // Whether code may be typed; with ignoreCase an ASCII letter also
    // passes when its other case does.
    bool isCharAvailable(char16_t code, bool ignoreCase) const;
    void setCode(char16_t code, bool on);
    void setAll(bool on);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    bool m_enabled;
    std::unique_ptr<uint8_t[]> m_map; // null for an empty pattern
};
