// render/software/raster/tests/StrokeScene.h: a line stroker writing real
// edge records (through the display list's record hooks), the edges read
// back, and the stroke painted by the raster into a memory surface.
#pragma once

#include "player/display/RasterRecordHooks.h"
#include "render/software/raster/LineStroker.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/tests/RasterScene.h"

#include <cstdint>
#include <vector>

namespace rastertest {

struct StrokeScene {
    explicit StrokeScene(int32_t scale, uint16_t flags = 0, int16_t miterLimit = 3 * 256)
        : stroker(nullptr, nullptr, &chain, flags, miterLimit, scale)
        , fill(solidFill(0xFF000000u))
    {
        installSoftwareRaster();
        stroker.contentLevel = 40;
    }
    ~StrokeScene() { rasterRecordHooks()->freeEdges(chain); }

    // One open or closed path through points (raster units), as lines.
    void polyline(int32_t width, const std::vector<SPOINT>& points)
    {
        stroker.beginLine(width, fill.get());
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            SCURVE c;
            c.setLine(points[i], points[i + 1]);
            stroker.addSegment(c);
        }
        stroker.endPath();
    }

    std::vector<EdgeFields> edges() const
    {
        std::vector<EdgeFields> out;
        for (REdge* e = chain; e;) {
            EdgeFields f;
            rasterRecordHooks()->readEdge(e, &f, &e);
            out.push_back(f);
        }
        return out;
    }
    std::vector<SPOINT> endpoints() const
    {
        std::vector<SPOINT> out;
        for (const EdgeFields& f : edges()) {
            out.push_back(SPOINT { f.x1, f.y1 });
            out.push_back(SPOINT { f.x2, f.y2 });
        }
        return out;
    }
    bool hasEndpoint(SPOINT p) const
    {
        for (const SPOINT& q : endpoints())
            if (q.x == p.x && q.y == p.y)
                return true;
        return false;
    }

    // The stroke painted black on white at the stroker's scale; one byte
    // of coverage (255 covered) per pixel.
    std::vector<uint8_t> paint(int32_t width, int32_t height)
    {
        Canvas canvas(width, height, stroker.rasterScale);
        canvas.raster.setContentVersionWithoutPlayer(40);
        canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
        fill->buildCache(&canvas.raster);
        if (chain)
            canvas.raster.addShape(chain, fill.get(), 0, nullptr);
        canvas.raster.paint();
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                out.push_back(uint8_t(255 - channel(canvas.pixel(x, y), 8)));
        return out;
    }

    REdge* chain = nullptr;
    LineStroker stroker;
    std::unique_ptr<RColor> fill;
};

} // namespace rastertest
