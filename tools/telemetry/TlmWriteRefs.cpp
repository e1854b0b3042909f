// tools/telemetry/TlmWriteRefs.cpp
#include "tools/telemetry/TlmWriteRefs.h"

#include <cstring>

namespace {

// Eight bytes a step: metric names are a few words long.
uint32_t textHash(std::string_view text)
{
    constexpr uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;
    uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
    const char* p = text.data();
    size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    h = (h ^ tail) * kMultiplier;
    return uint32_t(h ^ (h >> 29));
}

} // namespace

TlmWriteRefs::StringSlot* TlmWriteRefs::findSlot(std::string_view text, uint32_t hash)
{
    const size_t mask = m_stringSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        StringSlot& slot = m_stringSlots[i];
        if (slot.index < 0 || (slot.hash == hash && slot.text == text))
            return &slot;
    }
}

void TlmWriteRefs::growStrings()
{
    std::vector<StringSlot> old(m_stringSlots.size() * 2);
    old.swap(m_stringSlots);
    for (StringSlot& slot : old)
        if (slot.index >= 0)
            *findSlot(slot.text, slot.hash) = std::move(slot);
}

void TlmWriteRefs::addString(const char* text, size_t length)
{
    const std::string_view view(text, length);
    const uint32_t hash = textHash(view);
    StringSlot* slot = findSlot(view, hash);
    if (slot->index < 0) {
        // At most half full, so a probe always ends.
        if ((m_stringEntries + 1) * 2 > m_stringSlots.size()) {
            growStrings();
            slot = findSlot(view, hash);
        }
        slot->hash = hash;
        slot->text.assign(text, length);
        ++m_stringEntries;
    }
    slot->index = m_stringCount++;
}

void TlmWriteRefs::addTraits(const TlmClass* cls)
{
    m_traits.emplace(cls, m_traitsCount++);
}

void TlmWriteRefs::addObject(TlmValue* value)
{
    m_objects.emplace(value, m_objectCount++);
}

int32_t TlmWriteRefs::findString(const char* text, size_t length)
{
    const std::string_view view(text, length);
    return findSlot(view, textHash(view))->index;
}

namespace {

size_t addressSlot(const char* text, size_t mask)
{
    return size_t((uintptr_t(text) * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}

} // namespace

int32_t TlmWriteRefs::findStableString(const char* text)
{
    const size_t mask = m_stableSlots.size() - 1;
    for (size_t i = addressSlot(text, mask);; i = (i + 1) & mask) {
        const StableSlot& slot = m_stableSlots[i];
        if (slot.text == text)
            return slot.index;
        if (!slot.text)
            return -1;
    }
}

void TlmWriteRefs::noteStableString(const char* text, int32_t index)
{
    if ((m_stableEntries + 1) * 2 > m_stableSlots.size()) {
        std::vector<StableSlot> old(m_stableSlots.size() * 2);
        old.swap(m_stableSlots);
        m_stableEntries = 0;
        for (const StableSlot& slot : old)
            if (slot.text)
                noteStableString(slot.text, slot.index);
    }
    const size_t mask = m_stableSlots.size() - 1;
    size_t i = addressSlot(text, mask);
    while (m_stableSlots[i].text && m_stableSlots[i].text != text)
        i = (i + 1) & mask;
    if (!m_stableSlots[i].text)
        ++m_stableEntries;
    m_stableSlots[i] = StableSlot { text, index };
}

int32_t TlmWriteRefs::findTraits(const TlmClass* cls)
{
    if (cls == m_lastTraits)
        return m_lastTraitsIndex;
    auto it = m_traits.find(cls);
    if (it == m_traits.end())
        return -1;
    m_lastTraits = cls;
    m_lastTraitsIndex = it->second;
    return it->second;
}

int32_t TlmWriteRefs::findObject(TlmValue* value)
{
    auto it = m_objects.find(value);
    return it == m_objects.end() ? -1 : it->second;
}

void TlmWriteRefs::clearStrings()
{
    m_stableSlots.assign(64, StableSlot {});
    m_stableEntries = 0;
    m_stringSlots.assign(256, StringSlot {});
    m_stringEntries = 0;
    m_stringCount = 0;
}

void TlmWriteRefs::clearTraits()
{
    m_traits.clear();
    m_traitsCount = 0;
    m_lastTraits = nullptr;
    m_lastTraitsIndex = -1;
}

void TlmWriteRefs::clearObjects()
{
    // Cleared after every top-level value: a table that holds nothing (only
    // transient records counted) is not walked.
    if (!m_objects.empty())
        m_objects.clear();
    m_objectCount = 0;
}

void TlmWriteRefs::clearAll()
{
    clearStrings();
    clearObjects();
    clearTraits();
}

uint32_t TlmWriteRefs::buckets(size_t entries)
{
    uint32_t n = 128;
    while (entries > n)
        n *= 2;
    return n;
}

uint32_t TlmWriteRefs::sizeEstimate() const
{
    return 8 * (buckets(m_stringEntries) + buckets(m_traits.size()) + buckets(m_objects.size())) + 168;
}
