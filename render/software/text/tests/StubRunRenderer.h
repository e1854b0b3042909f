// render/software/text/tests/StubRunRenderer.h: a text-run renderer as a
// field or a line would set it up: one embedded font (or none), the
// format's size, embedding on or off, kerning and letter spacing off, and
// malformed data counted as aborts. Device slots answer as a device without
// fonts unless a test overrides them.
#pragma once

#include "render/software/text/TextRunRenderer.h"

class StubRunRenderer : public TextRunRenderer {
public:
    StubRunRenderer()
        : TextRunRenderer(nullptr)
    {
    }
    const EmbeddedFont* findEmbeddedFont(int64_t* codeTableOffset) override
    {
        *codeTableOffset = 0;
        return font && codeTableOffsetOf(font, codeTableOffset) ? font : nullptr;
    }
    const EmbeddedFont* font = nullptr;
    int32_t size = 240;
    bool embeds = true;
    int32_t aborts = 0;

protected:
    bool kerningEnabled() const override { return false; }
    int32_t letterSpacing() const override { return 0; }
    int32_t fontSizeTwips() const override { return size; }
    bool ownerEmbedsFonts() const override { return embeds; }
    void abortExecution() override { ++aborts; }
    double deviceMeasureRun(TextRunChars, const uint16_t*, int32_t, double) override { return 0; }
    void deviceFontMetrics(int32_t* a, int32_t* d, int32_t* m) override { *a = *d = *m = 0; }
};
