// player/core/GradRampHashTable.cpp
#include "player/core/GradRampHashTable.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<GradientRampBuilder> g_builder { nullptr };

} // namespace

// The key lives inside its entry, so the table's key pointer and value
// pointer name one allocation.
struct GradRampHashTable::Entry {
    GradientRampKey key;
    uint32_t users = 0;
    uint32_t ramp[kRampEntries] = {};
};

bool GradientRampKey::operator==(const GradientRampKey& other) const
{
    if (count != other.count || interpolation != other.interpolation)
        return false;
    const int n = count > kMaxStops ? kMaxStops : count;
    return std::memcmp(ratios, other.ratios, size_t(n)) == 0
        && std::memcmp(colours, other.colours, size_t(n) * sizeof(uint32_t)) == 0;
}

GradRampHashTable::GradRampHashTable()
    : HashTable(127)
{
}

GradRampHashTable::~GradRampHashTable()
{
    removeAll();
}

void GradRampHashTable::setBuilder(GradientRampBuilder builder)
{
    g_builder.store(builder);
}

uint64_t GradRampHashTable::hash(const void* key) const
{
    // FNV-1a over the bytes the key compares.
    const auto* k = static_cast<const GradientRampKey*>(key);
    const int n = k->count > GradientRampKey::kMaxStops ? GradientRampKey::kMaxStops : k->count;
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](const void* data, size_t length) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < length; ++i)
            h = (h ^ bytes[i]) * 0x100000001b3ull;
    };
    mix(&k->count, 1);
    mix(&k->interpolation, 1);
    mix(k->ratios, size_t(n));
    mix(k->colours, size_t(n) * sizeof(uint32_t));
    return h;
}

bool GradRampHashTable::equals(const void* a, const void* b) const
{
    return *static_cast<const GradientRampKey*>(a) == *static_cast<const GradientRampKey*>(b);
}

void GradRampHashTable::onRemove(void*, void* value)
{
    delete static_cast<Entry*>(value);
}

const uint32_t* GradRampHashTable::acquire(const GradientRampKey& key)
{
    void* found = nullptr;
    if (lookup(&key, &found)) {
        Entry* entry = static_cast<Entry*>(found);
        ++entry->users;
        return entry->ramp;
    }
    auto* entry = new Entry();
    entry->key = key;
    entry->users = 1;
    if (GradientRampBuilder builder = g_builder.load())
        builder(key, entry->ramp);
    // Should the table find no room (memory is short), the ramp still
    // serves its fill; release then ignores it, so it is never freed while
    // in use.
    insert(&entry->key, entry);
    return entry->ramp;
}

GradRampHashTable::Entry* GradRampHashTable::entryOf(const uint32_t* ramp) const
{
    struct Search {
        const uint32_t* ramp;
        Entry* found;
    } search { ramp, nullptr };
    forEachUntil(
        [](void*, void* value, void* data) {
            auto* s = static_cast<Search*>(data);
            auto* entry = static_cast<Entry*>(value);
            if (entry->ramp != s->ramp)
                return true;
            s->found = entry;
            return false;
        },
        &search);
    return search.found;
}

void GradRampHashTable::release(const uint32_t* ramp)
{
    Entry* entry = ramp ? entryOf(ramp) : nullptr;
    if (!entry)
        return;
    if (--entry->users == 0)
        remove(&entry->key);
}

uint32_t GradRampHashTable::users(const uint32_t* ramp) const
{
    const Entry* entry = ramp ? entryOf(ramp) : nullptr;
    return entry ? entry->users : 0;
}
