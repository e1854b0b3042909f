// text/fonts/Locale.cpp
#include "text/fonts/Locale.h"

#include "text/fonts/FontEngine.h"

#include <cstring>

namespace fontengine {

namespace {

// The region entries of a language stand after its language-only entry, and
// lookups scan from the end, so "zh-TW" finds its own entry while "zh-SG"
// and "zh" find the language-only one.
constexpr LocaleRecord kLocales[] = {
    // clang-format off
    { "", "", 0, fontTag("dflt") },
    { "af", "", 0, fontTag("AFK ") },
    { "am", "", 0, fontTag("AMH ") },
    { "ar", "", 1, fontTag("ARA ") },
    { "arn", "", 0, fontTag("MAP ") },
    { "as", "", 0, fontTag("ASM ") },
    { "az", "", 2, fontTag("AZE ") },
    { "ba", "", 0, fontTag("BSH ") },
    { "be", "", 0, fontTag("BEL ") },
    { "bg", "", 0, fontTag("BGR ") },
    { "bin", "", 0, fontTag("EDO ") },
    { "bn", "", 0, fontTag("BEN ") },
    { "bo", "", 0, fontTag("TIB ") },
    { "br", "", 0, fontTag("BRE ") },
    { "bs", "", 0, fontTag("BOS ") },
    { "ca", "", 0, fontTag("CAT ") },
    { "chr", "", 0, fontTag("CHR ") },
    { "co", "", 0, fontTag("COS ") },
    { "cs", "", 0, fontTag("CSY ") },
    { "cy", "", 0, fontTag("WEL ") },
    { "da", "", 0, fontTag("DAN ") },
    { "de", "", 0, fontTag("DEU ") },
    { "dsb", "", 0, fontTag("SOR ") },
    { "dv", "", 1, fontTag("DHV ") },
    { "dz", "", 0, fontTag("DZN ") },
    { "el", "", 0, fontTag("ELL ") },
    { "en", "", 0, fontTag("ENG ") },
    { "es", "", 0, fontTag("ESP ") },
    { "et", "", 0, fontTag("ETI ") },
    { "eu", "", 0, fontTag("EUQ ") },
    { "fa", "", 0, fontTag("FAR ") },
    { "fi", "", 0, fontTag("FIN ") },
    { "fil", "", 0, fontTag("PIL ") },
    { "fo", "", 0, fontTag("FOS ") },
    { "fr", "", 0, fontTag("FRA ") },
    { "fy", "", 0, fontTag("FRI ") },
    { "ga", "", 0, fontTag("GAE ") },
    { "gd", "", 0, fontTag("GAE ") },
    { "gl", "", 0, fontTag("GAL ") },
    { "gn", "", 0, fontTag("GUA ") },
    { "gu", "", 0, fontTag("GUJ ") },
    { "ha", "", 0, fontTag("HAU ") },
    { "haw", "", 0, fontTag("HAW ") },
    { "he", "", 1, fontTag("IWR ") },
    { "hi", "", 0, fontTag("HIN ") },
    { "hr", "", 0, fontTag("HRV ") },
    { "hsb", "", 0, fontTag("SOR ") },
    { "hu", "", 0, fontTag("HUN ") },
    { "hy", "", 0, fontTag("HYE ") },
    { "id", "", 0, fontTag("IND ") },
    { "ig", "", 0, fontTag("IBO ") },
    { "ii", "", 0, fontTag("MYI ") },
    { "is", "", 0, fontTag("ISL ") },
    { "it", "", 0, fontTag("ITA ") },
    { "iu", "", 0, fontTag("INU ") },
    { "iw", "", 1, fontTag("IWR ") },
    { "ja", "", 0, fontTag("JAN ") },
    { "ji", "", 0, fontTag("JII ") },
    { "ka", "", 0, fontTag("KAT ") },
    { "kk", "", 0, fontTag("KAZ ") },
    { "kl", "", 0, fontTag("GRN ") },
    { "km", "", 0, fontTag("KHM ") },
    { "kn", "", 0, fontTag("KAN ") },
    { "ko", "", 0, fontTag("KOR ") },
    { "kok", "", 0, fontTag("KOK ") },
    { "kr", "", 0, fontTag("KNR ") },
    { "ks", "", 0, fontTag("KSH ") },
    { "ky", "", 0, fontTag("KIR ") },
    { "la", "", 0, fontTag("LAT ") },
    { "lb", "", 0, fontTag("LTZ ") },
    { "lo", "", 0, fontTag("LAO ") },
    { "lt", "", 0, fontTag("LTH ") },
    { "lv", "", 0, fontTag("LVI ") },
    { "mg", "", 0, fontTag("MLG ") },
    { "mi", "", 0, fontTag("MRI ") },
    { "mk", "", 0, fontTag("MKD ") },
    { "ml", "", 0, fontTag("MAL ") },
    { "mn", "", 0, fontTag("MNG ") },
    { "mni", "", 0, fontTag("MNI ") },
    { "mo", "", 0, fontTag("MOL ") },
    { "mr", "", 0, fontTag("MAR ") },
    { "ms", "", 0, fontTag("MLY ") },
    { "mt", "", 0, fontTag("MTS ") },
    { "my", "", 0, fontTag("BRM ") },
    { "ne", "", 0, fontTag("NEP ") },
    { "nl", "", 0, fontTag("NLD ") },
    { "no", "", 0, fontTag("NOR ") },
    { "nso", "", 0, fontTag("SOT ") },
    { "oc", "", 0, fontTag("OCI ") },
    { "om", "", 0, fontTag("ORO ") },
    { "or", "", 0, fontTag("ORI ") },
    { "pa", "", 0, fontTag("PAN ") },
    { "pap", "", 0, fontTag("PAP ") },
    { "pl", "", 0, fontTag("PLK ") },
    { "ps", "", 0, fontTag("PAS ") },
    { "pt", "", 0, fontTag("PTG ") },
    { "qu", "", 0, fontTag("QUB ") },
    { "rm", "", 0, fontTag("RMS ") },
    { "ro", "", 0, fontTag("ROM ") },
    { "ru", "", 0, fontTag("RUS ") },
    { "rw", "", 0, fontTag("KIN ") },
    { "sa", "", 0, fontTag("SAN ") },
    { "sah", "", 0, fontTag("YAK ") },
    { "sd", "", 0, fontTag("SND ") },
    { "se", "", 0, fontTag("NSM ") },
    { "si", "", 0, fontTag("SNH ") },
    { "sk", "", 0, fontTag("SKY ") },
    { "sl", "", 0, fontTag("SLV ") },
    { "sma", "", 0, fontTag("SSM ") },
    { "smj", "", 0, fontTag("LSM ") },
    { "smn", "", 0, fontTag("ISM ") },
    { "sms", "", 0, fontTag("SKS ") },
    { "so", "", 0, fontTag("SML ") },
    { "sq", "", 0, fontTag("SQI ") },
    { "sr", "", 0, fontTag("SRB ") },
    { "st", "", 0, fontTag("SXT ") },
    { "sv", "", 0, fontTag("SVE ") },
    { "sw", "", 0, fontTag("SWK ") },
    { "syr", "", 1, fontTag("SYR ") },
    { "ta", "", 0, fontTag("TAM ") },
    { "te", "", 0, fontTag("TEL ") },
    { "tg", "", 0, fontTag("TAJ ") },
    { "th", "", 0, fontTag("THA ") },
    { "ti", "", 0, fontTag("TGY ") },
    { "tk", "", 0, fontTag("TKM ") },
    { "tn", "", 0, fontTag("TNA ") },
    { "tr", "", 2, fontTag("TRK ") },
    { "ts", "", 0, fontTag("TSG ") },
    { "tt", "", 0, fontTag("TAT ") },
    { "ug", "", 0, fontTag("UYG ") },
    { "uk", "", 0, fontTag("UKR ") },
    { "ur", "", 1, fontTag("URD ") },
    { "uz", "", 0, fontTag("UZB ") },
    { "ve", "", 0, fontTag("VEN ") },
    { "vi", "", 0, fontTag("VIT ") },
    { "wo", "", 0, fontTag("WLF ") },
    { "xh", "", 0, fontTag("XHS ") },
    { "yo", "", 0, fontTag("YBA ") },
    { "zh", "", 0, fontTag("ZHS ") },
    { "zh", "CN", 0, fontTag("ZHS ") },
    { "zh", "HK", 0, fontTag("ZHS ") },
    { "zh", "MO", 0, fontTag("ZHS ") },
    { "zh", "TW", 0, fontTag("ZHT ") },
    { "zu", "", 0, fontTag("ZUL ") },
    // clang-format on
};
// Adding or removing an entry stops the build here until the number, which Locale.h also states,
// is changed with it.
static_assert(sizeof(kLocales) / sizeof(kLocales[0]) == 144);

constexpr int32_t kLocaleCount = int32_t(sizeof(kLocales) / sizeof(kLocales[0]));

// Counts up to the first zero byte or the full field size, so a region that fills all its bytes
// and has no terminator is still measured correctly.
int32_t fieldLength(const char* field, int32_t size)
{
    int32_t n = 0;
    while (n < size && field[n])
        ++n;
    return n;
}

// Compares whole codes, not prefixes: the lengths must agree first, so "z" does not match "zh". A
// length of 0 matches an empty field without touching text, which may then be null.
bool same(const char* field, int32_t size, const char* text, int32_t length)
{
    return fieldLength(field, size) == length
        && (length == 0 || std::memcmp(field, text, size_t(length)) == 0);
}

bool isSeparator(char c)
{
    return c == '-' || c == '_';
}

// The subtag from at: up to the next separator, zero byte or the end.
int32_t subtagLength(const char* text, int32_t length, int32_t at)
{
    // A zero byte inside length also ends the subtag, so a caller may pass the size of a padded
    // buffer. With length 0 the text pointer is not read.
    int32_t end = at;
    while (end < length && text[end] && !isSeparator(text[end]))
        ++end;
    return end - at;
}

} // namespace

// The count pointer must not be null. The entries are constants that live as long as the program,
// so the pointers handed out by the lookups need no release and may be compared by address.
const LocaleRecord* localeTable(int32_t* count)
{
    *count = kLocaleCount;
    return kLocales;
}

const LocaleRecord* localeLookup(
    const char* language, int32_t languageLength, const char* region, int32_t regionLength)
{
    // A null or negative input becomes an empty subtag. An empty language equals only the language
    // of entry 0, so such a lookup ends at the default entry whatever region is given.
    if (!language || languageLength < 0)
        languageLength = 0;
    if (!region || regionLength < 0)
        regionLength = 0;
    // Going backwards reaches the region entries of a language before its language-only entry. For
    // "zh" with "TW" the TW entry is returned; for "zh" with "SG" the four region entries are
    // passed over and the plain "zh" entry is reached. Putting a language-only entry after its
    // region entries would hide them.
    for (int32_t i = kLocaleCount - 1; i >= 0; --i) {
        const LocaleRecord& entry = kLocales[i];
        if (!same(entry.language, 4, language, languageLength))
            continue;
        const int32_t entryRegion = fieldLength(entry.region, 3);
        // An entry without a region accepts any request for its language. An entry with one needs
        // an equal region, so a request that names no region cannot land on a regional entry.
        if (entryRegion == 0 || (regionLength > 0 && same(entry.region, 3, region, regionLength)))
            return &entry;
    }
    return &kLocales[0];
}

const LocaleRecord* localeFind(const char* text, int32_t length)
{
    if (!text || length < 0)
        length = 0;
    // Traced for "zh_Hant_TW": the language has length 2, the 4-byte subtag moves at from 2 to 7,
    // and the 2 bytes after that separator become the region. For "en-US" the next subtag has
    // length 2, so at stays at 2 and "US" is the region.
    const int32_t languageLength = subtagLength(text, length, 0);
    int32_t at = languageLength;
    const char* region = nullptr;
    int32_t regionLength = 0;
    if (at < length && isSeparator(text[at])) {
        const int32_t next = subtagLength(text, length, at + 1);
        // Only the length marks a script, so a 4-digit variant such as the one in "de-1996" is
        // passed over in the same way and the lookup goes on with "de" alone.
        if (next == 4)
            at += 1 + next;
        if (at < length && isSeparator(text[at])) {
            const int32_t candidate = subtagLength(text, length, at + 1);
            // A 3-byte region such as the one in "es-419" is accepted and passed on; as the table
            // has no regional entry for "es", the result is the plain language entry. Other
            // lengths leave the region empty, and whatever follows the region is not read.
            if (candidate == 2 || candidate == 3) {
                region = text + at + 1;
                regionLength = candidate;
            }
        }
    }
    // The subtags are passed as pointers into the caller's text with their lengths, so nothing is
    // copied. The case is not changed either: "zh-tw" does not equal "TW" and gives the plain "zh"
    // entry.
    return localeLookup(text, languageLength, region, regionLength);
}

// Following parents from "zh-TW" gives "zh", then the default entry, then null, so a fallback loop
// over table entries ends after at most three records. The default is recognised by its address,
// so the record should be one from this table and not a copy.
const LocaleRecord* localeParent(const LocaleRecord* record)
{
    if (!record || record == &kLocales[0])
        return nullptr;
    if (record->region[0])
        return localeLookup(record->language, fieldLength(record->language, 4), nullptr, 0);
    return &kLocales[0];
}

const char* localeLanguage(const LocaleRecord* record)
{
    // The longest codes in the table have three letters in a 4-byte field, so the zero byte is
    // there. A fourth letter would fill the field and break this use as a C string.
    return record ? record->language : "";
}

uint32_t localeOpenTypeTag(const LocaleRecord* record)
{
    // A null record gives the same tag as the default entry, so callers need not treat a missing
    // locale as a case of its own.
    return record ? record->tag : fontTag("dflt");
}

int32_t localeUsesTurkicCasing(const LocaleRecord* record)
{
    // In the present table the bit is set for "az" and "tr" alone. A null record gives 0.
    return record && (record->flags & kLocaleTurkicCasing) ? 1 : 0;
}

} // namespace fontengine
