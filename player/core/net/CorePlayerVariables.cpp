// player/core/net/CorePlayerVariables.cpp: URL-encoded variables and the
// click-tag notification.
#include "legacy/objects/LegacyScriptObject.h"
#include "platform/ios/ConvertToUtf8.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEventListener.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/URLDecoding.h"
#include "player/core/net/VariableReceiver.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>
#include <string>

namespace {

// "clicktag" at the start of the text or right after '&' or ';', ignoring
// case.
bool carriesClickTag(const char* text)
{
    // The search runs on a lowered copy, because strstr heeds case; the caller's text stays as it
    // is.
    VexaString lower(text);
    lower.toLowerCaseInPlace();
    const char* start = lower.c_str();
    // A rejected hit moves the search on by one character, so "xclicktag=1&clickTAG=2" fails at
    // its second character and passes after the '&'. The test against start comes first, which
    // keeps found[-1] inside the buffer.
    for (const char* found = std::strstr(start, "clicktag"); found;
         found = std::strstr(found + 1, "clicktag"))
        if (found == start || found[-1] == '&' || found[-1] == ';')
            return true;
    return false;
}

// "useCodepage", one character, then "true", anywhere and ignoring case.
bool asksForCodePage(const char* text)
{
    for (const char* p = text; (p = VexaString::findSubstringNoCase(p, "useCodepage")); ++p) {
        const char* after = p + std::strlen("useCodepage");
        // The character between the two words is skipped unchecked, so '=' and ':' both serve.
        // Testing *after first keeps after + 1 from passing the terminator when the text ends in
        // "useCodepage".
        if (*after && VexaString::stripPrefixNoCase(after + 1, "true"))
            return true;
    }
    return false;
}

// The movie's text form of decoded bytes: bytes of the system code page
// become UTF-8 from version 6 on under the code-page setting.
std::string movieText(const VexaString& bytes, bool convert)
{
    // c_str() can be null, and a std::string must not be built from a null pointer.
    const char* text = bytes.c_str() ? bytes.c_str() : "";
    if (!convert)
        return text;
    char* utf8 = convertToUtf8(text, kTextSystemCodePage, false);
    if (!utf8)
        return text;
    std::string converted(utf8);
    // The converted buffer belongs to this function and is released once its text has been copied.
    // A failed conversion has already returned the bytes unconverted.
    VHgc::systemFree(utf8);
    return converted;
}

} // namespace

void CorePlayer::notifyClickTagListeners(const char* text)
{
    verifyListenerLength();
    for (size_t i = 0; i < m_eventListeners.size(); ++i)
        m_eventListeners[i]->variablesNotification(this, text);
}

// Hands over the pairs in text order, to target, receiver or both, so a repeated name is set
// again. "a=1&b&c=2=3" gives a as "1", b as an empty value and c as "2=3", since only the first
// '=' divides a pair.
void CorePlayer::decodeVariables(LegacyScriptObject* target, const char* text, bool useCodePage, int version,
    bool honourOption, bool codePageRuns, VariableReceiver* receiver, bool stopAtHash)
{
    if ((!target && !receiver) || !text)
        return;
    if (carriesClickTag(text))
        notifyClickTagListeners(text);
    // The option can switch useCodePage on but never off. With honourOption set it is looked for
    // only in text that holds a '%'.
    if ((std::strchr(text, '%') || !honourOption) && asksForCodePage(text))
        useCodePage = true;
    URLDecodeOptions options;
    options.version = version;
    options.raw = useCodePage;
    options.codePageRuns = codePageRuns;
    // Below version 6 the decoder still runs raw, but its bytes are passed on without conversion.
    const bool convert = version >= 6 && useCodePage;
    auto ends = [stopAtHash](char c) { return c == 0 || (stopAtHash && c == '#'); };
    const char* p = text;
    while (!ends(*p)) {
        VexaString name;
        VexaString value;
        // Separators are tested before decoding, so the '%' of "%26" goes to decodeURLChar instead
        // of ending the name.
        while (!ends(*p) && *p != '=' && *p != '&')
            p = decodeURLChar(p, name, options);
        if (*p == '=')
            ++p;
        while (!ends(*p) && *p != '&')
            p = decodeURLChar(p, value, options);
        if (*p == '&')
            ++p;
        // Drops nameless pairs such as "=5" or the gap in "&&". Their '&' has already been stepped
        // over, so the loop still advances.
        if (name.length() == 0 || !name.c_str() || !*name.c_str())
            continue;
        const std::string nameText = movieText(name, convert);
        const std::string valueText = movieText(value, convert);
        if (target)
            target->setStringByName(nameText.c_str(), valueText.c_str());
        if (receiver)
            receiver->setVariable(nameText.c_str(), valueText.c_str());
    }
}
