// A drawing on a node with a scale-9 grid: drawn through the grid's mapping
// as shape records are (corners kept, edges stretched along one axis, the
// centre along both), its strokes from the mapped points, and its pattern
// fills refitted onto the cells they cover.
#include "player/display/Scale9Mapping.h"
#include "player/display/VectorDrawing.h"
#include "player/display/tests/records/RecordsFixture.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <utility>

namespace {

// Every stroke with its curves, as the stroker would receive them.
class CurveStrokes final : public StrokeSink {
public:
    struct Stroke {
        int32_t width = 0;
        std::vector<ShapeCurve> curves;
    };
    void beginStroke(int32_t width, RColor*, uint16_t, uint16_t) override
    {
        strokes.push_back({ width, {} });
    }
    void addCurve(const ShapeCurve& curve) override { strokes.back().curves.push_back(curve); }
    void endStroke() override { }
    std::vector<Stroke> strokes;
};

// The content, in twips: a box 800 wide and high with a grid 200 in from
// every side, and a small square in each kind of cell, each in its own
// colour (the red byte names it).
struct Figure {
    const char* name;
    uint8_t red;
    SRECT rect;
};
const Figure kFigures[] = {
    { "the whole box", 1, { 0, 800, 0, 800 } },
    { "a square in the top-left corner", 2, { 50, 150, 50, 150 } },
    { "a square in the top edge", 3, { 300, 500, 50, 150 } },
    { "a square in the left edge", 4, { 50, 150, 300, 500 } },
    { "a square in the centre", 5, { 300, 500, 300, 500 } },
    { "a square in the bottom-right corner", 6, { 650, 750, 650, 750 } },
};
const SRECT kGrid { 200, 600, 200, 600 };

// With gradients, the figures of the top edge and the centre are filled
// with a red-to-blue linear gradient across their 300..500 width: the
// gradient square's half side of 16384 is 100 twips, 400 / 65536 in 16.16.
constexpr double kGradientScaleX = 400.0 / 65536;
bool gradientFilled(size_t figure, bool gradients)
{
    return gradients && (figure == 2 || figure == 4);
}
// The gradient's square onto the figure: centred on it, as wide as it.
MATRIX gradientMatrix(const Figure& f)
{
    MATRIX m;
    const int32_t height = f.rect.ymax - f.rect.ymin;
    m.set((f.rect.xmin + f.rect.xmax) / 2, (f.rect.ymin + f.rect.ymax) / 2, kGradientScaleX, 0, 0,
        height / 2 / 16384.0);
    return m;
}

// Shape records matching what drawContent draws.
qmvwriter::Shape contentShape(bool gradients = false)
{
    qmvwriter::Shape shape;
    for (size_t i = 0; i < std::size(kFigures); ++i) {
        const Figure& f = kFigures[i];
        qmvwriter::FillStyle fill;
        fill.color = qmvwriter::Rgba { f.red, 0, 0, 255 };
        if (gradientFilled(i, gradients)) {
            const MATRIX m = gradientMatrix(f);
            fill.kind = qmvwriter::FillKind::Linear;
            fill.matrix = qmvwriter::Matrix { m.a, m.b, m.c, m.d, m.tx, m.ty };
            fill.stops
                = { { 0, qmvwriter::Rgba { 255, 0, 0, 255 } }, { 255, qmvwriter::Rgba { 0, 0, 255, 255 } } };
        }
        shape.styles.fills.push_back(fill);
    }
    qmvwriter::LineStyle line;
    line.width = 40;
    line.color = qmvwriter::Rgba { 0, 0, 0, 255 };
    shape.styles.lines.push_back(line);
    for (size_t i = 0; i < std::size(kFigures); ++i) {
        const SRECT& r = kFigures[i].rect;
        qmvwriter::ShapeRecord start = qmvwriter::ShapeRecord::moveTo(r.xmin, r.ymin);
        start.fill0 = uint32_t(i + 1);
        start.line = 0;
        const int32_t w = r.xmax - r.xmin;
        const int32_t h = r.ymax - r.ymin;
        shape.records.insert(shape.records.end(),
            { start, qmvwriter::ShapeRecord::lineBy(w, 0), qmvwriter::ShapeRecord::lineBy(0, h),
                qmvwriter::ShapeRecord::lineBy(-w, 0), qmvwriter::ShapeRecord::lineBy(0, -h) });
    }
    // One stroke along the top of the top-right corner.
    qmvwriter::ShapeRecord stroke = qmvwriter::ShapeRecord::moveTo(650, 50);
    stroke.fill0 = 0;
    stroke.line = 1;
    shape.records.insert(shape.records.end(), { stroke, qmvwriter::ShapeRecord::lineBy(100, 0) });
    return shape;
}

// The last sampling matrix the raster was handed for each pattern fill
// (the raster keeps it in its own units only).
struct SamplingSpy {
    static inline std::map<const RColor*, MATRIX> sampling;
    static inline const RasterRecordHooks* real = nullptr;
};

class DrawingScale9Test : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        SamplingSpy::real = hooks;
        SamplingSpy::sampling.clear();
        m_spy = *hooks;
        m_spy.setGradient = [](RColor* c, const GradientFill& g, bool translucent) {
            SamplingSpy::sampling[c] = g.sampling;
            SamplingSpy::real->setGradient(c, g, translucent);
        };
        m_spy.setBitmap = [](RColor* c, const BitmapFill& b, bool translucent) {
            SamplingSpy::sampling[c] = b.sampling;
            SamplingSpy::real->setBitmap(c, b, translucent);
        };
        setRasterRecordHooks(&m_spy);
    }
    void TearDown() override
    {
        RecordsFixture::TearDown();
        setRasterRecordHooks(SamplingSpy::real);
    }
    void drawContent(SObject* node, bool gradients = false)
    {
        VectorDrawing* d = node->ensureVectorDrawing();
        for (size_t i = 0; i < std::size(kFigures); ++i) {
            const Figure& f = kFigures[i];
            if (gradientFilled(i, gradients)) {
                const uint32_t colors[2] = { 0xFF0000, 0x0000FF };
                const float alphas[2] = { 100, 100 };
                const int32_t ratios[2] = { 0, 255 };
                d->beginGradientFill(node, true, 2, colors, alphas, ratios, gradientMatrix(f), 0, false);
            } else {
                d->beginFill(node, uint32_t(f.red) << 16, false, 100);
            }
            d->moveTo(node, f.rect.xmin, f.rect.ymin);
            d->lineTo(node, f.rect.xmax, f.rect.ymin);
            d->lineTo(node, f.rect.xmax, f.rect.ymax);
            d->lineTo(node, f.rect.xmin, f.rect.ymax);
            d->lineTo(node, f.rect.xmin, f.rect.ymin);
            d->endFill(node);
        }
        d->lineStyle(node, 2, 0, false, 0, 0, 100);
        d->moveTo(node, 650, 50);
        d->lineTo(node, 750, 50);
    }
    // A sprite with content drawn by script, scaled by (sx, sy), its grid
    // built into mapping.
    SObject* gridSprite(double sx, double sy, Scale9Mapping* mapping, bool gradients = false)
    {
        SObject* node = shapeNode(CharacterDefinition::kSprite);
        drawContent(node, gradients);
        node->matrix.set(0, 0, sx, 0, 0, sy);
        node->setScale9Grid(kGrid);
        EXPECT_EQ(node->getScale9Mapping(player(), node->matrix, mapping, nullptr), mapping);
        return node;
    }
    void walk(SObject* node, const Scale9Mapping* mapping, StrokeSink* strokes = nullptr)
    {
        node->freeEdges();
        VectorDrawing::SoftwareWalk w;
        w.player = player();
        w.matrix = node->matrix;
        w.strokes = strokes;
        w.scale9 = mapping;
        node->vectorDrawing()->buildSoftwareEdges(node, w);
    }
    // The box each solid fill's edges cover, by its red byte.
    std::map<uint8_t, SRECT> boxesByFill(const SObject* node) const
    {
        std::map<uint8_t, SRECT> out;
        for (const EdgeFields& e : edgesOf(node->edges)) {
            const uint8_t red = uint8_t(colorOf(e.fill0).channels.red);
            SRECT& box = out.try_emplace(red, SRECT {}).first->second;
            rectExtendToPoint(&box, SPOINT { e.x1, e.y1 });
            rectExtendToPoint(&box, SPOINT { e.x2, e.y2 });
        }
        return out;
    }
    // The edges as sortable values, fills named by their red byte.
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int>> edgeValues(
        const SObject* node) const
    {
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int>> out;
        for (const EdgeFields& e : edgesOf(node->edges))
            out.emplace_back(e.x1, e.y1, e.cx, e.cy, e.x2, e.y2, colorOf(e.fill0).channels.red);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The sampling matrices of node's gradient fills, in the order of
    // their translations.
    std::vector<std::array<float, 6>> gradientSamplings(SObject* node) const
    {
        std::vector<std::array<float, 6>> out;
        for (RColor* c = node->colors; c; c = colorOf(c).next) {
            if (colorOf(c).kind != kFillGradient)
                continue;
            std::array<float, 6> f {};
            SamplingSpy::sampling[c].toFloats(f.data());
            out.push_back(f);
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return std::pair { a[4], a[5] } < std::pair { b[4], b[5] };
        });
        return out;
    }
    // The first fill of kind in node's colour list.
    RColor* firstOfKind(SObject* node, uint8_t kind) const
    {
        for (RColor* c = node->colors; c; c = colorOf(c).next) {
            if (colorOf(c).kind == kind)
                return c;
        }
        return nullptr;
    }
    // Where sampling takes a device point across; linearScale brings the
    // linear part to the translation's units.
    static float sampleX(const MATRIX& sampling, float x, float y, float linearScale)
    {
        float f[6];
        sampling.toFloats(f);
        return (f[0] * x + f[2] * y) * linearScale + f[4];
    }

private:
    RasterRecordHooks m_spy {};
};

TEST_F(DrawingScale9Test, CornersKeepTheirSizeAndEdgesStretch)
{
    struct Case {
        double sx, sy;
        // By figure, in kFigures' order.
        SRECT expected[std::size(kFigures)];
    };
    const Case cases[] = {
        { 4, 1,
            { { 0, 3200, 0, 800 }, { 50, 150, 50, 150 }, { 900, 2300, 50, 150 }, { 50, 150, 300, 500 },
                { 900, 2300, 300, 500 }, { 3050, 3150, 650, 750 } } },
        { 2, 2,
            { { 0, 1600, 0, 1600 }, { 50, 150, 50, 150 }, { 500, 1100, 50, 150 }, { 50, 150, 500, 1100 },
                { 500, 1100, 500, 1100 }, { 1450, 1550, 1450, 1550 } } },
    };
    for (const Case& c : cases) {
        Scale9Mapping mapping;
        SObject* node = gridSprite(c.sx, c.sy, &mapping);
        CurveStrokes strokes;
        walk(node, &mapping, &strokes);
        // Only the mapped points make edges: an edge of the plain points
        // would widen the bottom-right corner's box towards the left.
        const std::map<uint8_t, SRECT> boxes = boxesByFill(node);
        for (size_t i = 0; i < std::size(kFigures); ++i) {
            const auto found = boxes.find(kFigures[i].red);
            ASSERT_NE(found, boxes.end()) << kFigures[i].name;
            EXPECT_EQ(found->second, c.expected[i]) << kFigures[i].name << " at " << c.sx << "x" << c.sy;
        }
        // The stroke in the top-right corner: moved with the corner, not
        // stretched, as wide as the grid's matrix makes it.
        ASSERT_EQ(strokes.strokes.size(), 1u);
        ASSERT_EQ(strokes.strokes[0].curves.size(), 1u);
        const ShapeCurve& line = strokes.strokes[0].curves[0];
        const int32_t right = int32_t(800 * c.sx);
        EXPECT_EQ(line.anchor1.x, right - 150);
        EXPECT_EQ(line.anchor2.x, right - 50);
        EXPECT_EQ(line.anchor1.y, 50);
        EXPECT_EQ(strokes.strokes[0].width, mapping.mapThickness(40));
    }
}

TEST_F(DrawingScale9Test, AgreesWithTheSameContentAsShapeRecords)
{
    const struct {
        double sx, sy;
        bool gradients;
    } cases[] = { { 4, 1, false }, { 2, 2, false }, { 2, 1.2, false }, { 4, 1, true }, { 2, 2, true },
        { 2, 1.2, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "x" << c.sy << (c.gradients ? " with gradients" : ""));
        Scale9Mapping mapping;
        SObject* drawn = gridSprite(c.sx, c.sy, &mapping, c.gradients);
        CurveStrokes drawnStrokes;
        walk(drawn, &mapping, &drawnStrokes);

        SObject* shape = shapeNode();
        qmvwriter::ShapeDefinition def;
        def.id = 9;
        def.version = 3;
        def.bounds = qmvwriter::Rect { 0, 800, 0, 800 };
        def.edgeBounds = def.bounds;
        def.shape = contentShape(c.gradients);
        ShapeDrawRequest request;
        request.tagCode = shapeCode(3);
        request.data = block(shapeTag(def));
        request.movieVersion = 10;
        request.matrix = drawn->matrix;
        request.scale9 = &mapping;
        request.lookup = lookup;
        CurveStrokes shapeStrokes;
        request.strokes = &shapeStrokes;
        ASSERT_TRUE(buildCharacterEdges(shape, player(), request));

        EXPECT_EQ(edgeValues(drawn), edgeValues(shape)) << c.sx << "x" << c.sy;
        // Each gradient refitted onto its cell alike: sampled where the
        // same device point lands in the gradient's square.
        const std::vector<std::array<float, 6>> drawnGradients = gradientSamplings(drawn);
        const std::vector<std::array<float, 6>> shapeGradients = gradientSamplings(shape);
        ASSERT_EQ(drawnGradients.size(), c.gradients ? 2u : 0u);
        ASSERT_EQ(shapeGradients.size(), drawnGradients.size());
        for (size_t i = 0; i < drawnGradients.size(); ++i)
            for (size_t k = 0; k < 6; ++k)
                EXPECT_NEAR(drawnGradients[i][k], shapeGradients[i][k],
                    std::abs(shapeGradients[i][k]) * 1e-4f + (k < 4 ? 1e-7f : 1.0f))
                    << "gradient " << i << ", element " << k;
        ASSERT_EQ(drawnStrokes.strokes.size(), shapeStrokes.strokes.size());
        for (size_t i = 0; i < drawnStrokes.strokes.size(); ++i) {
            EXPECT_EQ(drawnStrokes.strokes[i].width, shapeStrokes.strokes[i].width);
            ASSERT_EQ(drawnStrokes.strokes[i].curves.size(), shapeStrokes.strokes[i].curves.size());
            for (size_t k = 0; k < drawnStrokes.strokes[i].curves.size(); ++k) {
                const ShapeCurve& a = drawnStrokes.strokes[i].curves[k];
                const ShapeCurve& b = shapeStrokes.strokes[i].curves[k];
                EXPECT_EQ(a.anchor1.x, b.anchor1.x);
                EXPECT_EQ(a.anchor1.y, b.anchor1.y);
                EXPECT_EQ(a.anchor2.x, b.anchor2.x);
                EXPECT_EQ(a.anchor2.y, b.anchor2.y);
            }
        }
    }
}

TEST_F(DrawingScale9Test, PatternFillsAreRefittedOntoTheCellsTheyCover)
{
    // A gradient and a bitmap across the square in the top edge (300..500
    // across): drawn 4 times wider without a grid it spans 1200..2000; the
    // grid puts it at 900..2300, and the fill must follow it there, its
    // start, middle and end where the square's are.
    struct Case {
        const char* what;
        uint8_t kind;
    };
    const Case cases[] = { { "gradient", kFillGradient }, { "bitmap", kFillBitmap } };
    for (const Case& c : cases) {
        auto make = [&](Scale9Mapping* mapping) {
            SObject* node = shapeNode(CharacterDefinition::kSprite);
            VectorDrawing* d = node->ensureVectorDrawing();
            // The grid's margins come from the whole box.
            d->beginFill(node, 0x010000, false, 100);
            d->moveTo(node, 0, 0);
            d->lineTo(node, 800, 0);
            d->lineTo(node, 800, 800);
            d->lineTo(node, 0, 800);
            d->lineTo(node, 0, 0);
            d->endFill(node);
            MATRIX m;
            if (c.kind == kFillGradient) {
                const uint32_t colors[2] = { 0xFF0000, 0x0000FF };
                const float alphas[2] = { 100, 100 };
                const int32_t ratios[2] = { 0, 255 };
                m.set(400, 100, 200.0 / 32768, 0, 0, 100.0 / 32768);
                d->beginGradientFill(node, true, 2, colors, alphas, ratios, m, 0, false);
            } else {
                // The 2-pixel bitmap stretched over the square.
                m.set(300, 50, 100.0 / 20, 0, 0, 50.0 / 20);
                d->beginBitmapFill(node, std::make_unique<BitmapReference>(bitmapCore.get(), node, nullptr),
                    m, false, false, false);
            }
            d->moveTo(node, 300, 50);
            d->lineTo(node, 500, 50);
            d->lineTo(node, 500, 150);
            d->lineTo(node, 300, 150);
            d->lineTo(node, 300, 50);
            d->endFill(node);
            node->matrix.set(0, 0, 4.0, 0, 0, 1.0);
            if (mapping) {
                node->setScale9Grid(kGrid);
                EXPECT_EQ(node->getScale9Mapping(player(), node->matrix, mapping, nullptr), mapping);
            }
            walk(node, mapping);
            return node;
        };
        SObject* plain = make(nullptr);
        Scale9Mapping mapping;
        SObject* gridded = make(&mapping);
        RColor* plainFill = firstOfKind(plain, c.kind);
        RColor* griddedFill = firstOfKind(gridded, c.kind);
        ASSERT_NE(plainFill, nullptr) << c.what;
        ASSERT_NE(griddedFill, nullptr) << c.what;
        const MATRIX plainSampling = SamplingSpy::sampling[plainFill];
        const MATRIX griddedSampling = SamplingSpy::sampling[griddedFill];
        // A gradient samples from device units carried 8 bits up; a bitmap
        // from device pixels (4 units a side here) to 16.16 bitmap pixels,
        // its translation so and its linear part not.
        const float unit = c.kind == kFillGradient ? 256.0f : 0.25f;
        const float linear = c.kind == kFillGradient ? 1.0f : 65536.0f;
        const struct {
            const char* where;
            float plainX, griddedX;
        } points[] = { { "start", 1200, 900 }, { "middle", 1600, 1600 }, { "end", 2000, 2300 } };
        const float span = sampleX(plainSampling, 2000 * unit, 100 * unit, linear)
            - sampleX(plainSampling, 1200 * unit, 100 * unit, linear);
        ASSERT_GT(std::abs(span), 0.0f) << c.what;
        for (const auto& p : points) {
            const float want = sampleX(plainSampling, p.plainX * unit, 100 * unit, linear);
            const float got = sampleX(griddedSampling, p.griddedX * unit, 100 * unit, linear);
            EXPECT_NEAR(got, want, std::abs(span) / 100) << c.what << " at its " << p.where;
        }
    }
}

} // namespace
