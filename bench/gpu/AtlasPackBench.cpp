// bench/gpu/AtlasPackBench.cpp: the atlas page packer beside stb_rect_pack.
// Each round packs the same 20,000 glyph rectangles (the glyph boxes of one
// font at nine pixel sizes) into 512 x 512 pages, in two ways: one by one
// as the atlas takes glyphs (each tried on the open pages in order, a new
// page when none takes it), on both sides; and in batches, where stb packs
// what is left into each new page (sorting it by height itself) and the
// packer takes the glyphs one by one in the same height order. Counters:
// "ratio" (time), "pages" and "pageRatio" (our pages / stb's pages).
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "render/gpu/shapes/RectPacker.h"

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kPage = 512;

struct Size {
    int32_t width, height;
};

// Glyph boxes: per pixel size, widths from a third to the full size and
// heights from half to one and a quarter (descenders, capitals, accents).
std::vector<Size> glyphSizes(size_t count)
{
    static constexpr int32_t kPixelSizes[] = { 9, 11, 12, 14, 16, 20, 24, 32, 48 };
    std::vector<Size> out;
    uint32_t seed = 88172645u;
    while (out.size() < count) {
        for (int32_t px : kPixelSizes) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const int32_t w = px / 3 + int32_t(seed % uint32_t(px - px / 3 + 1));
            const int32_t h = px / 2 + int32_t((seed >> 8) % uint32_t(px * 3 / 4 + 1));
            out.push_back({ std::max(w, 1), std::max(h, 1) });
            if (out.size() == count)
                break;
        }
    }
    return out;
}

// Every glyph placed on the first page that takes it, one by one.
int32_t packOurs(const std::vector<Size>& sizes, std::vector<std::unique_ptr<RectPacker>>& pages)
{
    int32_t used = 0;
    for (const Size& s : sizes) {
        bool placed = false;
        for (int32_t p = 0; p < used && !placed; ++p)
            placed = pages[size_t(p)]->allocate(s.width, s.height) != nullptr;
        if (placed)
            continue;
        if (size_t(used) == pages.size())
            pages.push_back(std::make_unique<RectPacker>());
        RectPacker& page = *pages[size_t(used++)];
        page.reset(kPage, kPage);
        page.allocate(s.width, s.height);
    }
    return used;
}

// stb one by one: a context per page, one rectangle a call.
int32_t packStbOneByOne(const std::vector<Size>& sizes, std::vector<stbrp_context>& contexts,
    std::vector<std::vector<stbrp_node>>& nodes)
{
    int32_t used = 0;
    for (const Size& s : sizes) {
        stbrp_rect rect { 0, s.width, s.height, 0, 0, 0 };
        bool placed = false;
        for (int32_t p = 0; p < used && !placed; ++p)
            placed = stbrp_pack_rects(&contexts[size_t(p)], &rect, 1) != 0;
        if (placed)
            continue;
        if (size_t(used) == contexts.size()) {
            contexts.emplace_back();
            nodes.emplace_back(kPage);
        }
        stbrp_init_target(&contexts[size_t(used)], kPage, kPage, nodes[size_t(used)].data(), kPage);
        stbrp_pack_rects(&contexts[size_t(used++)], &rect, 1);
    }
    return used;
}

// Batches: each new page takes what the earlier pages left.
int32_t packStb(
    const std::vector<Size>& sizes, std::vector<stbrp_rect>& rects, std::vector<stbrp_node>& nodes)
{
    rects.resize(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i)
        rects[i] = stbrp_rect { int(i), sizes[i].width, sizes[i].height, 0, 0, 0 };
    int32_t pages = 0;
    size_t left = rects.size();
    while (left > 0) {
        stbrp_context context;
        stbrp_init_target(&context, kPage, kPage, nodes.data(), int(nodes.size()));
        stbrp_pack_rects(&context, rects.data(), int(left));
        ++pages;
        // The unpacked ones move to the front for the next page.
        size_t kept = 0;
        for (size_t i = 0; i < left; ++i)
            if (!rects[i].was_packed)
                rects[kept++] = rects[i];
        if (kept == left)
            break; // a rectangle larger than a page
        left = kept;
    }
    return pages;
}

// Times ours beside peer on sizes; both answer their page count.
template <class Ours, class Peer>
void comparePacking(benchmark::State& state, const std::vector<Size>& sizes, Ours&& ours, Peer&& peer)
{
    int32_t ourPages = 0, peerPages = 0;
    vhbench::compareWithPeer(
        state, int64_t(sizes.size()),
        [&] {
            ourPages = ours();
            benchmark::DoNotOptimize(ourPages);
        },
        [&] {
            peerPages = peer();
            benchmark::DoNotOptimize(peerPages);
        });
    state.counters["pages"] = ourPages;
    state.counters["pageRatio"] = peerPages > 0 ? double(ourPages) / peerPages : 0;
}

void BM_AtlasPackGlyphsOneByOne(benchmark::State& state)
{
    const std::vector<Size> sizes = glyphSizes(size_t(vhbench::smokeOr(20000, 500)));
    std::vector<std::unique_ptr<RectPacker>> pages;
    std::vector<stbrp_context> contexts;
    std::vector<std::vector<stbrp_node>> nodes;
    comparePacking(
        state, sizes, [&] { return packOurs(sizes, pages); },
        [&] { return packStbOneByOne(sizes, contexts, nodes); });
}
BENCHMARK(BM_AtlasPackGlyphsOneByOne)->Unit(benchmark::kMillisecond);

void BM_AtlasPackGlyphsBatched(benchmark::State& state)
{
    std::vector<Size> sizes = glyphSizes(size_t(vhbench::smokeOr(20000, 500)));
    // stb's own order: taller first, then wider.
    std::stable_sort(sizes.begin(), sizes.end(), [](const Size& a, const Size& b) {
        return a.height > b.height || (a.height == b.height && a.width > b.width);
    });
    std::vector<std::unique_ptr<RectPacker>> pages;
    std::vector<stbrp_rect> rects;
    std::vector<stbrp_node> nodes(kPage);
    comparePacking(
        state, sizes, [&] { return packOurs(sizes, pages); }, [&] { return packStb(sizes, rects, nodes); });
}
BENCHMARK(BM_AtlasPackGlyphsBatched)->Unit(benchmark::kMillisecond);

} // namespace
