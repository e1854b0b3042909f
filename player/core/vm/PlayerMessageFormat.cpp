// player/core/vm/PlayerMessageFormat.cpp
#include "player/core/vm/PlayerMessageFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// The length of the UTF-8 sequence a byte starts (1 for a byte that starts
// none, so that damaged text still advances).
size_t sequenceLength(uint8_t lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    return 1;
}

} // namespace

String* formatMessageTemplate(TvmCore* core, String* messageTemplate, String* const args[8])
{
    // '%' and the digits are single bytes in UTF-8 and never part of a
    // longer sequence, so the template's UTF-8 form is scanned; a '%'
    // followed by a longer sequence drops that whole character.
    StringBuffer templateText(core->gc());
    TextWriter(&templateText, core).writeString(messageTemplate);
    const uint8_t* text = templateText.bytes();
    const size_t n = size_t(templateText.length());
    StringBuffer message(core->gc());
    TextWriter writer(&message, core);
    size_t i = 0;
    while (i < n) {
        const uint8_t c = text[i];
        if (c == '%' && i + 1 < n) {
            const uint8_t d = text[i + 1];
            if (d >= '1' && d <= '8') {
                if (String* arg = args[d - '1'])
                    writer.writeString(arg);
                i += 2;
            } else {
                i += 1 + std::min(sequenceLength(d), n - i - 1);
            }
            continue;
        }
        const size_t length = std::min(sequenceLength(c), n - i);
        message.write(reinterpret_cast<const char*>(text + i), length);
        i += length;
    }
    return core->newStringUTF8(message.bytes(), message.length());
}

} // namespace tvmplus
