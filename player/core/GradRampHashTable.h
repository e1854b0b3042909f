// player/core/GradRampHashTable.h
//
// GradRampHashTable: the player's cache of gradient colour ramps, shared
// between every gradient fill whose ramp inputs agree. A ramp is 257
// premultiplied 0xAARRGGBB entries, entry i the colour at ratio i (entry 256
// repeats the last). Entries are counted: acquire counts one more user and
// builds the ramp on a miss, release counts one less and removes the entry
// at zero. Not locked: fills are prepared on the player's thread.
//
// The ramp is built by the software rasteriser, which sits above the
// player and registers its builder at start-up; without one, ramps are
// transparent.
#pragma once

#include "player/core/HashTable.h"

#include <cstdint>

// What a ramp is made from: the stops (at most 16, ratios 0..255 not
// decreasing, straight-alpha colours with the fill's colour transform
// applied) and the interpolation (1 linear light, other values sRGB).
struct GradientRampKey {
    static constexpr int kMaxStops = 16;
    uint8_t count = 0;
    uint8_t ratios[kMaxStops] = {};
    uint32_t colours[kMaxStops] = {};
    uint8_t interpolation = 0;

    bool operator==(const GradientRampKey& other) const;
};

using GradientRampBuilder = void (*)(const GradientRampKey& key, uint32_t* ramp);

class GradRampHashTable final : public HashTable {
public:
    static constexpr int32_t kRampEntries = 257;

    GradRampHashTable();
    ~GradRampHashTable() override;

    // The shared ramp of key; never null.
    const uint32_t* acquire(const GradientRampKey& key);
    // One user less; a ramp this table did not hand out is ignored.
    void release(const uint32_t* ramp);
    // Users of a ramp (0 when unknown), for tests and diagnostics.
    uint32_t users(const uint32_t* ramp) const;

    static void setBuilder(GradientRampBuilder builder);

protected:
    uint64_t hash(const void* key) const override;
    bool equals(const void* a, const void* b) const override;
    void onRemove(void* key, void* value) override;

private:
    struct Entry;
    Entry* entryOf(const uint32_t* ramp) const;
};
