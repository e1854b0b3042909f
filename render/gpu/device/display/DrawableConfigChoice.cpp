// render/gpu/device/display/DrawableConfigChoice.cpp
#include "render/gpu/device/display/DrawableConfigChoice.h"

#include <algorithm>
#include <array>

namespace {

// Picks one record from a table of drawable configurations. Each record first passes hard filters
// and the sample rule of the requested type; survivors are compared one by one with the best so
// far, first by retained backing, then for types from 1 up by sample counts, and last by bit
// scores. The functions keep no state between calls. This constant fills the starting scores, so
// that the first survivor beats the empty best.
constexpr int32_t kUnscored = 9999;

// Deficits and excesses in the order they are compared; smaller wins.
using Scores = std::array<int32_t, 8>;

int32_t deficit(int32_t wanted, int32_t bits)
{
    return std::max(0, wanted - bits);
}

int32_t excess(int32_t wanted, int32_t bits)
{
    return std::max(0, bits - wanted);
}

// Compared lexicographically, so a colour shortage outweighs everything after it. Channels are
// clamped before they are added, so a surplus in one can't hide a shortage in another: 5-6-5
// against a wanted 8-8-8 scores 3 + 2 + 3 = 8.
Scores scoresOf(const DrawableConfig& c, const ConfigurationWants& w)
{
    return {
        deficit(w.red, c.red) + deficit(w.green, c.green) + deficit(w.blue, c.blue),
        excess(w.red, c.red) + excess(w.green, c.green) + excess(w.blue, c.blue),
        deficit(w.alpha, c.alpha),
        excess(w.alpha, c.alpha),
        deficit(w.stencil, c.stencilBits),
        excess(w.stencil, c.stencilBits),
        deficit(w.depth, c.depthBits),
        excess(w.depth, c.depthBits),
    };
}

bool passesFilters(const DrawableConfig& c, const ConfigurationWants& w)
{
    if (w.colourMatching && (c.red != w.red || c.green != w.green || c.blue != w.blue))
        return false;
    if (w.alphaMatching && c.alpha != w.alpha)
        return false;
    // Stencil and depth must agree only in being present or absent; the amount is left to the
    // scores. With 24 depth bits wanted, a 16-bit record passes with a deficit of 8, while with 0
    // wanted it is rejected.
    if ((w.stencil != 0) != (c.stencilBits != 0))
        return false;
    if ((w.depth != 0) != (c.depthBits != 0))
        return false;
    if (!w.coverageSamplesSupported && c.coverageSamples != 0)
        return false;
    if (!w.retainedBackingAllowed && c.retainedBacking)
        return false;
    return true;
}

bool passesSampleRule(const DrawableConfig& c, int32_t type)
{
    const int32_t s = c.samples;
    const int32_t cov = c.coverageSamples;
    switch (type) {
    case 0:
        return s == 0 && cov == 0;
    case 1:
        // Few samples can be made up for by coverage samples: 1 sample with 4 coverage samples
        // passes here, while 2 with 8 fails and belongs to type 2.
        return (s >= 2 && s <= 4 && cov <= 5) || (s <= 1 && cov >= 2 && cov <= 5);
    case 2:
        return (s >= 4 && s <= 16 && cov <= 16) || (s <= 3 && cov >= 6 && cov <= 16);
    default:
        return true;
    }
}

struct Best {
    Scores scores;
    int32_t samples = 0;
    int32_t coverageSamples = 0;
    bool retained = false;
    int32_t index = -1;
};

enum class Verdict { kTake, kSkip, kCompareScores };

// The sample comparison of records of equal retained-ness (types >= 1).
Verdict compareSamples(const DrawableConfig& c, const Best& best, int32_t type)
{
    if (c.samples != best.samples) {
        // Up to 3 samples, more samples win outright. Past these two tests, differing counts are
        // both at least 4, and coverage decides first.
        if (best.samples <= 3 && best.samples < c.samples)
            return Verdict::kTake;
        if (c.samples <= 3 && c.samples < best.samples)
            return Verdict::kSkip;
    }
    if (c.coverageSamples != best.coverageSamples)
        return c.coverageSamples > best.coverageSamples ? Verdict::kTake : Verdict::kSkip;
    if (c.samples != best.samples) {
        bool wins;
        // At equal coverage, 4 samples beat 8 when coverage is 16, but 8 beat 4 when it is 0.
        if (type == 1 || c.coverageSamples >= c.samples)
            wins = c.samples <= best.samples;
        else
            wins = c.samples > best.samples;
        return wins ? Verdict::kTake : Verdict::kSkip;
    }
    return Verdict::kCompareScores;
}

} // namespace

void setWantedDepthStencil(ConfigurationWants& wants, bool depthAndStencil, bool gpuMode, bool fallback)
{
    if (depthAndStencil) {
        wants.depth = 24;
        wants.stencil = 8;
    } else if (gpuMode && !fallback) {
        wants.depth = 8;
        wants.stencil = 8;
    } else {
        wants.depth = 0;
        wants.stencil = 0;
    }
}

int32_t pickConfiguration(
    const DrawableConfig* table, int32_t count, int32_t type, const ConfigurationWants& wants)
{
    Best best;
    best.scores.fill(kUnscored);
    for (int32_t i = 0; table && i < count; ++i) {
        const DrawableConfig& c = table[i];
        if (!passesFilters(c, wants) || !passesSampleRule(c, type))
            continue;
        const Scores scores = scoresOf(c, wants);
        Verdict verdict = Verdict::kCompareScores;
        // Retained backing goes before samples and scores, so a retained record replaces a better
        // scored one without it.
        if (best.retained && !c.retainedBacking)
            verdict = Verdict::kSkip;
        else if (c.retainedBacking && !best.retained)
            verdict = Verdict::kTake;
        else if (type >= 1)
            verdict = compareSamples(c, best, type);
        if (verdict == Verdict::kCompareScores)
            verdict = scores < best.scores ? Verdict::kTake : Verdict::kSkip;
        if (verdict != Verdict::kTake)
            continue;
        best.scores = scores;
        best.samples = c.samples;
        best.coverageSamples = c.coverageSamples;
        best.retained = c.retainedBacking;
        best.index = i;
    }
    return best.index;
}

int32_t antiAliasLevelFor(int32_t quality, int32_t aaKindCount)
{
    const int32_t level = quality < 2 ? 0 : quality == 2 ? 1 : 2;
    // A quality of 3 asks for level 2, but gets 1 where the platform has one kind; a negative
    // count gives 0.
    return std::max(0, std::min(level, aaKindCount));
}
