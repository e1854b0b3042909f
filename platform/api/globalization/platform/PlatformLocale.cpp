// platform/api/globalization/platform/PlatformLocale.cpp
#include "platform/api/globalization/platform/PlatformLocale.h"

#include "runtime/gc/FixedMalloc.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstring>
#include <new>

namespace globalization {

namespace {

PlatformLocale* allocateLocale()
{
    void* memory = VHgc::FixedMalloc::instance()->alloc(sizeof(PlatformLocale), VHgc::FixedMalloc::kCanFail);
    return static_cast<PlatformLocale*>(memory);
}

// The collator of no locale, one per thread (a worker's script compares on
// its own thread).
struct RootCollator {
    UCollator* collator = nullptr;
    uint64_t options = 0;
    ~RootCollator()
    {
        if (collator)
            ucol_close(collator);
    }
};
thread_local RootCollator t_root;

// An attribute set only where it changes: a collator keeps its fastest
// comparison while its settings are the locale's own.
void setIfChanged(UCollator* collator, UColAttribute attribute, UColAttributeValue value)
{
    UErrorCode error = U_ZERO_ERROR;
    if (ucol_getAttribute(collator, attribute, &error) == value && U_SUCCESS(error))
        return;
    error = U_ZERO_ERROR;
    ucol_setAttribute(collator, attribute, value, &error);
}

// The option word as collator attributes. Case and diacritics are levels of
// the comparison: ignoring case leaves the primary and secondary levels,
// ignoring diacritics the primary one; case that still counts then comes
// back through the case level. Width differences lie above the case level,
// so dropping to the secondary level ignores them too.
void applyOptions(UCollator* collator, uint64_t options)
{
    const bool ignoreCase = options & kCompareCaseInsensitive;
    const bool ignoreDiacritics = options & kCompareDiacriticInsensitive;
    const bool ignoreWidth = options & kCompareWidthInsensitive;
    UColAttributeValue strength = UCOL_TERTIARY;
    bool caseLevel = false;
    if (ignoreDiacritics)
        strength = UCOL_PRIMARY;
    else if (ignoreCase || ignoreWidth)
        strength = UCOL_SECONDARY;
    if (strength != UCOL_TERTIARY && !ignoreCase)
        caseLevel = true;
    setIfChanged(collator, UCOL_STRENGTH, strength);
    setIfChanged(collator, UCOL_CASE_LEVEL, caseLevel ? UCOL_ON : UCOL_OFF);
    setIfChanged(collator, UCOL_NUMERIC_COLLATION, (options & kCompareNumerically) ? UCOL_ON : UCOL_OFF);
}

UCollator* openCollator(const char* icuName, uint64_t options)
{
    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open(icuName, &error);
    if (U_FAILURE(error)) {
        if (collator)
            ucol_close(collator);
        return nullptr;
    }
    applyOptions(collator, options);
    return collator;
}

int codeOrder(const char16_t* text1, int32_t length1, const char16_t* text2, int32_t length2)
{
    const int32_t common = length1 < length2 ? length1 : length2;
    for (int32_t i = 0; i < common; ++i)
        if (text1[i] != text2[i])
            return text1[i] < text2[i] ? -1 : 1;
    return length1 == length2 ? 0 : (length1 < length2 ? -1 : 1);
}

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

int32_t mapCase(CaseMapping mapping, const PlatformLocale* locale, char16_t* buffer, int32_t capacity,
    const char16_t* text, int32_t length)
{
    const char* icuName = locale ? locale->icuName() : "";
    UErrorCode error = U_ZERO_ERROR;
    const int32_t mapped = mapping(reinterpret_cast<UChar*>(buffer), capacity,
        reinterpret_cast<const UChar*>(text), length, icuName, &error);
    if (error == U_BUFFER_OVERFLOW_ERROR || error == U_STRING_NOT_TERMINATED_WARNING)
        return mapped;
    return U_FAILURE(error) ? -1 : mapped;
}

} // namespace

PlatformLocale* PlatformLocale::create(const char* identifier)
{
    if (!identifier || std::strlen(identifier) >= size_t(kIdentifierSize))
        return nullptr;
    PlatformLocale* locale = allocateLocale();
    if (!locale)
        return nullptr;
    new (locale) PlatformLocale();
    std::strcpy(locale->m_identifier, identifier);
    UErrorCode error = U_ZERO_ERROR;
    uloc_canonicalize(identifier, locale->m_icuName, kIdentifierSize, &error);
    if (U_FAILURE(error) || error == U_STRING_NOT_TERMINATED_WARNING)
        locale->m_icuName[0] = 0;
    return locale;
}

PlatformLocale* PlatformLocale::copy(const PlatformLocale* locale)
{
    return locale ? create(locale->m_identifier) : nullptr;
}

void PlatformLocale::release(PlatformLocale* locale)
{
    if (!locale)
        return;
    locale->~PlatformLocale();
    VHgc::fixedMallocFree(locale);
}

PlatformLocale::~PlatformLocale()
{
    if (m_collator)
        ucol_close(m_collator);
}

UCollator* PlatformLocale::collatorFor(uint64_t options)
{
    if (m_collator && m_collatorOptions == options)
        return m_collator;
    if (!m_collator)
        m_collator = openCollator(m_icuName, options);
    else
        applyOptions(m_collator, options);
    m_collatorOptions = options;
    return m_collator;
}

int PlatformLocale::compare(PlatformLocale* locale, const char16_t* text1, int32_t length1,
    const char16_t* text2, int32_t length2, uint64_t options)
{
    UCollator* collator = nullptr;
    if (locale) {
        collator = locale->collatorFor(options);
    } else {
        if (!t_root.collator)
            t_root.collator = openCollator("", options);
        else if (t_root.options != options)
            applyOptions(t_root.collator, options);
        t_root.options = options;
        collator = t_root.collator;
    }
    if (!collator)
        return codeOrder(text1, length1, text2, length2);
    switch (ucol_strcoll(collator, reinterpret_cast<const UChar*>(text1), length1,
        reinterpret_cast<const UChar*>(text2), length2)) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}

int32_t PlatformLocale::toUpper(
    const PlatformLocale* locale, char16_t* buffer, int32_t capacity, const char16_t* text, int32_t length)
{
    return mapCase(u_strToUpper, locale, buffer, capacity, text, length);
}

int32_t PlatformLocale::toLower(
    const PlatformLocale* locale, char16_t* buffer, int32_t capacity, const char16_t* text, int32_t length)
{
    return mapCase(u_strToLower, locale, buffer, capacity, text, length);
}

} // namespace globalization
