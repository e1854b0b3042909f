// player/core/legacy/CorePlayerStringTable.cpp: the player's table of
// interned legacy strings (names) and their case-folded twins.
//
// Open addressing over a power-of-two array of slots: 0 empty, 1 deleted,
// else the string with the low three bits of its first unit in the pointer's
// low bits (a quick pre-check before comparing). The table is rebuilt before
// live and deleted slots pass four fifths of it. The table is weak: the slots
// are no root, and before each sweep the strings that marking did not reach
// leave it (their slots become deleted), so a name lives as long as
// something else holds it.
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCCallback.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using VHgc::GC;

namespace {

constexpr uintptr_t kEmptySlot = 0;
constexpr uintptr_t kDeletedSlot = 1;

uint32_t hashUnits(const char16_t* units, int32_t count)
{
    int32_t h = 0;
    for (int32_t i = 0; i < count; ++i)
        h = int32_t(uint32_t(units[i]) ^ (uint32_t(h) << 4) ^ uint32_t(h >> 28));
    return uint32_t(h) & 0x7FFFFFFFu;
}

StringRep16* slotString(uintptr_t slot)
{
    return reinterpret_cast<StringRep16*>(slot & ~uintptr_t(7));
}

// N of "instanceN" with N in decimal, without leading zeros and of at most
// ten digits (the made-up names' counter never writes more); else 0.
int64_t instanceNameNumber(const char16_t* u, int32_t n)
{
    static constexpr char16_t kPrefix[] = u"instance";
    if (n < 9 || n > 18 || u[8] == u'0')
        return 0;
    for (int32_t i = 0; i < 8; ++i)
        if (u[i] != kPrefix[i])
            return 0;
    int64_t value = 0;
    for (int32_t i = 8; i < n; ++i) {
        if (u[i] < u'0' || u[i] > u'9')
            return 0;
        value = value * 10 + (u[i] - u'0');
    }
    return value;
}

// "0" or a decimal integer without a leading zero that fits 31 bits.
bool strictIndex(const char16_t* u, int32_t n, int32_t* out)
{
    if (n == 0 || n > 10 || (u[0] == u'0' && n > 1))
        return false;
    int64_t value = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (u[i] < u'0' || u[i] > u'9')
            return false;
        value = value * 10 + (u[i] - u'0');
    }
    if (value > 0x7FFFFFFF)
        return false;
    *out = int32_t(value);
    return true;
}

} // namespace

// Drops the strings that marking did not reach before the sweep frees them.
class CorePlayer::StringTableSweeper : public VHgc::GCCallback {
public:
    StringTableSweeper(GC* gc, CorePlayer* player)
        : GCCallback(gc)
        , m_player(player)
    {
    }
    void presweep() override { m_player->dropUnmarkedStrings(); }

private:
    CorePlayer* m_player;
};

void CorePlayer::dropUnmarkedStrings()
{
    for (uint32_t i = 0; i < m_stringSlotCount; ++i) {
        const uintptr_t entry = m_stringSlots[i];
        if (entry == kEmptySlot || entry == kDeletedSlot || GC::isMarked(slotString(entry)))
            continue;
        m_stringSlots[i] = kDeletedSlot;
        --m_stringCount;
        ++m_deletedStrings;
    }
}

uint32_t CorePlayer::findStringSlot(const char16_t* units, int32_t count, uint32_t hash) const
{
    const uint32_t mask = m_stringSlotCount - 1;
    const uintptr_t low = count ? uintptr_t(units[0] & 7) : 0;
    uint32_t slot = hash & mask;
    uint32_t firstDeleted = UINT32_MAX;
    for (uint32_t step = 7;; ++step) {
        const uintptr_t entry = m_stringSlots[slot];
        if (entry == kEmptySlot)
            return firstDeleted != UINT32_MAX ? firstDeleted : slot;
        if (entry == kDeletedSlot) {
            if (firstDeleted == UINT32_MAX)
                firstDeleted = slot;
        } else if ((entry & 7) == low && slotString(entry)->equalsUnits(units, count)) {
            return slot;
        }
        slot = (slot + step) & mask;
    }
}

uint32_t CorePlayer::findFreeStringSlot(uint32_t hash) const
{
    // The path findStringSlot walks: with no match on it, the slot it would
    // give is the first that is empty or deleted.
    const uint32_t mask = m_stringSlotCount - 1;
    uint32_t slot = hash & mask;
    for (uint32_t step = 7;; ++step) {
        const uintptr_t entry = m_stringSlots[slot];
        if (entry == kEmptySlot || entry == kDeletedSlot)
            return slot;
        slot = (slot + step) & mask;
    }
}

void CorePlayer::makeRoomForString()
{
    if ((uint64_t(m_stringCount) + m_deletedStrings) * 5 + 5 > uint64_t(m_stringSlotCount) * 4)
        rehashStrings(
            uint64_t(m_stringCount) * 2 > m_stringSlotCount ? m_stringSlotCount * 2 : m_stringSlotCount);
}

void CorePlayer::rehashStrings(uint32_t size)
{
    if (size > 536870911u)
        VHgc::abortTooLargeAllocation();
    auto* slots = static_cast<uintptr_t*>(std::calloc(size, sizeof(uintptr_t)));
    if (!slots)
        VHgc::abortTooLargeAllocation();
    uintptr_t* old = m_stringSlots;
    const uint32_t oldCount = m_stringSlotCount;
    m_stringSlots = slots;
    m_stringSlotCount = size;
    m_deletedStrings = 0;
    for (uint32_t i = 0; i < oldCount; ++i) {
        const uintptr_t entry = old[i];
        if (entry == kEmptySlot || entry == kDeletedSlot)
            continue;
        StringRep16* string = slotString(entry);
        m_stringSlots[findStringSlot(
            string->getChars(), string->length(), hashUnits(string->getChars(), string->length()))]
            = entry;
    }
    std::free(old);
    if (!m_stringTableSweeper)
        m_stringTableSweeper = std::make_unique<StringTableSweeper>(m_gc, this);
}

ScriptAtom CorePlayer::insertString(StringRep16* string, uint32_t slot)
{
    if (m_stringSlots[slot] == kDeletedSlot)
        --m_deletedStrings;
    const char16_t* units = string->getChars();
    m_stringSlots[slot]
        = reinterpret_cast<uintptr_t>(string) | (string->length() ? uintptr_t(units[0] & 7) : 0);
    ++m_stringCount;
    int32_t index;
    if (strictIndex(units, string->length(), &index)) {
        string->m_hasIndex = true;
        string->m_index = index;
    }
    string->m_interned = true;
    m_greatestInstanceName = std::max(m_greatestInstanceName, instanceNameNumber(units, string->length()));
    string->m_lowerForm = caseFoldedTwin(string);
    return ScriptAtom::name(string);
}

StringRep16* CorePlayer::caseFoldedTwin(StringRep16* string)
{
    const char16_t* units = string->getChars();
    const int32_t n = string->length();
    bool folded = true;
    for (int32_t i = 0; i < n && folded; ++i)
        folded = units[i] < 128 && !(units[i] >= u'A' && units[i] <= u'Z');
    if (folded)
        return string;
    // Letters below 128 fold through ASCII; other units stay as they are.
    std::vector<char16_t> lower(units, units + n);
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
    if (std::memcmp(lower.data(), units, size_t(n) * sizeof(char16_t)) == 0)
        return string;
    return internString16(lower.data(), n).stringValue();
}

ScriptAtom CorePlayer::internString16(const char16_t* units, int32_t count)
{
    if (count <= 0)
        return emptyName();
    makeRoomForString();
    const uint32_t hash = hashUnits(units, count);
    const uint32_t slot = findStringSlot(units, count, hash);
    const uintptr_t entry = m_stringSlots[slot];
    if (entry != kEmptySlot && entry != kDeletedSlot)
        return ScriptAtom::name(slotString(entry));
    StringRep16* string = StringRep16::fromChars(m_gc, units, count, currentQMVVersion() < 6);
    return insertString(string, slot);
}

ScriptAtom CorePlayer::internInstanceName(int32_t number)
{
    // ASCII reads the same in every movie version's encoding, so the units
    // are made here: no text to decode into a string that is let go at once.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    char16_t units[8 + sizeof digits] = { u'i', u'n', u's', u't', u'a', u'n', u'c', u'e' };
    int32_t count = 8;
    for (const char* d = digits; d < end; ++d)
        units[count++] = char16_t(*d);
    if (number <= m_greatestInstanceName)
        return internString16(units, count);
    // Past every such name the table has taken: this text is not in it, and
    // a page of new instances would otherwise compare each one against the
    // names before it, which all share "instance" and most of their digits.
    makeRoomForString();
    const uint32_t slot = findFreeStringSlot(hashUnits(units, count));
    StringRep16* string = StringRep16::fromChars(m_gc, units, count, currentQMVVersion() < 6);
    return insertString(string, slot);
}

ScriptAtom CorePlayer::internStringForVersion(const char* text, int version)
{
    // Names in tags are mostly short ASCII, which UTF-8 decodes unit for
    // byte: found or added straight from the bytes, with no decoded string
    // made and let go for the lookup.
    if (text && version >= 6) {
        char16_t units[64];
        int32_t count = 0;
        while (count < 64 && text[count] && uint8_t(text[count]) < 0x80) {
            units[count] = char16_t(uint8_t(text[count]));
            ++count;
        }
        if (!text[count])
            return internString16(units, count);
    }
    StringRep16* string = StringRep16::fromCString(this, text, version);
    return internString16(string->getChars(), string->length());
}

ScriptAtom CorePlayer::internString(const char* text)
{
    return internStringForVersion(text, m_rootMovieVersion);
}

ScriptAtom CorePlayer::internStringRep(StringRep16* string)
{
    if (string->isInterned())
        return ScriptAtom::name(string);
    return internString16(string->getChars(), string->length());
}

ScriptAtom CorePlayer::internStringObject16(StringRep16* string)
{
    if (string->isInterned())
        return ScriptAtom::name(string);
    const char16_t* units = string->getChars();
    const int32_t count = string->length();
    if (count <= 0)
        return emptyName();
    makeRoomForString();
    const uint32_t slot = findStringSlot(units, count, hashUnits(units, count));
    const uintptr_t entry = m_stringSlots[slot];
    if (entry != kEmptySlot && entry != kDeletedSlot)
        return ScriptAtom::name(slotString(entry));
    // The given object itself becomes the interned string.
    return insertString(string, slot);
}
