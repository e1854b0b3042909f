// The keys of "oem.cfg", the device maker's tuning.
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/ConfigFile.h"
#include "player/core/platform/ConfigKeyTable.h"
#include "runtime/gc/GCHeap.h"

#include <algorithm>

namespace {

using Config = PlayerConfiguration;

// (megabytes AND 0xFFF) x 256 pages of 4096 bytes, set on the heap (and on
// the settings the globals create a heap with) and copied into the
// globals; 0 keeps the heap's current limit and copies that instead.
void applyHeapLimit(CTGlobals& g, const ConfigValue& v, bool soft)
{
    uint64_t pages = (uint64_t(uint32_t(v.asInt())) & 0xFFF) * 256;
    VHgc::GCHeap* heap = VHgc::GCHeap::instance();
    VHgc::GCHeapSettings& settings = g.heapSettings();
    if (pages == 0) {
        const VHgc::GCHeapSettings& current = heap ? heap->settings() : settings;
        pages = soft ? current.softLimit : current.hardLimit;
    } else {
        (soft ? settings.softLimit : settings.hardLimit) = size_t(pages);
        if (heap && soft)
            heap->setSoftLimit(size_t(pages));
        else if (heap)
            heap->setHardLimit(size_t(pages));
    }
    soft ? g.setHeapSoftLimit(pages) : g.setHeapHardLimit(pages);
}

const ConfigKey kOemKeys[] = {
    { "ScreenDPI", nullptr, &Config::screenDPI },
    { "HeapSoftLimit", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { applyHeapLimit(g, v, true); } },
    { "HeapHardLimit", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { applyHeapLimit(g, v, false); } },
    { "AssetCacheSize", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            // The administrator's size is a ceiling the maker cannot raise.
            Config& config = g.config();
            int32_t size = v.asInt();
            config.assetCacheSize
                = config.assetCacheSizeConfigured ? std::min(config.assetCacheSize, size) : size;
            config.assetCacheSizeConfigured = true;
        } },
    { "AdaptRateEnable", &Config::adaptRateEnable },
    { "AdaptRateMinRender", nullptr, &Config::adaptRateMinRender },
    { "AdaptRateTrigger", nullptr, &Config::adaptRateTrigger },
    { "AdaptRateMax", nullptr, &Config::adaptRateMax },
    { "GPUMinSizePixels", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.config().gpuMinSizePixels = std::max(v.asInt(), 0); } },
    { "FullScreenExitMessage", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.config().fullScreenExitMessage = v.asString(); } },
};

} // namespace

void applyOemConfigKey(CTGlobals& globals, const char* key, const char* text, size_t length)
{
    // Keys of no row go to the platform's own globals, which on this host
    // know none.
    applyConfigKey(kOemKeys, globals, key, text + length);
}
