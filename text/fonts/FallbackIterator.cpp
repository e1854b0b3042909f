// text/fonts/FallbackIterator.cpp
#include "text/fonts/FallbackIterator.h"

#include <algorithm>
#include <iterator>

namespace fontengine {

namespace {

// Only the start is stored, so the table must stay sorted by it. The group is a list index and may
// repeat: 0x0600 and 0x0750 both give 6.
struct BlockStart {
    uint32_t start;
    uint8_t group;
};

// Each range runs to the next start; the last to U+10FFFF.
constexpr BlockStart kBlockGroups[] = { { 0x0000, 0 }, { 0x0370, 1 }, { 0x0400, 2 }, { 0x0530, 3 },
    { 0x0590, 5 }, { 0x0600, 6 }, { 0x0700, 7 }, { 0x0750, 6 }, { 0x0780, 8 }, { 0x07C0, 9 }, { 0x0900, 10 },
    { 0x0980, 11 }, { 0x0A00, 12 }, { 0x0A80, 13 }, { 0x0B00, 14 }, { 0x0B80, 15 }, { 0x0C00, 16 },
    { 0x0C80, 17 }, { 0x0D00, 18 }, { 0x0D80, 19 }, { 0x0E00, 20 }, { 0x0E80, 21 }, { 0x0F00, 22 },
    { 0x1000, 23 }, { 0x10A0, 4 }, { 0x1100, 24 }, { 0x1200, 25 }, { 0x13A0, 26 }, { 0x1400, 27 },
    { 0x1680, 28 }, { 0x16A0, 29 }, { 0x1700, 30 }, { 0x1720, 31 }, { 0x1740, 32 }, { 0x1760, 33 },
    { 0x1780, 34 }, { 0x1800, 35 }, { 0x1900, 36 }, { 0x1950, 37 }, { 0x1980, 38 }, { 0x19E0, 34 },
    { 0x1A00, 39 }, { 0x1B00, 40 }, { 0x1B80, 41 }, { 0x1C00, 42 }, { 0x1C50, 43 }, { 0x1D00, 0 },
    { 0x1F00, 1 }, { 0x2000, 44 }, { 0x2070, 45 }, { 0x20D0, 46 }, { 0x2100, 45 }, { 0x2190, 46 },
    { 0x2200, 47 }, { 0x2300, 46 }, { 0x2440, 48 }, { 0x2460, 60 }, { 0x2500, 46 }, { 0x27C0, 47 },
    { 0x27F0, 46 }, { 0x2800, 49 }, { 0x2900, 46 }, { 0x2980, 47 }, { 0x2B00, 46 }, { 0x2C00, 50 },
    { 0x2C60, 0 }, { 0x2C80, 1 }, { 0x2D00, 4 }, { 0x2D30, 51 }, { 0x2D80, 25 }, { 0x2DE0, 2 },
    { 0x2E00, 44 }, { 0x2E80, 52 }, { 0x2F00, 53 }, { 0x2FF0, 54 }, { 0x3000, 55 }, { 0x3040, 56 },
    { 0x3100, 57 }, { 0x3130, 24 }, { 0x3190, 58 }, { 0x31A0, 57 }, { 0x31C0, 59 }, { 0x31F0, 56 },
    { 0x3200, 24 }, { 0x3220, 60 }, { 0x3260, 24 }, { 0x3280, 60 }, { 0x3400, 61 }, { 0x4DC0, 62 },
    { 0x4E00, 61 }, { 0xA000, 63 }, { 0xA500, 64 }, { 0xA640, 2 }, { 0xA700, 65 }, { 0xA720, 0 },
    { 0xA800, 66 }, { 0xA840, 67 }, { 0xA880, 68 }, { 0xA900, 69 }, { 0xA930, 70 }, { 0xAA00, 71 },
    { 0xAC00, 24 }, { 0xF900, 61 }, { 0xFB00, 0 }, { 0xFB10, 3 }, { 0xFB1D, 5 }, { 0xFB50, 6 },
    { 0xFE10, 72 }, { 0xFE20, 0 }, { 0xFE30, 55 }, { 0xFE70, 6 }, { 0xFF00, 55 }, { 0xFFA0, 24 },
    { 0xFFE0, 55 }, { 0xFFF0, 73 }, { 0x10000, 74 }, { 0x10100, 75 }, { 0x10190, 45 }, { 0x101D0, 76 },
    { 0x10280, 77 }, { 0x102A0, 78 }, { 0x10300, 79 }, { 0x10330, 80 }, { 0x10380, 81 }, { 0x103A0, 82 },
    { 0x10400, 83 }, { 0x10450, 84 }, { 0x10480, 85 }, { 0x10800, 86 }, { 0x10900, 87 }, { 0x10920, 88 },
    { 0x10A00, 89 }, { 0x12000, 90 }, { 0x1D000, 91 }, { 0x1D300, 92 }, { 0x1D360, 93 }, { 0x1D400, 47 },
    { 0x1F000, 94 }, { 0x1F030, 95 }, { 0x20000, 96 } };

// Matches by address, not by locale name, so the walk must use the same record objects that the
// fonts were registered under.
const FallbackLocale* recordFor(const FallbackLocale* list, const LocaleRecord* locale)
{
    for (; list; list = list->next)
        if (list->locale == locale)
            return list;
    return nullptr;
}

// Gives the address of the list's head, so that an empty list (a null head) differs from the end
// of the walk (a null address).
FallbackLocale* const* listOf(const FallbackIterator* it)
{
    if (it->listIndex < kScriptClassLists)
        return &it->registry->scripts[it->listIndex];
    if (it->listIndex == kScriptClassLists && it->blockGroup < kBlockGroupLists)
        return &it->registry->blockGroups[it->blockGroup];
    return nullptr;
}

// Moves to the next font to yield, or leaves font null at the end.
void settle(FallbackIterator* it)
{
    while (!it->font) {
        if (!it->defaultsDone) {
            // Set before the defaults are looked at, so an empty default list is not tried again.
            it->defaultsDone = true;
            it->font = it->registry->defaults;
            continue;
        }
        FallbackLocale* const* list = listOf(it);
        if (!list)
            return;
        if (it->locale) {
            if (const FallbackLocale* record = recordFor(*list, it->locale))
                it->font = record->fonts;
            // The step to the parent is taken before the found font is yielded, so the next call
            // resumes one level up. A record without fonts leaves font null and the loop goes on.
            it->locale = localeParent(it->locale);
            continue;
        }
        // This list is done: the block group's list starts from the run's
        // locale again.
        if (it->listIndex >= kScriptClassLists && it->listIndex != kScriptClassLists)
            return;
        // Goes from the script list to the block-group list, then to one past it, where listOf
        // returns null and the loop ends.
        it->listIndex = it->listIndex < kScriptClassLists ? kScriptClassLists : kScriptClassLists + 1;
        it->locale = it->startLocale;
    }
}

} // namespace

// Finds the first start above the character and steps back one: 0x3042 stops at 0x3100, and the
// entry before it, 0x3040, gives group 56.
uint32_t fallbackBlockGroup(uint32_t character)
{
    const auto* end = std::end(kBlockGroups);
    const auto* next = std::upper_bound(std::begin(kBlockGroups), end, character,
        [](uint32_t c, const BlockStart& b) { return c < b.start; });
    return next == std::begin(kBlockGroups) ? 0 : (next - 1)->group;
}

FallbackIterator* fallbackIteratorCreate(FallbackRegistry* registry, uint32_t scriptClass, uint32_t character,
    const LocaleRecord* locale, void* clientData, uint32_t* error)
{
    if (!registry)
        return nullptr;
    FontAllocator* allocator = registry->allocator;
    auto* it = static_cast<FallbackIterator*>(allocator->alloc(allocator, sizeof(FallbackIterator)));
    if (!it) {
        // Keeps an error that is already there, so the caller sees the first failure.
        if (error && *error == 0)
            *error = fontErrorCode(FontErrorNoMemory, FontModuleShaping, __LINE__);
        return nullptr;
    }
    *it = FallbackIterator {};
    it->allocator = allocator;
    it->error = error;
    it->registry = registry;
    // Script classes beyond the lists go straight to the block group.
    it->listIndex = scriptClass < kScriptClassLists ? scriptClass : kScriptClassLists;
    it->blockGroup = fallbackBlockGroup(character);
    // settle takes a null locale as the end of a list, so without a substitute here both lists
    // would be skipped.
    it->startLocale = locale ? locale : localeLookup(nullptr, 0, nullptr, 0);
    it->locale = it->startLocale;
    it->clientData = clientData;
    // Finds the first font now, because fallbackIteratorHasNext only looks at the font field and
    // does not search.
    settle(it);
    return it;
}

// True means that a name is waiting, not that the owner can open it.
bool fallbackIteratorHasNext(FallbackIterator* it)
{
    return it && it->font;
}

// Since null can also mean a font that failed to open, a caller that wants every font has to loop
// on fallbackIteratorHasNext. The name handed to the owner lies in the registry's own node, so the
// registry must outlive the iterator.
FontInstance* fallbackIteratorNext(FallbackIterator* it)
{
    if (!fallbackIteratorHasNext(it))
        return nullptr;
    const FallbackFont* font = it->font;
    // Moves on before opening, so a failed open cannot hold the walk on the same font.
    it->font = font->next;
    settle(it);
    auto* owner = static_cast<FallbackOwner*>(it->registry->owner);
    if (!owner || !owner->open)
        return nullptr;
    // Gives the owner a valid place to write an error when the caller passed none.
    uint32_t ignored = 0;
    return owner->open(owner, it->allocator, it->error ? it->error : &ignored, &font->name, it->clientData);
}

void fallbackIteratorDestroy(FallbackIterator* it)
{
    if (it)
        it->allocator->free(it->allocator, it);
}

} // namespace fontengine
