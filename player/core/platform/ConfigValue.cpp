#include "player/core/platform/ConfigValue.h"

#include "player/core/base/NumberText.h"
#include "runtime/vm/core/VerboseOptions.h"

#include <cstring>

namespace {

bool startsWith(const char* at, const char* end, const char* word)
{
    size_t n = std::strlen(word);
    return size_t(end - at) >= n && std::memcmp(at, word, n) == 0;
}

} // namespace

const char* ConfigValue::start() const
{
    const char* at = m_at;
    while (at < m_end && (*at == ' ' || *at == '='))
        ++at;
    return at;
}

bool ConfigValue::asBool() const
{
    const char* at = start();
    if (at >= m_end)
        return false;
    return *at == '1' || startsWith(at, m_end, "true") || startsWith(at, m_end, "yes");
}

int32_t ConfigValue::asInt() const
{
    int32_t value = 0;
    return parseIntegerRadix(start(), &value, 10, false) ? value : 0;
}

int32_t ConfigValue::asHexInt() const
{
    int32_t value = 0;
    return parseIntegerRadix(start(), &value, 16, false) ? value : 0;
}

VexaString ConfigValue::asString() const
{
    const char* at = start();
    const char* stop = at;
    while (stop < m_end && *stop && *stop != '\r' && *stop != '\n')
        ++stop;
    while (stop > at && stop[-1] == ' ')
        --stop;
    VexaString text;
    text.setChars(at, int32_t(stop - at));
    return text;
}

uint32_t ConfigValue::asVerbose() const
{
    if (asBool())
        return 0xFFFFFFFFu;
    return tvmplus::parseVerboseOptions(start()).bits;
}
