// platform/ios/LocaleTag.cpp
#include "platform/ios/LocaleTag.h"

#include "platform/ios/UserDefaults.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Splits a language tag into language, script and region, settles their case, and lets three rule
// tables supply or replace the script. Both formatters rebuild text from that record and differ in
// when they show the script and region. The preferred-language list runs each entry of the user
// default through parse and format, then keeps the joined text in a process-wide cache under a
// mutex. Resetting that cache only marks it stale, so the next request does the rebuilding.
bool isAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool languageIs(const LocaleTag& tag, const char* code)
{
    return tag.language.equals(code);
}

bool regionIs(const LocaleTag& tag, const char* code)
{
    return tag.region.equals(code);
}

// Scripts a language implies when its tag names none.
struct ImpliedScript {
    const char* language;
    const char* script;
};
constexpr ImpliedScript kImpliedScripts[] = {
    { "az", "Cyrl" },
    { "bs", "Cyrl" },
    { "iu", "Cans" },
    { "sr", "Cyrl" },
    { "tg", "Cyrl" },
    { "uz", "Cyrl" },
};

// Scripts a language's region decides, over a script the tag gave.
struct RegionScript {
    const char* language;
    const char* region;
    const char* script;
};
constexpr RegionScript kRegionScripts[] = {
    { "ha", "GH", "Latn" },
    { "ha", "NE", "Latn" },
    { "zh", "CN", "Hans" },
    { "zh", "SG", "Hans" },
    { "zh", "TW", "Hant" },
    { "zh", "HK", "Hant" },
    { "zh", "MO", "Hant" },
    { "mn", "CN", "Mong" },
    { "mn", "SG", "Cyrl" },
    { "pa", "PK", "Arab" },
    { "pa", "IN", "Guru" },
};

// Languages whose script defaults when neither the tag nor a region rule
// gives one.
constexpr ImpliedScript kDefaultScripts[] = {
    { "ha", "Latn" },
    { "zh", "Hans" },
};

// Works in three passes of falling reach: the language's implied script, the region rule, then the
// default. The tables hold lower-case languages and upper-case regions, so parse settles the case
// before calling this.
void supplyScript(LocaleTag& tag)
{
    // Taken before any pass writes the script, so it keeps telling what the tag itself said:
    // "sr-Latn" stays Latn, while plain "sr" becomes Cyrl.
    const bool scriptGiven = tag.script.length() != 0;
    if (!scriptGiven)
        for (const ImpliedScript& rule : kImpliedScripts)
            if (languageIs(tag, rule.language))
                tag.script = rule.script;
    bool regionDecided = false;
    // Runs even when the tag gave a script, so "zh-Hant-CN" ends as Hans. A language and region
    // pair occurs once in the table, so the order of its rows does not matter.
    for (const RegionScript& rule : kRegionScripts) {
        if (languageIs(tag, rule.language) && regionIs(tag, rule.region)) {
            tag.script = rule.script;
            regionDecided = true;
        }
    }
    // "zh-TW" was decided as Hant above and must not fall back to Hans here; "zh" alone or "zh-US"
    // does. "pa" or "mn" without a listed region keeps an empty script.
    if (!regionDecided && !scriptGiven)
        for (const ImpliedScript& rule : kDefaultScripts)
            if (languageIs(tag, rule.language))
                tag.script = rule.script;
}

// Changes ASCII letters only, so "hANT" becomes "Hant" and digits stay as they are.
void capitaliseScript(VexaString& script)
{
    if (script.length() == 0)
        return;
    std::string text = script.c_str();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 0 && c >= 'a' && c <= 'z')
            text[i] = char(c - 'a' + 'A');
        else if (i > 0 && c >= 'A' && c <= 'Z')
            text[i] = char(c - 'A' + 'a');
    }
    script = text.c_str();
}

// The flag is apart from the text so that a reset need not touch the string. Both are read and
// written under the lock.
struct PreferredLanguageCache {
    std::mutex lock;
    bool valid = false;
    std::string text;
};

PreferredLanguageCache& preferredLanguageCache()
{
    static PreferredLanguageCache cache;
    return cache;
}

} // namespace

bool LocaleTag::parse(const char* tag)
{
    // Cleared before the null check, so a reused record never keeps fields of an earlier tag.
    language.clear();
    script.clear();
    region.clear();
    if (!tag)
        return false;
    // 2. Tokens: runs of letters and digits, exactly one character between.
    std::vector<std::string> tokens;
    const size_t length = std::strlen(tag);
    for (size_t at = 0; at < length;) {
        size_t end = at;
        while (end < length && isAlphanumeric(tag[end]))
            ++end;
        if (end == at)
            break; // an empty token ends the reading
        tokens.emplace_back(tag + at, end - at);
        // Steps over one separator, whatever it is. In "en--US" the second '-' then starts an
        // empty token, so only "en" is read; "-en" yields no token at all.
        at = end + 1;
    }
    if (tokens.empty())
        return false;
    // 3. The states: start, after language, after script, done.
    enum State { kStart, kAfterLanguage, kAfterScript, kDone } state = kStart;
    // A tag can fail after some fields are filled: "en-US-x" has set language and region when its
    // third token is refused.
    auto fail = [&] {
        language.clear();
        script.clear();
        region.clear();
        return false;
    };
    for (const std::string& token : tokens) {
        const size_t size = token.size();
        // Length alone tells a script (4) from a region (2 or 3), which is how "zh-TW" skips the
        // script state and "es-419" gets a numeric region.
        const bool shortToken = size == 2 || size == 3;
        if (state == kStart && shortToken) {
            language = token.c_str();
            state = kAfterLanguage;
        } else if (state == kAfterLanguage && size == 4) {
            script = token.c_str();
            state = kAfterScript;
        } else if ((state == kAfterLanguage || state == kAfterScript) && shortToken) {
            region = token.c_str();
            state = kDone;
        } else {
            return fail();
        }
    }
    // 5. Case.
    language.toLowerCaseInPlace();
    capitaliseScript(script);
    region.toUpperCaseInPlace();
    // 6. Scripts the language or its region imply.
    supplyScript(*this);
    return true;
}

bool hasScriptRule(const LocaleTag& tag)
{
    for (const char* code : { "az", "bs", "ha", "iu", "sr", "tg", "uz" })
        if (languageIs(tag, code))
            return true;
    return false;
}

// The script is left out where the region already tells it: "zh-Hant-TW" gives "zh-TW", but
// "zh-Hant" stays whole and "sr-RS" gives "sr-Cyrl-RS".
VexaString LocaleTag::format(char separator) const
{
    VexaString text(language.c_str());
    const bool showScript = hasScriptRule(*this) || (languageIs(*this, "zh") && region.length() == 0);
    if (showScript && script.length() != 0) {
        text.appendChar(separator);
        text.append(script.c_str());
    }
    if (region.length() != 0) {
        text.appendChar(separator);
        text.append(region.c_str());
    }
    return text;
}

VexaString LocaleTag::formatLanguageScript(char separator) const
{
    VexaString text(language.c_str());
    if ((hasScriptRule(*this) || languageIs(*this, "zh")) && script.length() != 0) {
        text.appendChar(separator);
        text.append(script.c_str());
    }
    return text;
}

VexaString preferredLanguages()
{
    PreferredLanguageCache& cache = preferredLanguageCache();
    // Held through the whole build, so callers arriving together wait for one result instead of
    // each building it.
    std::lock_guard<std::mutex> hold(cache.lock);
    if (!cache.valid) {
        std::string result;
        if (const std::string* list = UserDefaults::standard().stringForKey("AppleLanguages")) {
            // The defaults hold the list as text, its entries separated by
            // commas; blanks around an entry are not part of it.
            size_t start = 0;
            // The bound includes the size itself, so an empty list or one ending in a comma yields
            // a last empty entry, which fails to parse and is skipped. Setting start past the end
            // then stops the loop.
            while (start <= list->size()) {
                size_t end = list->find(',', start);
                if (end == std::string::npos)
                    end = list->size();
                std::string entry = list->substr(start, end - start);
                const size_t first = entry.find_first_not_of(" \t");
                const size_t last = entry.find_last_not_of(" \t");
                // An entry of blanks only has no first position, and substr would throw on it.
                entry = first == std::string::npos ? "" : entry.substr(first, last - first + 1);
                LocaleTag tag;
                if (tag.parse(entry.c_str())) {
                    if (!result.empty())
                        result += ';';
                    // " zh-Hant-TW, en_US" comes out as "zh-TW;en-US". Repeated entries are kept.
                    result += tag.format('-').c_str();
                }
                start = end + 1;
            }
        }
        cache.text = result.empty() ? "en" : result;
        cache.valid = true;
    }
    return VexaString(cache.text.c_str());
}

void resetPreferredLanguages()
{
    PreferredLanguageCache& cache = preferredLanguageCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.valid = false;
}
