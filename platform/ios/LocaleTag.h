// platform/ios/LocaleTag.h
//
// LocaleTag: a language tag read into its language, script and region
// ("zh-Hant-TW", "en_US"), with the script that a language implies supplied
// when the tag names none. The source of the player's language code and of
// the preferred-language list that content sees.
//
// After a successful parse `language` is lower case, `script` has only its
// first letter in upper case and `region` is upper case; after a failed one
// all three are empty.
#pragma once

#include "player/core/base/VexaString.h"

class LocaleTag {
public:
    // Tokens are runs of letters and digits, one character of any kind
    // between two; an empty token ends the reading and what came before
    // stands. False (record empty) for null, for no token, or for a token
    // that fits no place: language 2-3, then script 4 or region 2-3, then
    // region 2-3 after a script, nothing after the region.
    bool parse(const char* tag);
    // language, then separator and script when the language has a script
    // rule (or is "zh" without a region), then separator and region.
    VexaString format(char separator) const;
    // language, then separator and script when the language has a script
    // rule or is "zh".
    VexaString formatLanguageScript(char separator) const;

    VexaString language;
    VexaString script;
    VexaString region;
};

// The languages written in more than one script, whose tags always show it.
bool hasScriptRule(const LocaleTag& tag);

// The user's preferred languages, most preferred first, joined by ';': each
// entry of the user default "AppleLanguages" (a list separated by commas)
// that parses as a tag, formatted with '-'. "en" when there is none. Built
// once and kept until resetPreferredLanguages().
VexaString preferredLanguages();
// Forgets the kept list (the user default changed), so the next question
// builds it anew.
void resetPreferredLanguages();
