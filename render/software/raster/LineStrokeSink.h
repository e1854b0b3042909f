// render/software/raster/LineStrokeSink.h
//
// LineStrokeSink: the stroke receiver of the shape, morph and drawing
// walks (player/display/StrokeSink.h) over a LineStroker. A stroke's
// curves arrive as one run of segments even where the path moved its pen;
// each such move ends the stroker's path there (caps or closing join) and
// starts a new one, so that a join never bridges two separate subpaths.
#pragma once

#include "player/display/StrokeSink.h"
#include "render/software/raster/LineStroker.h"

class SObject;

class LineStrokeSink final : public StrokeSink {
public:
    LineStrokeSink(CorePlayer* player, DisplayList* list, REdge** head, int32_t rasterScale);

    void beginStroke(int32_t width, RColor* color, uint16_t flags, uint16_t miterLimit) override;
    void addCurve(const ShapeCurve& curve) override;
    void endStroke() override;
    MoveKeeps moveKeeps() const override;
    DisplayList* passThroughList() const override { return m_stroker.displayList; }

    LineStroker& stroker() { return m_stroker; }

private:
    LineStroker m_stroker;
    int32_t m_width = 0;
    RColor* m_color = nullptr;
    bool m_open = false;
    bool m_moved = false;
    SPOINT m_pen;
};

// Registers the stroker makers with the display list (player/display/
// StrokerHook.h); installSoftwareRaster calls it.
void installLineStroker();
