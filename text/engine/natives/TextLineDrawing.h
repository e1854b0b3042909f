// text/engine/natives/TextLineDrawing.h
//
// How a text line's glyphs reach the stage: the builder the display list
// calls for text-line nodes queues the glyphs of embedded fonts whose
// format asks for advanced anti-aliasing on the glyph renderer's grey glyph
// run, and turns every other glyph of the line into filled outlines,
// through the glyph scalers of the fonts the line was laid out with, one
// solid fill per colour. On the GPU path the same split holds: the queued
// glyphs go through the renderer's glyph atlas, the outlines become shapes.
//
// Glyphs of device fonts are the platform's own when its text renderer
// draws into surfaces: the line's display node (TextLineNode) hands them,
// run by run, to that renderer's device glyph-run drawing, into a surface
// of the node's own that is then shown as a bitmap, through the painter the
// display list calls at paint time in software and through the renderer's
// texture quads on the GPU. They stay outlines in a clipping layer, while
// graphics are captured, while the node's cache is suspended, for hit
// tests, and without such a platform renderer.
#pragma once

#include "render/software/text/TextLineNode.h"

#include <cstdint>
#include <memory>

class SObject;

namespace tvmplus {

class TextLineObject;

// A line's device text: the layout's glyphs as its display node walks
// them, and that node with the platform's run renderer.
class LineDeviceText final : public TextLineSource {
public:
    // Made for line's node; the renderer is the platform's (EDevice's
    // factory).
    LineDeviceText(const TextLineObject* line, SObject* node);
    ~LineDeviceText() override;
    LineDeviceText(const LineDeviceText&) = delete;
    LineDeviceText& operator=(const LineDeviceText&) = delete;

    // Whether the renderer draws device glyph runs into surfaces itself.
    bool platformDraws() const { return m_platformDraws; }
    // Counts the line's glyphs again (a layout may have changed them).
    void recount();
    TextLineNode& node() { return *m_node; }
    const TextLineNode& node() const { return *m_node; }

    SRECT bounds() const override;
    SRECT secondBounds() const override { return bounds(); }
    int32_t deviceGlyphCount() const override { return m_deviceGlyphs; }
    int32_t embeddedGlyphCount() const override { return m_embeddedGlyphs; }
    bool deviceGlyphsAsOutlines() const override { return false; }
    bool advancedAntiAliasing() const override { return false; }
    // Each glyph at its place from the line's origin with its own turn in
    // its run key: the layout has placed and turned it already.
    void walk(TextLineWalker& walker) const override;

private:
    const TextLineObject* m_line;
    SObject* m_shown;
    std::unique_ptr<TextLineNode> m_node;
    bool m_platformDraws = false;
    int32_t m_deviceGlyphs = 0;
    int32_t m_embeddedGlyphs = 0;
};

// Registers the builder with the display list.
void installTextLineDrawing();

} // namespace tvmplus
