// platform/api/globalization/LocaleRecord.cpp
#include "platform/api/globalization/LocaleRecord.h"

#include "platform/api/globalization/LikelySubtagsTable.h"
#include "platform/api/globalization/LocaleScanner.h"
#include "platform/api/globalization/ScriptTables.h"
#include "platform/api/globalization/platform/PlatformLocale.h"
#include "runtime/gc/FixedMalloc.h"

#include <cstdio>
#include <cstring>

namespace globalization {

namespace {

// Parses a locale name in place and hands out its parts. create and copy allocate a record; parse
// takes the name token by token through a table of states, normalises it, notes each part as an
// offset and length, and then looks up the likely script and region. The getters copy text out of
// those spans or the derived fields. Keywords are not stored one by one: their readers scan the
// name again within the keywords span. Since spans index the name, a changed name must be parsed
// again before they are used.
LocaleRecord* allocateRecord()
{
    return static_cast<LocaleRecord*>(
        VHgc::FixedMalloc::instance()->alloc(sizeof(LocaleRecord), VHgc::FixedMalloc::kCanFail));
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// --- The parser's rows ---------------------------------------------------------------

enum class Action { Language, Script, Region, Variant, Key, Value };

// The state tells how far the name has been read: 0 nothing, 1 after the language, 2 after the
// script, 3 after the region or a variant, 4 after a keyword value, 5 after a key. In "zh-TW" the
// token TW arrives in state 1, which the region row up to state 2 accepts, so the script is
// skipped. In "zh-TW-Hant" the token Hant arrives in state 3, too late for the script row, and
// becomes the variant HANT.
struct ParseRow {
    int upToState;
    TokenSeparator separator;
    uint32_t minLength;
    uint32_t maxLength;
    int first;
    int others;
    Action action;
    int nextState;
};

// Each row applies only while the state is not above its own, so optional
// subtags may be skipped but never revisited. A one-byte token matches no
// row: its other-bytes set is empty.
constexpr ParseRow kParseRows[] = {
    { 0, TokenSeparator::Start, 2, 8, kTokenLetters, kTokenLetters, Action::Language, 1 },
    { 1, TokenSeparator::Dash, 4, 4, kTokenLetters, kTokenLetters, Action::Script, 2 },
    { 2, TokenSeparator::Dash, 2, 2, kTokenLetters, kTokenLetters, Action::Region, 3 },
    { 2, TokenSeparator::Dash, 3, 3, kTokenDigits, kTokenDigits, Action::Region, 3 },
    { 3, TokenSeparator::Dash, 5, 8, kTokenLetters, kTokenLetters, Action::Variant, 3 },
    { 3, TokenSeparator::Dash, 4, 4, kTokenDigits, kTokenLetters, Action::Variant, 3 },
    { 3, TokenSeparator::Dash, 1, 20, kTokenLetters, kTokenLetters, Action::Variant, 3 },
    { 3, TokenSeparator::At, 1, 20, kTokenLetters, kTokenLetters, Action::Key, 5 },
    { 4, TokenSeparator::Semicolon, 1, 20, kTokenLetters, kTokenLetters, Action::Key, 5 },
    { 5, TokenSeparator::Equals, 1, 20, kTokenLetters, kTokenLetters, Action::Value, 4 },
    { 5, TokenSeparator::Equals, 1, 20, kTokenDigits, kTokenDigits, Action::Value, 4 },
    { 5, TokenSeparator::Equals, 1, 20, kTokenLetters, kTokenLettersAndDigits, Action::Value, 4 },
};

// The first row that fits wins, so order matters where rows overlap: four letters right after the
// language fit both the script row and the last variant row, and are read as a script. Byte
// classes must be equal, not just overlap.
const ParseRow* matchingRow(int state, const LocaleToken& token)
{
    for (const ParseRow& row : kParseRows)
        if (state <= row.upToState && token.separator == row.separator && token.length >= row.minLength
            && token.length <= row.maxLength && token.first == row.first && token.others == row.others)
            return &row;
    return nullptr;
}

// The added 1 is the separator, so the token must directly follow the span. In "en-US-POSIX-ABCDE"
// the variant starts with length 5 and grows to 5 + 1 + 5 = 11.
void extend(LocaleSpan& span, const LocaleToken& token)
{
    if (span.offset == LocaleSpan::kAbsent)
        span = { token.offset, token.length };
    else
        span.length += 1 + token.length;
}

// A component read for the derivation; one that does not fit reads as empty.
void readQuietly(const LocaleRecord* record, int kind, char* buffer, uint32_t capacity)
{
    LocaleStatus status = kNoError;
    LocaleRecord::getComponent(record, kind, buffer, capacity, &status);
    if (status != kNoError)
        buffer[0] = 0;
}

void copyIfFits(char* field, size_t size, const char* text)
{
    if (std::strlen(text) < size)
        std::strcpy(field, text);
}

// Walks the key and value tokens of the keyword section.
template <typename Visit> void walkKeywords(const LocaleRecord* record, Visit visit)
{
    if (!record->hasKeywords())
        return;
    // The span ends with the last token the parser accepted. The value "civil-arabic" is cut after
    // "civil", since no row takes a dash in state 4; the rest starts beyond end and stops the
    // walk.
    const uint32_t end = record->keywords.offset + record->keywords.length;
    uint32_t position = record->keywords.offset;
    while (position < end) {
        const LocaleToken token = scanLocaleToken(record->name, position);
        if (!token.found || token.offset >= end)
            return;
        if (!visit(token))
            return;
        position = token.next;
    }
}

bool isKeyToken(const LocaleToken& token)
{
    // The walk begins on the first key's own letters, past the "@", so that key has the Start
    // separator. Later keys follow a ";".
    return token.separator == TokenSeparator::Start || token.separator == TokenSeparator::Semicolon;
}

bool isValueByte(char c)
{
    return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The key token of that key and where its value starts and ends; status 10
// without the key, 2 when no value follows it.
LocaleStatus locateKeyword(const LocaleRecord* record, const char* key, LocaleToken* keyToken,
    uint32_t* valueStart, uint32_t* valueEnd)
{
    const size_t keyLength = std::strlen(key);
    bool found = false;
    walkKeywords(record, [&](const LocaleToken& token) {
        // parse has put the keys in lower case and the comparison is exact, so key must be lower
        // case too. The walk stops at the first hit, so the first of duplicate keys counts.
        if (isKeyToken(token) && token.length == keyLength
            && std::memcmp(record->name + token.offset, key, keyLength) == 0) {
            *keyToken = token;
            found = true;
            return false;
        }
        return true;
    });
    if (!found)
        return kIndexOutOfBoundsError;
    const LocaleToken value = scanLocaleToken(record->name, keyToken->next);
    if (!value.found || value.separator != TokenSeparator::Equals)
        return kUnexpectedToken;
    uint32_t end = value.offset;
    // The end comes from the bytes and not from the token, so that dashes stay in the value. In
    // "ar@calendar=civil-arabic" the value starts at 12, its token ends at 17 and this loop runs
    // on to 24.
    while (end < LocaleRecord::kNameSize && isValueByte(record->name[end]))
        ++end;
    *valueStart = value.offset;
    *valueEnd = end;
    return kNoError;
}

// Returns the size needed with the terminator, even when the text does not fit. Capacity 0 only
// measures, so buffer may then be null. "Latn" needs 5: with a capacity of 4 the buffer becomes
// the empty string, the status reports an overflow and 5 is returned.
uint32_t copyOut(const char* text, uint32_t length, char* buffer, uint32_t capacity, LocaleStatus* status)
{
    if (capacity == 0)
        return length + 1;
    if (capacity < length + 1) {
        *status = kBufferOverflowError;
        buffer[0] = 0;
        return length + 1;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return length + 1;
}

} // namespace

LocaleRecord* LocaleRecord::create(const char* name, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    *status = kNoError;
    LocaleRecord* record = allocateRecord();
    if (!record) {
        *status = kMemoryAllocationError;
        return nullptr;
    }
    // Zero is not the mark of an absent span, so the record is not usable until parse has reset
    // the spans.
    std::memset(static_cast<void*>(record), 0, sizeof(LocaleRecord));
    record->platformLocale = nullptr;
    if (!name)
        name = kDefaultLocaleName;
    const size_t length = strnlen(name, kNameSize);
    if (length < kNameSize)
        std::memcpy(record->name, name, length + 1);
    record->parse();
    return record;
}

LocaleRecord* LocaleRecord::copy(const LocaleRecord* record, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    if (!record)
        return create(nullptr, status);
    *status = kNoError;
    LocaleRecord* made = allocateRecord();
    if (!made) {
        *status = kMemoryAllocationError;
        return nullptr;
    }
    // Spans are offsets into the record's own name and hold in the copy unchanged. The platform
    // locale is a pointer and needs a copy of its own, or both records would release the same one.
    std::memcpy(static_cast<void*>(made), record, sizeof(LocaleRecord));
    made->platformLocale = nullptr;
    if (record->platformLocale) {
        made->platformLocale = PlatformLocale::copy(record->platformLocale);
        if (!made->platformLocale) {
            // No platform locale is attached yet, so only the record's memory has to go back.
            VHgc::fixedMallocFree(made);
            *status = kMemoryAllocationError;
            return nullptr;
        }
    }
    return made;
}

void LocaleRecord::release(LocaleRecord* record)
{
    if (!record)
        return;
    PlatformLocale::release(record->platformLocale);
    VHgc::fixedMallocFree(record);
}

void LocaleRecord::parse()
{
    // currentLocaleRecord parses a record a second time under another name, so nothing of the
    // first parse may remain.
    language = script = region = variant = keywords = LocaleSpan();
    derivedScript[0] = 0;
    derivedRegion[0] = 0;
    int state = 0;
    uint32_t position = 0;
    // first marks the pass at offset 0: an empty name still gets a language span there, of length
    // 0, while later passes treat the end of the name as a normal stop.
    for (bool first = true;; first = false) {
        // The separators are normalised in place as they are read.
        if (name[position] == ',')
            name[position] = ';';
        else if (name[position] == '_')
            name[position] = '-';
        const LocaleToken token = scanLocaleToken(name, position);
        const ParseRow* row = token.found ? matchingRow(state, token) : nullptr;
        if (!row) {
            // Up to state 3 a token without a row turns the whole name into the language:
            // "i-default" fails at its one-letter first token and gives a language of length 9.
            // From state 4 on, the keywords read so far stand and the rest is ignored.
            if (token.found || first) {
                // A name that is no identifier is all language, in lower case.
                if (state <= 3) {
                    language = { 0, uint32_t(std::strlen(name)) };
                    for (char* c = name; *c; ++c)
                        *c = lowerAscii(*c);
                }
            }
            break;
        }
        char* text = name + token.offset;
        switch (row->action) {
        case Action::Language:
            language = { token.offset, token.length };
            // Case is changed byte for byte, here and below, so no offset moves and spans already
            // taken stay right.
            for (uint32_t i = 0; i < token.length; ++i)
                text[i] = lowerAscii(text[i]);
            break;
        case Action::Script:
            script = { token.offset, token.length };
            text[0] = upperAscii(text[0]);
            for (uint32_t i = 1; i < token.length; ++i)
                text[i] = lowerAscii(text[i]);
            break;
        case Action::Region:
            region = { token.offset, token.length };
            for (uint32_t i = 0; i < token.length; ++i)
                text[i] = upperAscii(text[i]);
            break;
        case Action::Variant:
            extend(variant, token);
            for (uint32_t i = 0; i < token.length; ++i)
                text[i] = upperAscii(text[i]);
            break;
        case Action::Key:
            // locateKeyword compares keys exactly, so they are lower-cased here. Values keep their
            // case.
            for (uint32_t i = 0; i < token.length; ++i)
                text[i] = lowerAscii(text[i]);
            extend(keywords, token);
            break;
        case Action::Value:
            extend(keywords, token);
            break;
        }
        state = row->nextState;
        position = token.next;
    }

    // The likely script and region.
    char languageText[12];
    char scriptText[6];
    char regionText[4];
    readQuietly(this, kComponentLanguage, languageText, sizeof languageText);
    readQuietly(this, kComponentScript, scriptText, sizeof scriptText);
    readQuietly(this, kComponentRegion, regionText, sizeof regionText);
    const LikelySubtags* likely = LikelySubtagsTable::find(languageText);
    char key[24];
    const char* scriptCandidate = scriptText;
    // With a region, the script written in the name is set aside, and derivedScript tells what
    // language and region imply. For "zh-Hant-TW" the key is "zh_TW"; without a row for it the
    // language's likely script is used.
    if (regionText[0]) {
        std::snprintf(key, sizeof key, "%s_%s", languageText, regionText);
        const char* byRegion = scriptByLanguageRegion(key);
        scriptCandidate = byRegion ? byRegion : "";
    }
    if (!scriptCandidate[0] && likely)
        scriptCandidate = likely->script;
    const char* regionCandidate = "";
    if (scriptCandidate[0]) {
        copyIfFits(derivedScript, sizeof derivedScript, scriptCandidate);
        // This key takes the script written in the name, not the candidate: "sr-Latn" looks up
        // "sr_Latn". A region written in the name plays no part on this branch.
        std::snprintf(key, sizeof key, "%s_%s", languageText, scriptText);
        const char* byScript = regionByLanguageScript(key);
        regionCandidate = byScript ? byScript : (likely ? likely->region : "");
    } else {
        regionCandidate = regionText[0] ? regionText : (likely ? likely->region : "");
    }
    if (regionCandidate[0])
        copyIfFits(derivedRegion, sizeof derivedRegion, regionCandidate);
}

uint32_t LocaleRecord::getComponent(
    const LocaleRecord* record, int kind, char* buffer, uint32_t capacity, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (!record || (!buffer && capacity)) {
        *status = kIllegalArgumentError;
        return 0;
    }
    const char* text = "";
    uint32_t length = 0;
    // An absent span leaves the empty text, so a missing part gives the length 1, just the
    // terminator, and no error. explicitElseDerived relies on this.
    auto fromSpan = [&](const LocaleSpan& span) {
        if (span.offset != LocaleSpan::kAbsent) {
            text = record->name + span.offset;
            length = span.length;
        }
    };
    switch (kind) {
    case kComponentName:
        text = record->name;
        length = uint32_t(std::strlen(record->name));
        break;
    case kComponentLanguage:
        fromSpan(record->language);
        break;
    case kComponentScript:
        fromSpan(record->script);
        break;
    case kComponentDerivedScript:
        text = record->derivedScript;
        length = uint32_t(std::strlen(text));
        break;
    case kComponentRegion:
        fromSpan(record->region);
        break;
    case kComponentDerivedRegion:
        text = record->derivedRegion;
        length = uint32_t(std::strlen(text));
        break;
    case kComponentVariant:
        fromSpan(record->variant);
        break;
    default:
        *status = kIllegalArgumentError;
        return 0;
    }
    return copyOut(text, length, buffer, capacity, status);
}

uint32_t LocaleRecord::getLanguage(
    const LocaleRecord* record, char* buffer, uint32_t capacity, LocaleStatus* status)
{
    return getComponent(record, kComponentLanguage, buffer, capacity, status);
}

uint32_t LocaleRecord::getVariant(
    const LocaleRecord* record, char* buffer, uint32_t capacity, LocaleStatus* status)
{
    return getComponent(record, kComponentVariant, buffer, capacity, status);
}

uint32_t LocaleRecord::getName(
    const LocaleRecord* record, char* buffer, uint32_t capacity, LocaleStatus* status)
{
    return getComponent(record, kComponentName, buffer, capacity, status);
}

namespace {

uint32_t explicitElseDerived(const LocaleRecord* record, int explicitKind, int derivedKind, char* buffer,
    uint32_t capacity, LocaleStatus* status)
{
    if (!status)
        return 0;
    const uint32_t length = LocaleRecord::getComponent(record, explicitKind, buffer, capacity, status);
    // A length above 1 means there is text besides the terminator. For "en" the region call
    // returns 1, so the derived region is read instead. The test also works when capacity is 0.
    if (*status != kNoError || length > 1)
        return length;
    const uint32_t derived = LocaleRecord::getComponent(record, derivedKind, buffer, capacity, status);
    // getComponent resets the status when it starts, so the warning has to come after the second
    // call.
    raiseStatus(status, kUsingFallbackWarning);
    return derived;
}

} // namespace

uint32_t LocaleRecord::getScript(
    const LocaleRecord* record, char* buffer, uint32_t capacity, LocaleStatus* status)
{
    return explicitElseDerived(record, kComponentScript, kComponentDerivedScript, buffer, capacity, status);
}

uint32_t LocaleRecord::getRegion(
    const LocaleRecord* record, char* buffer, uint32_t capacity, LocaleStatus* status)
{
    return explicitElseDerived(record, kComponentRegion, kComponentDerivedRegion, buffer, capacity, status);
}

int32_t LocaleRecord::countKeywords(const LocaleRecord* record, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (!record) {
        *status = kIllegalArgumentError;
        return 0;
    }
    int32_t count = 0;
    // Only keys are counted: "de@calendar=gregorian;collation=phonebook" gives 2. A key without a
    // value counts, and so does a repeated one.
    walkKeywords(record, [&](const LocaleToken& token) {
        if (isKeyToken(token))
            ++count;
        return true;
    });
    return count;
}

uint32_t LocaleRecord::getKeyword(
    const LocaleRecord* record, int32_t index, char* buffer, uint32_t capacity, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (!record || (!buffer && capacity) || index < 0) {
        *status = kIllegalArgumentError;
        return 0;
    }
    int32_t seen = 0;
    LocaleToken key {};
    bool found = false;
    walkKeywords(record, [&](const LocaleToken& token) {
        // seen grows only on key tokens, because the && stops before it for values, so index
        // numbers the keys from 0.
        if (isKeyToken(token) && seen++ == index) {
            key = token;
            found = true;
            return false;
        }
        return true;
    });
    if (!found) {
        *status = kIndexOutOfBoundsError;
        if (capacity)
            buffer[0] = 0;
        return 0;
    }
    return copyOut(record->name + key.offset, key.length, buffer, capacity, status);
}

uint32_t LocaleRecord::getKeywordValue(
    const LocaleRecord* record, const char* key, char* buffer, uint32_t capacity, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (!record || !key || (!buffer && capacity)) {
        *status = kIllegalArgumentError;
        return 0;
    }
    // Emptied before the lookup, so a missing key or value leaves an empty string and not the
    // buffer's old bytes.
    if (capacity)
        buffer[0] = 0;
    LocaleToken keyToken {};
    uint32_t start = 0;
    uint32_t end = 0;
    *status = locateKeyword(record, key, &keyToken, &start, &end);
    if (*status != kNoError)
        return 0;
    const uint32_t length = end - start;
    if (capacity == 0)
        return length + 1;
    // A value that does not fit reads as empty; the parser's values are at
    // most 20 bytes, and callers' buffers hold 50 or more.
    if (length >= capacity)
        return 1;
    std::memcpy(buffer, record->name + start, length);
    buffer[length] = 0;
    return length + 1;
}

bool LocaleRecord::findKeyword(
    const LocaleRecord* record, const char* key, uint32_t* keyOffset, uint32_t* valueEnd)
{
    LocaleToken keyToken {};
    uint32_t start = 0;
    // locateKeyword writes the offsets only on success, so the caller's variables keep their old
    // values when this returns false. valueEnd is one past the value's last byte.
    if (!record || !key || locateKeyword(record, key, &keyToken, &start, valueEnd) != kNoError)
        return false;
    *keyOffset = keyToken.offset;
    return true;
}

int LocaleRecord::getDirection(const LocaleRecord* record, LocaleStatus* status)
{
    if (!status)
        return 0;
    char scriptText[6] = "";
    LocaleStatus scratch = kNoError;
    // The fallback warning is no error, so a derived script is kept, while a null record ends up
    // with the empty script. The scratch status keeps both outcomes from the caller, who gets
    // kNoError.
    getScript(record, scriptText, sizeof scriptText, &scratch);
    if (isLocaleError(scratch))
        scriptText[0] = 0;
    *status = kNoError;
    return directionOfScript(scriptText);
}

} // namespace globalization
