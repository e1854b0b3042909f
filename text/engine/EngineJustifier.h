// text/engine/EngineJustifier.h
//
// The font engine's form of a justifier: the break policy a text block's
// lines are composed with, made from the justifier's settings. Spacing
// factors go to the engine with eleven fraction bits; the engine's locale
// for a language tag falls back to "en" for an empty tag.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstdint>

namespace fontengine {
struct BreakPolicy;
struct LocaleRecord;
} // namespace fontengine

// A spacing factor as the engine takes it: (int)(factor * 2048 + 0.5),
// saturated to the 32-bit range (NaN: 0).
int32_t engineSpacing(double factor);

// The engine locale of a UTF-8 language tag; "en" for an empty one.
const fontengine::LocaleRecord* engineLocale(const char* tag, int32_t length);

struct SpaceJustifierSettings {
    double minimumSpacing = 0.5;
    double optimumSpacing = 1.0;
    double maximumSpacing = 1.5;
    bool letterSpacing = false;
    int32_t lineJustification = 0;
};

struct EastAsianJustifierSettings {
    int32_t justificationStyle = 0;
    bool composeTrailingIdeographicSpaces = false;
    int32_t lineJustification = 1;
};

// The policies, allocated through allocator and freed with policyDestroy;
// null with the engine's code in status when it cannot make one.
fontengine::BreakPolicy* makeSpaceJustifier(fontengine::FontAllocator* allocator,
    fontengine::FontStatus* status, const fontengine::LocaleRecord* locale,
    const SpaceJustifierSettings& settings);
fontengine::BreakPolicy* makeEastAsianJustifier(fontengine::FontAllocator* allocator,
    fontengine::FontStatus* status, const fontengine::LocaleRecord* locale,
    const EastAsianJustifierSettings& settings);
