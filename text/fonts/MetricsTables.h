// text/fonts/MetricsTables.h
//
// Small readers of the tables that give a font's global and per-glyph
// metrics: head, hhea and vhea, hmtx and vmtx, OS/2, post, hdmx, VORG and
// BASE. Every value is read through a FontTable, so a short table gives
// FontErrorTableRead and 0, never a read past its bytes. The layouts are
// those of the OpenType tables.
#pragma once

#include "text/fonts/FontTable.h"

namespace fontengine {

struct FontBox {
    int32_t xMin;
    int32_t yMin;
    int32_t xMax;
    int32_t yMax;
};

// The units per em a font may declare.
constexpr int32_t kMinUnitsPerEm = 16;
constexpr int32_t kMaxUnitsPerEm = 16384;

// head: fills the outs when the major version is 1 and the units per em lie
// within the limits above, else FontErrorBadData and nothing is filled.
void headRead(FontAllocator* allocator, FontStatus* status, FontTable* head, uint32_t* flags,
    int32_t* unitsPerEm, FontBox* boundingBox, uint32_t* macStyle, uint32_t* indexToLocFormat);

// hhea and vhea (the same layout): 1 when the major version is 1; a null
// table is FontErrorBadArgument, another version FontErrorBadData.
int32_t metricsHeaderCheck(FontTable* header, FontStatus* status);
// The number of long metrics (numberOfHMetrics, numOfLongVerMetrics), 0
// when the version is wrong.
uint32_t metricsHeaderCount(FontAllocator* allocator, FontStatus* status, FontTable* header);

struct LineMetrics {
    int32_t ascender;
    int32_t descender;
    int32_t lineGap;
};
// hhea's ascender, descender and line gap; zeros when the version is wrong.
LineMetrics metricsHeaderLineMetrics(FontAllocator* allocator, FontStatus* status, FontTable* header);

// Per-glyph advances and side bearings of hmtx or vmtx. Glyphs from
// longMetricCount on share the last long metric's advance and have only a
// side bearing each.
struct MetricsTable {
    FontAllocator* allocator;
    FontTable* table; // owned by the FontInstance
    uint16_t longMetricCount;
    uint16_t lastAdvance; // 0 when longMetricCount is 0
};

MetricsTable* metricsTableCreate(
    FontAllocator* allocator, FontStatus* status, FontTable* table, uint32_t longMetricCount);
void metricsTableDestroy(MetricsTable* metrics);
uint32_t metricsTableAdvance(FontStatus* status, MetricsTable* metrics, uint32_t glyph);
int32_t metricsTableSideBearing(FontStatus* status, MetricsTable* metrics, uint32_t glyph);

// OS/2.
struct ScriptMetrics {
    int32_t xSize;
    int32_t ySize;
    int32_t xOffset;
    int32_t yOffset;
};
uint32_t os2WeightClass(FontStatus* status, FontTable* os2);
uint32_t os2Contrast(FontStatus* status, FontTable* os2);
LineMetrics os2TypoMetrics(FontStatus* status, FontTable* os2);
ScriptMetrics os2SubscriptMetrics(FontStatus* status, FontTable* os2);
ScriptMetrics os2SuperscriptMetrics(FontStatus* status, FontTable* os2);
struct StrokeMetrics {
    int32_t position;
    int32_t size; // the thickness of an underline
};
StrokeMetrics os2StrikeoutMetrics(FontStatus* status, FontTable* os2);

// post.
StrokeMetrics postUnderlineMetrics(FontStatus* status, FontTable* post);

// hdmx: the device width of glyph at pixelSize, or -1 when the table has
// none (the caller then scales the hmtx advance). Reads with a status word
// of its own: a broken hdmx only gives -1.
int32_t hdmxWidth(FontTable* hdmx, uint32_t glyph, uint32_t pixelSize);

// VORG: the glyph's vertical origin, the table's default for a glyph it does
// not list.
int32_t vorgOriginY(FontTable* vorg, FontStatus* status, uint32_t glyph);

// BASE: the coordinate of baseline tag for script tag on the horizontal
// (vertical 0) or vertical axis. 1 when a coordinate was found (value set).
int32_t baseTableCoordinate(FontAllocator* allocator, FontStatus* status, FontTable* base, uint32_t script,
    uint32_t baseline, int32_t vertical, int32_t* value);

} // namespace fontengine
