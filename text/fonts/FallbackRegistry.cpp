// text/fonts/FallbackRegistry.cpp
#include "text/fonts/FallbackRegistry.h"

#include <cstring>

namespace fontengine {

namespace {

// Takes one zeroed block from the registry's allocator, or records code in the registry's status
// and returns null. No constructor runs, so T must be a plain type for which all zero bytes is a
// valid empty state.
template <class T> T* allocate(FallbackRegistry* registry, uint32_t code)
{
    FontAllocator* allocator = registry->allocator;
    auto* block = static_cast<T*>(allocator->alloc(allocator, sizeof(T)));
    if (!block) {
        fontSetError(&registry->status, code);
        return nullptr;
    }
    std::memset(block, 0, sizeof(T));
    return block;
}

// The record of locale in list, made at the head when missing.
FallbackLocale* localeRecord(FallbackRegistry* registry, FallbackLocale** list, const LocaleRecord* locale)
{
    for (FallbackLocale* record = *list; record; record = record->next)
        if (record->locale == locale)
            return record;
    auto* record = allocate<FallbackLocale>(registry, kFallbackLocaleNoMemory);
    if (!record)
        return nullptr;
    record->locale = locale;
    // Putting the record at the head does not change which fonts are found, since a list has one
    // record for each locale and is searched by locale.
    record->next = *list;
    *list = record;
    return record;
}

// When there is no memory for the font, fallbackAppendFont returns the chain it was given, so the
// assignment cannot lose fonts. A record just made then stays with an empty chain, which the
// iterator passes over.
void add(FallbackRegistry* registry, FallbackLocale** list, const LocaleRecord* locale,
    const PlatformFontName* name)
{
    if (FallbackLocale* record = localeRecord(registry, list, locale))
        record->fonts = fallbackAppendFont(registry, record->fonts, name);
}

void freeFonts(FontAllocator* allocator, FallbackFont* font, FallbackReleaseName releaseName)
{
    while (font) {
        // Read before the node is freed; the name is likewise released while its node still
        // exists.
        FallbackFont* next = font->next;
        if (releaseName)
            releaseName(&font->name);
        allocator->free(allocator, font);
        font = next;
    }
}

void freeLocales(FontAllocator* allocator, FallbackLocale* record, FallbackReleaseName releaseName)
{
    while (record) {
        FallbackLocale* next = record->next;
        freeFonts(allocator, record->fonts, releaseName);
        allocator->free(allocator, record);
        record = next;
    }
}

// The built-in chains, as data: each step registers its fonts, in order,
// for every list it names, under one locale ("" is the root).
constexpr const char16_t* kTimes = u"Times New Roman";
constexpr const char16_t* kUnicode = u"Arial Unicode MS";
constexpr const char16_t* kThonburi = u"Thonburi";
constexpr const char16_t* kGothicNeo = u"AppleSDGothicNeo-Regular";
constexpr const char16_t* kHeitiTC = u"Heiti TC";
constexpr const char16_t* kHeitiSC = u"Heiti SC";
constexpr const char16_t* kHeitiJ = u"Heiti J";
constexpr const char16_t* kHeitiK = u"Heiti K";
constexpr const char16_t* kHiragino = u"Hiragino Kaku Gothic ProN";

// The arrays have fixed sizes, so the counts say how many places are in use. byScript chooses
// between the script-class lists and the block-group lists, whose numbers are unrelated.
struct ChainStep {
    bool byScript;
    const char* locale;
    uint8_t lists[8];
    uint8_t listCount;
    const char16_t* fonts[4];
    uint8_t fontCount;
};

// Steps before and after the CJK chains.
constexpr ChainStep kLeadingSteps[] = {
    { true, "", { 1, 13, 20, 26, 35 }, 5, { kTimes }, 1 },
    { true, "", { 23 }, 1, { kGothicNeo, kTimes }, 2 },
    { true, "", { 2, 17, 34 }, 3, { kUnicode }, 1 },
    { true, "", { 60 }, 1, { kThonburi, kUnicode }, 2 },
    { false, "", { 0, 1, 2, 5, 6 }, 5, { kTimes }, 1 },
    { false, "", { 20 }, 1, { kThonburi, kUnicode }, 2 },
    { false, "", { 21 }, 1, { kUnicode }, 1 },
    { false, "", { 47, 46 }, 2, { kTimes }, 1 },
};

// For each CJK group in turn, every locale chain in this order.
constexpr uint8_t kCjkGroups[] = { 44, 45, 46, 47, 60, 56, 55, 61, 96, 52 };
// The lists are empty because fallbackInstallDefaults supplies the group; passed to registerSteps,
// these entries would register nothing. For group 56 a walk from "ja" yields Hiragino Kaku Gothic
// ProN and Heiti J, then at the root Times New Roman, Heiti TC, Heiti SC and Hiragino again.
constexpr ChainStep kCjkChains[] = {
    { false, "zh_HK", {}, 0, { kHeitiTC }, 1 },
    { false, "zh_TW", {}, 0, { kHeitiTC }, 1 },
    { false, "zh_MO", {}, 0, { kHeitiTC }, 1 },
    { false, "zh_CN", {}, 0, { kHeitiSC }, 1 },
    { false, "ja", {}, 0, { kHiragino, kHeitiJ }, 2 },
    { false, "ko", {}, 0, { kGothicNeo, kHeitiK }, 2 },
    { false, "", {}, 0, { kTimes, kHeitiTC, kHeitiSC, kHiragino }, 4 },
};

// These come last because fonts are appended: for group 47 the root chain becomes Times New Roman
// twice, from the leading and the CJK steps, then Heiti TC, Heiti SC, Hiragino and at the end
// Arial Unicode MS.
constexpr ChainStep kTrailingSteps[] = {
    { false, "zh_CN", { 57 }, 1, { kHeitiSC }, 1 },
    { false, "", { 57 }, 1, { kHeitiTC }, 1 },
    { false, "", { 58, 53 }, 2, { kHiragino }, 1 },
    { false, "", { 6, 48, 45, 44, 47, 46, 60 }, 7, { kUnicode }, 1 },
    { false, "", { 11 }, 1, { u"Bangla Sangam MN" }, 1 },
    { false, "", { 12 }, 1, { u"Gurmukhi MN" }, 1 },
    { false, "", { 13 }, 1, { u"Gujarati Sangam MN" }, 1 },
    { false, "", { 14 }, 1, { u"Oriya Sangam MN" }, 1 },
    { false, "", { 15 }, 1, { u"Tamil Sangam MN" }, 1 },
    { false, "", { 16 }, 1, { u"Telugu Sangam MN" }, 1 },
    { false, "", { 17 }, 1, { u"Kannada Sangam MN" }, 1 },
    { false, "", { 18 }, 1, { u"Malayalam Sangam MN" }, 1 },
    { false, "", { 10 }, 1, { u"Devanagari Sangam MN" }, 1 },
};

// Counts UTF-16 units up to the terminator and leaves it out, so "Times New Roman" gives 15.
uint32_t length16(const char16_t* s)
{
    uint32_t n = 0;
    while (s[n])
        ++n;
    return n;
}

const LocaleRecord* localeOf(const char* text)
{
    int32_t count = 0;
    // An empty name takes the first record of the locale table as the root, so this depends on the
    // root standing first there. The count is required by the call but not used.
    return *text ? localeFind(text, int32_t(std::strlen(text))) : localeTable(&count);
}

void registerStep(FallbackRegistry* registry, const ChainStep& step, uint8_t list)
{
    const LocaleRecord* locale = localeOf(step.locale);
    for (uint8_t f = 0; f < step.fontCount; ++f) {
        // The characters are string literals, which live as long as the program, so the pointer
        // stays valid after this local is gone.
        const PlatformFontName name = { step.fonts[f], length16(step.fonts[f]), 0, 0 };
        if (step.byScript)
            fallbackAddForScript(registry, list, locale, &name);
        else
            fallbackAddForBlockGroup(registry, list, locale, &name);
    }
}

void registerSteps(FallbackRegistry* registry, const ChainStep* steps, size_t count)
{
    for (size_t s = 0; s < count; ++s)
        for (uint8_t i = 0; i < steps[s].listCount; ++i)
            registerStep(registry, steps[s], steps[s].lists[i]);
}

} // namespace

// Zeroing makes every list head null, which is how an empty list is written, so the registry
// starts without fonts. Failure is reported through the caller's status, because the registry's
// own does not exist yet.
FallbackRegistry* fallbackCreate(FontAllocator* allocator, FontStatus* status, void* owner)
{
    auto* registry = allocator
        ? static_cast<FallbackRegistry*>(allocator->alloc(allocator, sizeof(FallbackRegistry)))
        : nullptr;
    if (!registry) {
        fontSetError(status, kFallbackNoMemory);
        return nullptr;
    }
    std::memset(registry, 0, sizeof(*registry));
    registry->allocator = allocator;
    registry->owner = owner;
    return registry;
}

void fallbackDestroy(FallbackRegistry* registry)
{
    fallbackDestroy(registry, nullptr);
}

// Frees each chain, then its record, and the registry last, since it holds the list heads. The
// callback, if given, is called once for every node, including those from fallbackInstallDefaults.
// The owner is left alone.
void fallbackDestroy(FallbackRegistry* registry, FallbackReleaseName releaseName)
{
    if (!registry)
        return;
    // Kept in a local because the last call frees the registry that holds it.
    FontAllocator* allocator = registry->allocator;
    freeFonts(allocator, registry->defaults, releaseName);
    for (FallbackLocale* list : registry->scripts)
        freeLocales(allocator, list, releaseName);
    for (FallbackLocale* list : registry->blockGroups)
        freeLocales(allocator, list, releaseName);
    allocator->free(allocator, registry);
}

// Returns the head of the list, which the caller must store: the new node for an empty list,
// otherwise the same head, as A, B plus C still starts at A. Without memory the list comes back
// unchanged and the registry's status has the error. Duplicates are not looked for.
FallbackFont* fallbackAppendFont(
    FallbackRegistry* registry, FallbackFont* list, const PlatformFontName* fontName)
{
    auto* node = allocate<FallbackFont>(registry, kFallbackFontNoMemory);
    if (!node)
        return list;
    node->name = *fontName;
    if (!list)
        return node;
    FallbackFont* last = list;
    while (last->next)
        last = last->next;
    last->next = node;
    return list;
}

// A class outside the lists is ignored without an error, in keeping with the iterator, which
// starts such classes at the block group.
void fallbackAddForScript(FallbackRegistry* registry, uint32_t scriptClass, const LocaleRecord* locale,
    const PlatformFontName* fontName)
{
    if (scriptClass < kScriptClassLists)
        add(registry, &registry->scripts[scriptClass], locale, fontName);
}

void fallbackAddForBlockGroup(FallbackRegistry* registry, uint32_t blockGroup, const LocaleRecord* locale,
    const PlatformFontName* fontName)
{
    if (blockGroup < kBlockGroupLists)
        add(registry, &registry->blockGroups[blockGroup], locale, fontName);
}

// Order matters, as each step adds to the end of the chains built so far. Calling it twice would
// append every font again. It fills the script and block-group lists only and leaves
// registry->defaults as it was.
void fallbackInstallDefaults(FallbackRegistry* registry)
{
    registerSteps(registry, kLeadingSteps, sizeof(kLeadingSteps) / sizeof(kLeadingSteps[0]));
    for (uint8_t group : kCjkGroups)
        for (const ChainStep& chain : kCjkChains)
            registerStep(registry, chain, group);
    registerSteps(registry, kTrailingSteps, sizeof(kTrailingSteps) / sizeof(kTrailingSteps[0]));
}

} // namespace fontengine
