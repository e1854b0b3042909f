// render/bitmap/bitmapdata/BitmapDataMap.h: a bitmap data core as the map
// of a displacement filter, for the script classes of both generations.
#pragma once

#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/filters/DisplacementMap.h"

// A displacement filter's map: one use of the core for as long as a
// record shares the map.
class BitmapDataMap final : public DisplacementMap {
public:
    explicit BitmapDataMap(BitmapDataCore* core)
        : m_core(core)
    {
        core->addUser(nullptr);
    }
    BitmapDataMap(const BitmapDataMap&) = delete;
    BitmapDataMap& operator=(const BitmapDataMap&) = delete;
    ~BitmapDataMap() override { m_core->removeUser(nullptr); }

    void commitChanges() override { m_core->commitChanges(); }
    int32_t width() const override { return m_core->getWidth(); }
    int32_t height() const override { return m_core->getHeight(); }
    PixelSurface* surface() override { return m_core->surface(); }
    PixelSurface* scaledSurface(int32_t width, int32_t height, int32_t rasterScale) override
    {
        return m_core->getScaledSurface(width, height, rasterScale);
    }
    BitmapDataCore* core() const { return m_core; }

private:
    BitmapDataCore* m_core;
};
