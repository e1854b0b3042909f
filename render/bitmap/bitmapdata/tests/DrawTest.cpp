// render/bitmap/bitmapdata/tests/DrawTest.cpp: draw and drawWithQuality
// of BitmapData sources and display objects.
#include "render/bitmap/bitmapdata/BitmapDataDraw.h"
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"

#include "gen/platform/Shape.h"
#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityPolicies.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/RenderTarget.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/drawing/GraphicsNatives.h"
#include "render/software/filters/FilterList.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/surfaces/Surfaces3D.h"
#include "render/software/surfaces/cached/CachedSurfaceEntry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tvmplus::player_vm_test {
namespace {

// The smallest rectangle holding every pixel of the bitmap that differs
// from the background it was filled with.
SRECT areaDrawnOver(BitmapDataObject* b, uint32_t background)
{
    SRECT drawn;
    for (int32_t y = 0; y < b->getHeight(); ++y)
        for (int32_t x = 0; x < b->getWidth(); ++x)
            if (b->getPixel32(x, y) != background)
                rectUnion(&drawn, drawn, SRECT { x, x + 1, y, y + 1 });
    return drawn;
}

bool covers(const SRECT& outer, const SRECT& inner)
{
    return outer.xmin <= inner.xmin && outer.ymin <= inner.ymin && outer.xmax >= inner.xmax
        && outer.ymax >= inner.ymax;
}

class DrawTest : public BitmapDataFixture {
protected:
    // The host installs the software raster into the display list at
    // start-up.
    DrawTest() { installSoftwareRaster(); }
    ~DrawTest() override { registerNodeFilterLookup(nullptr); }

    ScriptObject* matrix(double a, double b, double c, double d, double tx, double ty)
    {
        ClassClosure* type = platformClass(platformlib::classes::Matrix);
        Atom argv[7]
            = { type->toAtom(), core()->doubleToAtom(a), core()->doubleToAtom(b), core()->doubleToAtom(c),
                  core()->doubleToAtom(d), core()->doubleToAtom(tx), core()->doubleToAtom(ty) };
        return hold(atomPointer<ScriptObject>(type->construct(6, argv)));
    }
    ScriptObject* alphaTransform(double alpha)
    {
        ClassClosure* type = platformClass(platformlib::classes::ColorTransform);
        Atom argv[9] = { type->toAtom(), core()->doubleToAtom(1), core()->doubleToAtom(1),
            core()->doubleToAtom(1), core()->doubleToAtom(alpha), core()->doubleToAtom(0),
            core()->doubleToAtom(0), core()->doubleToAtom(0), core()->doubleToAtom(0) };
        return hold(atomPointer<ScriptObject>(type->construct(8, argv)));
    }
    // A Shape on no display list with a filled rectangle (pixels).
    DisplayObjectObject* shape(uint32_t colour, double x, double y, double w, double h)
    {
        ClassClosure* type = platformClass(platformlib::classes::Shape);
        Atom argv[1] = { type->toAtom() };
        auto* made
            = hold(static_cast<DisplayObjectObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
        graphics::beginFill(made->node(), colour, 1);
        graphics::drawRect(made->node(), x, y, w, h);
        graphics::endFill(made->node());
        return made;
    }
};

TEST_F(DrawTest, QualityAndBlendModeStrings)
{
    BitmapDataObject* source = bitmap(2, 2, false, 0xFF00FF00);
    BitmapDataObject* b = bitmap(4, 4);
    std::string message;
    struct Case {
        const char* quality;
        int32_t error;
    };
    for (const Case& c : { Case { "LOW", 2004 }, Case { "ultra", 2004 }, Case { "low", 0 },
             Case { "16x16linear", 0 }, Case { "8x8", 0 }, Case { "best", 0 } })
        EXPECT_EQ(raised([&] {
            b->drawWithQuality(source, nullptr, nullptr, nullptr, nullptr, false, str(c.quality));
        }),
            c.error)
            << c.quality;
    EXPECT_EQ(
        raised([&] { b->draw(source, nullptr, nullptr, str("glow"), nullptr, false); }, &message), 2008);
    EXPECT_EQ(message, "Error #2008: Parameter blendMode must be one of the accepted values.");
    EXPECT_EQ(raised([&] { b->draw(source, nullptr, nullptr, str("multiply"), nullptr, false); }), 0);
    EXPECT_EQ(
        raised([&] { b->draw(point(0, 0), nullptr, nullptr, nullptr, nullptr, false); }, &message), 2005);
    EXPECT_EQ(message, "Error #2005: Parameter 0 is of the incorrect type. Should be type IBitmapDrawable.");
    source->dispose();
    EXPECT_EQ(raised([&] { b->draw(source, nullptr, nullptr, nullptr, nullptr, false); }, &message), 2005);
    EXPECT_EQ(message, "Error #2005: Parameter 0 is of the incorrect type. Should be type BitmapData.");
}

TEST_F(DrawTest, BestDrawsAsHighWithSmoothing)
{
    BitmapDataObject* source = bitmap(2, 2, false, 0xFF000000);
    source->setPixel32(0, 0, 0xFFFFFFFF);
    source->setPixel32(1, 1, 0xFFFF0000);
    ScriptObject* grow = matrix(3.5, 0, 0, 3.5, 0, 0);
    BitmapDataObject* best = bitmap(8, 8, false, 0xFF0000FF);
    BitmapDataObject* smoothHigh = bitmap(8, 8, false, 0xFF0000FF);
    BitmapDataObject* plainHigh = bitmap(8, 8, false, 0xFF0000FF);
    best->drawWithQuality(source, grow, nullptr, nullptr, nullptr, false, str("best"));
    smoothHigh->drawWithQuality(source, grow, nullptr, nullptr, nullptr, true, str("high"));
    plainHigh->drawWithQuality(source, grow, nullptr, nullptr, nullptr, false, str("high"));
    EXPECT_TRUE(sameStoredPixels(best, smoothHigh));
    EXPECT_FALSE(sameStoredPixels(best, plainHigh));
}

TEST_F(DrawTest, AnUntransformedBitmapOfTheSameSizeIsCompositedDirectly)
{
    // Straight 0x80FF0000 is stored 0x80800000; over opaque green the
    // composite is 0xFF807F00 exactly as the copier blends it.
    BitmapDataObject* source = bitmap(3, 2, true, 0x80FF0000);
    BitmapDataObject* direct = bitmap(3, 2, false, 0xFF00FF00);
    BitmapDataObject* blended = bitmap(3, 2, false, 0xFF00FF00);
    direct->draw(source, nullptr, nullptr, nullptr, nullptr, false);
    blended->copyPixels(source, rect(0, 0, 3, 2), point(0, 0), nullptr, nullptr, true);
    EXPECT_TRUE(sameStoredPixels(direct, blended));
    // Half alpha goes through the raster: an opaque red source mixes half
    // and half with the green.
    BitmapDataObject* red = bitmap(3, 2, false, 0xFFFF0000);
    BitmapDataObject* halved = bitmap(3, 2, false, 0xFF00FF00);
    BitmapReference* changes = watchChanges(halved);
    halved->draw(red, nullptr, alphaTransform(0.5), nullptr, nullptr, false);
    const uint32_t mixed = halved->getPixel32(1, 1);
    EXPECT_NEAR(int32_t((mixed >> 16) & 0xFF), 0x80, 2) << std::hex << mixed;
    EXPECT_NEAR(int32_t((mixed >> 8) & 0xFF), 0x7F, 2) << std::hex << mixed;
    EXPECT_EQ(changes->pendingChange, (SRECT { -1, 4, -1, 3 }));
}

// A library bitmap's decoded pixels as the cache lists them.
class DecodedBitsItem final : public BitmapCacheItem {
public:
    explicit DecodedBitsItem(BitmapCache* cache)
        : BitmapCacheItem(2, cache)
    {
    }
    uint64_t byteSize() const override { return 16; }
};

TEST_F(DrawTest, ADrawnLibraryBitmapIsKeptLongestByTheCache)
{
    BitmapCache& cache = player()->bitmapCache();
    SBitmapCore library;
    ASSERT_TRUE(library.setup(SBitmapCore::kFormat32, 2, 2));
    library.lockBits(true);
    for (int32_t y = 0; y < 2; ++y)
        reinterpret_cast<uint32_t*>(library.getPixelBuffer() + int64_t(y) * library.rowBytes())[0]
            = reinterpret_cast<uint32_t*>(library.getPixelBuffer() + int64_t(y) * library.rowBytes())[1]
            = 0xFF0000FF;
    library.unlockBits();
    auto* item = new DecodedBitsItem(&cache);
    library.setCacheItem(item);
    cache.setFrame(10);
    item->addToCache();
    BitmapDataObject* backed
        = hold(BitmapDataObject::wrapCore(toplevel, new BitmapDataCore(player(), &library)));
    backed->bitmapCore()->removeUser(nullptr);
    cache.setFrame(25);
    BitmapDataObject* into = bitmap(2, 2, false, 0xFF000000);
    into->draw(backed, nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(item->stamp(), 25u);
    EXPECT_EQ(into->getPixel32(1, 1), 0xFF0000FFu);
    EXPECT_NE(backed->bitmapCore()->backing(), nullptr) << "drawn from, not given pixels of its own";
    backed->dispose();
}

// Translations and clips near the integer rectangle's limits (±2^30) draw
// nothing and mark nothing outside the bitmap, without overflowing.
TEST_F(DrawTest, FarTranslationsAndHugeClipsDrawNothingOutside)
{
    BitmapDataObject* source = bitmap(4, 4, false, 0xFFFF0000);
    const struct {
        double tx, ty;
        bool clipped;
    } cases[]
        = { { 1.07e9, 0, false }, { -1.07e9, -1.07e9, true }, { 2, 2, true }, { 1.0e12, 1.0e12, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tx);
        BitmapDataObject* into = bitmap(8, 8, false, 0xFF000000);
        ScriptObject* clip = c.clipped ? rect(-1073741823, -1073741823, 2147483646, 2147483646) : nullptr;
        into->draw(source, matrix(1, 0, 0, 1, c.tx, c.ty), nullptr, nullptr, clip, false);
        EXPECT_EQ(into->getPixel32(0, 0), 0xFF000000u);
        EXPECT_EQ(into->getPixel32(3, 3), c.tx == 2 ? 0xFFFF0000u : 0xFF000000u);
    }
}

TEST_F(DrawTest, ABlendModeGoesToTheRaster)
{
    struct Case {
        const char* mode;
        uint32_t source, dest, expected;
    };
    const Case cases[] = {
        { "difference", 0xFF336699, 0xFF336699, 0xFF000000 },
        { "multiply", 0xFFFFFFFF, 0xFF336699, 0xFF336699 },
        { "normal", 0xFF336699, 0xFFFFFFFF, 0xFF336699 },
        { "add", 0xFF202020, 0xFF101010, 0xFF303030 },
    };
    for (const Case& c : cases) {
        BitmapDataObject* source = bitmap(4, 4, false, c.source);
        BitmapDataObject* b = bitmap(4, 4, false, c.dest);
        b->draw(source, nullptr, nullptr, str(c.mode), nullptr, false);
        EXPECT_EQ(b->getPixel32(2, 2), c.expected) << c.mode;
    }
}

TEST_F(DrawTest, ADisplayObjectsBlendModeIsAGroupAroundItsSubtree)
{
    struct Case {
        const char* mode;
        uint32_t expected;
    };
    // Green over blue.
    const Case cases[] = {
        { "normal", 0xFF00FF00 },
        { "multiply", 0xFF000000 },
        { "screen", 0xFF00FFFF },
        { "difference", 0xFF00FFFF },
    };
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    for (const Case& c : cases) {
        DisplayObjectObject* square = shape(0x00FF00, 0, 0, 4, 4);
        BitmapDataObject* b = bitmap(4, 4, false, 0xFF0000FF);
        b->draw(square, nullptr, nullptr, str(c.mode), nullptr, false);
        EXPECT_EQ(b->getPixel32(2, 2), c.expected) << c.mode;
        EXPECT_EQ(square->node()->blendMode(), 1) << "the node's own mode is untouched";
    }
}

// What is drawn into a bitmap is not the stage: the list's root target
// records none of it, and the node is linked back to its parent and its
// target afterwards.
TEST_F(DrawTest, DrawingANodeOfTheStageLeavesTheStagesDirtyListAlone)
{
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    DisplayList* list = player()->mainDisplayList();
    MemoryPixelSurface stage(nullptr, nullptr, 64, 48, kSurface32Opaque);
    list->rootTarget()->setPixelSurface(&stage);
    DisplayObjectObject* holder = shape(0x0000FF, 0, 0, 2, 2);
    DisplayObjectObject* square = shape(0xFF0000, 0, 0, 4, 4);
    SObject* parent = holder->node();
    SObject* node = square->node();
    list->getRoot()->appendChild(parent);
    parent->appendChild(node);
    parent->setFlag(SObject::kVisible, true);
    node->setFlag(SObject::kVisible, true);
    parent->invalidate();
    list->calculate();
    RenderTarget* target = node->renderTarget();
    ASSERT_EQ(target, list->rootTarget());
    list->rootTarget()->clearDirty();

    BitmapDataObject* b = bitmap(8, 8, true, 0);
    b->draw(square, matrix(1, 0, 0, 1, 3, 3), nullptr, nullptr, nullptr, false);
    EXPECT_EQ(b->getPixel32(5, 5), 0xFFFF0000u);
    EXPECT_EQ(list->rootTarget()->dirtyCount(), 0);
    EXPECT_FALSE(list->rootTarget()->noDirtyTracking);
    EXPECT_EQ(list->rootTarget()->surfaceFormat(), uint32_t(kSurface32Opaque));
    EXPECT_EQ(node->parent(), parent);
    EXPECT_EQ(node->renderTarget(), target);
    EXPECT_EQ(player()->drawIntoBitmapNesting, 0);

    parent->removeChild(node);
    list->getRoot()->removeChild(parent);
    list->rootTarget()->setPixelSurface(nullptr);
}

// Pixels that script changes in a shown bitmap mark only where they lie on
// the stage for repainting (grown by a pixel for smoothing), not the whole
// bitmap; a change of the whole bitmap marks it all.
TEST_F(DrawTest, ChangedPixelsOfAShownBitmapRepaintOnlyTheirArea)
{
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    DisplayList* list = player()->mainDisplayList();
    MemoryPixelSurface stage(nullptr, nullptr, 64, 48, kSurface32Opaque);
    list->rootTarget()->setPixelSurface(&stage);
    BitmapDataObject* data = bitmap(20, 10, false, 0xFF2060C0);
    ClassClosure* type = platformClass(580);
    Atom argv[2] = { type->toAtom(), data->toAtom() };
    auto* shown
        = hold(static_cast<DisplayObjectObject*>(atomPointer<ScriptObject>(type->construct(1, argv))));
    SObject* node = shown->node();
    // Two stage pixels a bitmap pixel, 4 and 6 pixels in (the stage's
    // matrix is the identity: a twip is a pixel).
    node->matrix.set(4, 6, 0.1, 0, 0, 0.1);
    node->setFlag(SObject::kVisible, true);
    list->getRoot()->appendChild(node);
    node->invalidate();
    list->calculate();
    EXPECT_EQ(node->deviceBounds, (SRECT { 4, 44, 6, 26 }));
    const auto dirtyUnion = [list] {
        SRECT all;
        for (int32_t i = 0; i < list->rootTarget()->dirtyCount(); ++i)
            rectUnion(&all, all, list->rootTarget()->dirtyRect(i));
        return all;
    };
    const struct {
        const char* what;
        std::function<void()> change;
        SRECT pixels; // what the area must cover, in bitmap pixels
        int64_t most; // its largest area, in stage units
    } cases[] = {
        { "one pixel", [&] { data->setPixel32(3, 2, 0xFFFF0000); }, { 3, 4, 2, 3 }, 20 * 20 },
        { "the whole bitmap", [&] { data->fillRect(rect(0, 0, 20, 10), 0xFF00FF00); }, { 0, 20, 0, 10 },
            INT64_MAX },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        node->addFlags(SObject::kDrawn);
        list->rootTarget()->clearDirty();
        c.change();
        list->calculate();
        const SRECT area = dirtyUnion();
        const SRECT needed { 4 + c.pixels.xmin * 2, 4 + c.pixels.xmax * 2, 6 + c.pixels.ymin * 2,
            6 + c.pixels.ymax * 2 };
        EXPECT_TRUE(covers(area, needed))
            << area.xmin << "," << area.xmax << "," << area.ymin << "," << area.ymax;
        EXPECT_LE(int64_t(area.xmax - area.xmin) * (area.ymax - area.ymin), c.most);
        EXPECT_FALSE(node->hasFlag(SObject::kPixelsChanged));
        EXPECT_EQ(node->deviceBounds, (SRECT { 4, 44, 6, 26 }));
    }
    list->getRoot()->removeChild(node);
    list->rootTarget()->setPixelSurface(nullptr);
}

// A shown bitmap drawn at a quarter of its size samples its level two
// halvings down: each stage pixel is the mean of a 4 x 4 block (striped
// black and white, so grey where a single sample would be black or white).
// A change reaches the levels, and disposing the bitmap while its fill
// still holds a level leaves that level to the fill until it lets go.
TEST_F(DrawTest, AShownBitmapDrawnAtAQuarterSamplesItsLevelsUntilDisposed)
{
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    // A list of its own: the main one was made before the raster was
    // installed.
    MemoryPixelSurface stage(nullptr, nullptr, 64, 48, kSurface32Opaque);
    SObject* top = SObject::create(core()->gc(), nullptr);
    keep(top);
    DisplayList list(player(), top);
    list.rootTarget()->setPixelSurface(&stage);
    list.updateStageMatrix(SRECT { 0, 64 * 20, 0, 48 * 20 }, SRECT { 0, 64, 0, 48 }, 0, 0);
    list.setBackgroundColor(0x3060A0, -1);
    BitmapDataObject* data = bitmap(32, 32, false, 0xFF000000);
    for (int32_t x = 1; x < 32; x += 2)
        data->fillRect(rect(x, 0, 1, 32), 0xFFFFFFFF);
    ClassClosure* type = platformClass(580);
    Atom argv[2] = { type->toAtom(), data->toAtom() };
    auto* shown
        = hold(static_cast<DisplayObjectObject*>(atomPointer<ScriptObject>(type->construct(1, argv))));
    SObject* node = shown->node();
    node->matrix.set(8 * 20, 4 * 20, 0.25, 0, 0, 0.25);
    node->setFlag(SObject::kVisible, true);
    top->appendChild(node);
    // The 8 x 8 stage pixels the bitmap covers.
    const auto shownPixels = [&] {
        node->invalidate();
        list.invalidateAll();
        list.render();
        std::vector<uint32_t> out;
        stage.lock(nullptr);
        for (int32_t y = 4; y < 12; ++y) {
            const auto* row
                = reinterpret_cast<const uint32_t*>(stage.getPixels() + size_t(y) * stage.getRowBytes());
            for (int32_t x = 8; x < 16; ++x)
                out.push_back(row[x] | 0xFF000000u);
        }
        stage.unlock();
        return out;
    };
    const std::vector<uint32_t> grey(64, 0xFF7F7F7Fu);
    EXPECT_EQ(shownPixels(), grey);
    // The top left 4 x 4 block turns white: so does the stage pixel it
    // makes, and only that one.
    data->fillRect(rect(0, 0, 4, 4), 0xFFFFFFFF);
    std::vector<uint32_t> changed = grey;
    changed[0] = 0xFFFFFFFFu;
    EXPECT_EQ(shownPixels(), changed);
    data->dispose();
    EXPECT_EQ(shownPixels(), std::vector<uint32_t>(64, 0xFF3060A0u));
    top->removeChild(node);
    list.rootTarget()->setPixelSurface(nullptr);
}

TEST_F(DrawTest, ADisplayObjectOnNoListDrawsThroughTheMainList)
{
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    DisplayObjectObject* square = shape(0xFF0000, 2, 1, 4, 3);
    ASSERT_EQ(square->node()->displayList(), nullptr);
    BitmapDataObject* b = bitmap(10, 8, false, 0xFFFFFFFF);
    BitmapReference* changes = watchChanges(b);
    b->draw(square, matrix(1, 0, 0, 1, 1, 2), nullptr, nullptr, nullptr, false);
    EXPECT_EQ(b->getPixel32(4, 4), 0xFFFF0000u);
    EXPECT_EQ(b->getPixel32(2, 4), 0xFFFFFFFFu);
    EXPECT_EQ(b->getPixel32(4, 7), 0xFFFFFFFFu);
    EXPECT_EQ(changes->pendingChange, (SRECT { 2, 8, 2, 7 }));
    // The node's own state is as it was.
    EXPECT_TRUE(square->node()->matrix.isIdentity());
}

// A 3D node is drawn facing the eye under a projection centred on the
// bitmap; afterwards its 3D matrix is its own again, and a projection made
// for the drawing does not stay with it.
TEST_F(DrawTest, A3DNodeIsDrawnFacingTheEyeAndKeepsItsOwnState)
{
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    for (const bool ownProjection : { false, true }) {
        SCOPED_TRACE(ownProjection ? "with a projection of its own" : "without a projection");
        DisplayObjectObject* square = shape(0xFF0000, 0, 0, 6, 4);
        SObject* node = square->node();
        RenderTarget* own = node->ensureOwnTarget(player());
        SurfaceTransform3D* record = own->ensureTransform3D();
        own->requestedReasons |= RenderTarget::k3DMode;
        record->setComponent(SurfaceTransform3D::kRotationY, 60);
        const Matrix3D turned = record->local;
        if (ownProjection) {
            PerspectiveProjection wide = PerspectiveProjection::unboundDefault();
            wide.fieldOfView = 1.5;
            node->setOwnProjection(new PerspectiveProjection(wide));
        }
        BitmapDataObject* b = bitmap(10, 8, false, 0xFFFFFFFF);
        b->draw(square, nullptr, nullptr, nullptr, nullptr, false);
        EXPECT_EQ(b->getPixel32(5, 3), 0xFFFF0000u) << "drawn at its full width";
        EXPECT_EQ(b->getPixel32(7, 3), 0xFFFFFFFFu);
        EXPECT_EQ(record->local, turned);
        EXPECT_TRUE(record->decompositionValid);
        ASSERT_EQ(node->ownProjection() != nullptr, ownProjection);
        if (ownProjection) {
            EXPECT_EQ(node->ownProjection()->fieldOfView, 1.5);
        }
    }
}

// A 3D node's 3D child brought towards the eye is drawn larger than its
// flat self, around the bitmap's middle; the area marked changed covers
// every pixel drawn, as projected, and no more than the surfaces' margin.
TEST_F(DrawTest, A3DChildTurnedOutOfItsParentsPlaneIsDrawnAndMarkedAsProjected)
{
    installCachedSurfaces();
    installSurfaces3D();
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    DisplayObjectObject* holder = shape(0xFF0000, 0, 0, 10, 10);
    DisplayObjectObject* card = shape(0x0000FF, 0, 0, 10, 10);
    holder->node()->appendChild(card->node());
    holder->node()->enable3D(player());
    card->node()->enable3D(player());
    ASSERT_TRUE(card->node()->is3DActive());
    SurfaceTransform3D* record = card->node()->transform3D();
    record->setTranslation(0, 15);
    record->setTranslation(1, 15);
    // Half the focal length of a 55-degree view of 40 pixels: twice the size.
    const double focal = 20 / std::tan(27.5 * 3.14159265358979 / 180);
    record->setTranslation(2, -focal / 2);
    BitmapDataObject* b = bitmap(40, 40, false, 0xFFFFFFFF);
    BitmapReference* changes = watchChanges(b);
    b->draw(holder, nullptr, nullptr, nullptr, nullptr, false);
    const SRECT drawn = areaDrawnOver(b, 0xFFFFFFFFu);
    // The card's corners (15, 15) and (25, 25) lie at 10 and 30 doubled
    // about the centre (20, 20).
    EXPECT_EQ(b->getPixel32(12, 12), 0xFF0000FFu);
    EXPECT_EQ(b->getPixel32(28, 28), 0xFF0000FFu);
    EXPECT_EQ(b->getPixel32(5, 5), 0xFFFF0000u);
    EXPECT_GE(drawn.xmax, 29);
    EXPECT_EQ(b->getPixel32(31, 31), 0xFFFFFFFFu);
    const SRECT& marked = changes->pendingChange;
    EXPECT_TRUE(covers(marked, drawn)) << "the area marked changed holds every drawn pixel";
    // The card's surface margin of 2 pixels doubled, and the pixel a
    // bitmap's pending change grows by.
    EXPECT_LE(marked.xmax, 30 + 4 + 1);
    EXPECT_LE(marked.ymax, 30 + 4 + 1);
    // Nothing on the stage keeps the bitmap's layout.
    EXPECT_FALSE(record->laidOut);
    EXPECT_FALSE(holder->node()->transform3D()->laidOut);
}

// A stage of its own, 64 x 48 pixels on white, under the default
// projection of a stage of that size (the main list was made before the
// raster was installed), with a 2D holder at (8, 6) holding a red box, a
// 2D middle at (5, 5) in it with a green dot at (28, 0), and a 3D blue
// card in that at (10, 10), brought towards the eye by half the focal
// length of a 55-degree view of 40 pixels.
class StageDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        installCachedSurfaces();
        installSurfaces3D();
        top = SObject::create(core()->gc(), nullptr);
        list = std::make_unique<DisplayList>(player(), top);
        list->rootTarget()->setPixelSurface(&stage);
        list->updateStageMatrix(SRECT { 0, 64 * 20, 0, 48 * 20 }, SRECT { 0, 64, 0, 48 }, 0, 0);
        list->setBackgroundColor(0xFFFFFF, -1);
        top->setOwnProjection(new PerspectiveProjection(
            PerspectiveProjection::forMovieRoot(PerspectiveProjection::kDefaultFieldOfViewDegrees, 1,
                SRECT { 0, 64 * 20, 0, 48 * 20 }, MATRIX::identity())));
        holder = shape(0xFF0000, 0, 0, 10, 10);
        middle = shape(0x00FF00, 28, 0, 2, 2);
        card = shape(0x0000FF, 0, 0, 10, 10);
        holder->node()->matrix.setTranslate(8 * 20, 6 * 20, player());
        middle->node()->matrix.setTranslate(5 * 20, 5 * 20, player());
        top->appendChild(holder->node());
        holder->node()->appendChild(middle->node());
        middle->node()->appendChild(card->node());
        for (DisplayObjectObject* made : { holder, middle, card })
            made->node()->setFlag(SObject::kVisible, true);
        card->node()->enable3D(player());
        record = card->node()->transform3D();
        record->setTranslation(0, 10);
        record->setTranslation(1, 10);
        const double focal = 20 / std::tan(27.5 * 3.14159265358979 / 180);
        record->setTranslation(2, -focal / 2);
        holder->node()->invalidate();
    }
    void TearDown() override
    {
        top->removeChild(holder->node());
        list->rootTarget()->setPixelSurface(nullptr);
    }
    std::vector<uint8_t> render(bool whole)
    {
        if (whole)
            list->invalidateAll();
        list->render();
        stage.lock(nullptr);
        const uint8_t* p = stage.getPixels();
        std::vector<uint8_t> out(p, p + stage.byteSize());
        stage.unlock();
        return out;
    }
    uint32_t stagePixel(int32_t x, int32_t y)
    {
        stage.lock(nullptr);
        const uint8_t* row = stage.getPixels() + size_t(y) * size_t(stage.getRowBytes());
        const uint32_t value = reinterpret_cast<const uint32_t*>(row)[x] | 0xFF000000u;
        stage.unlock();
        return value;
    }

    CodeContextFrameGuard frame { core(), toplevel->codeContext() };
    MemoryPixelSurface stage { nullptr, nullptr, 64, 48, kSurface32Opaque };
    SObject* top = nullptr;
    std::unique_ptr<DisplayList> list;
    DisplayObjectObject* holder = nullptr;
    DisplayObjectObject* middle = nullptr;
    DisplayObjectObject* card = nullptr;
    SurfaceTransform3D* record = nullptr;
};

// The holder, 2D, is drawn as a stage of the bitmap's size would show it:
// the card laid out under the drawing and a projection centred on the
// bitmap, so twice its size about the bitmap's middle, and the area
// marked covers it. The stage keeps its own layout: its next frame draws
// as before, also when the card moves before it.
TEST_F(StageDrawTest, A2DNodeWith3DDescendantsLaysThemOutInTheBitmapAndLeavesTheStageAlone)
{
    const std::vector<uint8_t> before = render(true);
    ASSERT_NE(before, std::vector<uint8_t>(before.size(), 0xFF)) << "the stage shows the card";

    BitmapDataObject* b = bitmap(40, 40, false, 0xFFFFFFFF);
    BitmapReference* changes = watchChanges(b);
    b->draw(holder, nullptr, nullptr, nullptr, nullptr, false);
    const SRECT drawn = areaDrawnOver(b, 0xFFFFFFFFu);
    // The card's corners (15, 15) and (25, 25) lie at 10 and 30 doubled
    // about the centre (20, 20).
    EXPECT_EQ(b->getPixel32(12, 12), 0xFF0000FFu);
    EXPECT_EQ(b->getPixel32(28, 28), 0xFF0000FFu);
    EXPECT_EQ(b->getPixel32(31, 31), 0xFFFFFFFFu);
    EXPECT_EQ(b->getPixel32(5, 5), 0xFFFF0000u);
    EXPECT_EQ(b->getPixel32(34, 6), 0xFF00FF00u);
    const SRECT& marked = changes->pendingChange;
    EXPECT_TRUE(covers(marked, drawn)) << "the area marked changed holds every drawn pixel";

    EXPECT_EQ(render(false), before);
    // Drawn where nothing of the bitmap lies on the card's place on the
    // stage, which the stage must still clear when the card moves.
    b->draw(holder, matrix(1, 0, 0, 1, -60, 0), nullptr, nullptr, nullptr, false);
    record->setTranslation(0, 14);
    card->node()->invalidate();
    const std::vector<uint8_t> moved = render(false);
    EXPECT_NE(moved, before);
    EXPECT_EQ(moved, render(true));
}

// A projection of the middle's own serves the card in the bitmap as on
// the stage: its centre follows the middle, so the bitmap shows what the
// stage shows around the holder.
TEST_F(StageDrawTest, ANestedProjectionServesItsNodesInTheBitmapAsOnTheStage)
{
    PerspectiveProjection wide = PerspectiveProjection::unboundDefault();
    wide.fieldOfView = 1.5;
    wide.centreX = 12;
    wide.centreY = 9;
    middle->node()->setOwnProjection(new PerspectiveProjection(wide));
    render(true);
    BitmapDataObject* b = bitmap(40, 40, false, 0xFFFFFFFF);
    b->draw(holder, nullptr, nullptr, nullptr, nullptr, false);
    int32_t most = 0, blue = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const uint32_t seen = b->getPixel32(x, y), want = stagePixel(x + 8, y + 6);
            blue += seen == 0xFF0000FFu;
            for (const int32_t shift : { 0, 8, 16 })
                most = std::max(
                    most, std::abs(int32_t((seen >> shift) & 0xFF) - int32_t((want >> shift) & 0xFF)));
        }
    EXPECT_GT(blue, 50);
    EXPECT_LE(most, 2);
}

// A filter that cannot say what rectangle it covers.
class BoundlessFilter final : public SBitmapFilter {
public:
    int32_t classNumber() const override { return 29; }
    int32_t filterType() const override { return kBlurFilter; }
    const char* className() const override { return "boundless"; }
    bool generateRect(
        const SurfaceRect&, const SurfaceRect&, SurfaceRect*, int32_t, const FilterScale&) const override
    {
        return false;
    }
    bool apply(PixelSurface*, const SurfaceRect&, PixelSurface*, const SurfaceRect&, const SurfaceRect&,
        const FilterScale&, const FilterEnvironment&) const override
    {
        return false;
    }
    bool applyBand(const FilterBandJob&) const override { return false; }
    SBitmapFilter* clone() const override { return new BoundlessFilter(); }
    bool equals(const SBitmapFilter&) const override { return false; }
};

const FilterList* boundlessFilters(SObject*)
{
    static FilterList list;
    if (!list.first())
        list.append(new BoundlessFilter());
    return &list;
}

TEST_F(DrawTest, ANodeWhoseFilterGivesNoBoundsIsDrawnNotMarkedAndRestored)
{
    registerNodeFilterLookup(boundlessFilters);
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    DisplayObjectObject* square = shape(0x0000FF, 0, 0, 5, 5);
    SObject* node = square->node();
    node->matrix.set(100, 60, 2, 0, 0, 2);
    ColorTransform tint;
    tint.redOffset = 20;
    tint.updateFlags();
    node->setColorTransform(tint);
    node->setBlendMode(3);
    node->setFlag(SObject::kVisible, false);
    BitmapDataObject* b = bitmap(8, 8, false, 0xFFFFFFFF);
    BitmapReference* changes = watchChanges(b);
    b->draw(square, nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(b->getPixel32(2, 2), 0xFF0000FFu);
    EXPECT_TRUE(changes->pendingChange.isEmpty());
    EXPECT_EQ(node->matrix.tx, 100);
    EXPECT_EQ(node->matrix.ty, 60);
    EXPECT_EQ(node->colorTransform(), tint);
    EXPECT_EQ(node->blendMode(), 3);
    EXPECT_FALSE(node->hasFlag(SObject::kVisible));
}

// Refuses everything.
class Refusing final : public SecurityPolicyBase {
public:
    Refusing()
        : SecurityPolicyBase(nullptr)
    {
    }
    int32_t checkUrlRequest(const char*, const SecurityContext*, const void*, int32_t) const override
    {
        return 2;
    }
    int32_t checkPendingRequest(const UrlStreamSecurity&) const override { return 2; }
    int32_t checkLoadOfContent(const SecurityContext*, const SecurityContext*) const override { return 2; }
    bool passesRefererThrough() const override { return false; }
    int32_t accessorVerdict(const SecurityDomainRecord&, const SecurityDomainRecord&) const override
    {
        return 2;
    }
    int32_t targetVerdict(const SecurityDomainRecord&, const SecurityDomainRecord&) const override
    {
        return 2;
    }
    int32_t furtherVerdict(const SecurityDomainRecord&, const SecurityDomainRecord&) const override
    {
        return 2;
    }
    int32_t checkContentRead(const SecurityContext*, const void*) const override { return 2; }
};

TEST_F(DrawTest, ContentTheCallerMayNotReadRaisesTheSandboxError)
{
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    DisplayObjectObject* square = shape(0x00FF00, 0, 0, 5, 5);
    SecurityContext* caller = toplevel->currentSecurityContext();
    ASSERT_NE(caller, nullptr);
    static Refusing refusing;
    caller->setPolicyObject(&refusing);
    BitmapDataObject* b = bitmap(8, 8, false, 0xFFFFFFFF);
    std::string message;
    EXPECT_EQ(raised([&] { b->draw(square, nullptr, nullptr, nullptr, nullptr, false); }, &message), 2193);
    EXPECT_NE(message.find("BitmapData.draw"), std::string::npos) << message;
    EXPECT_EQ(raised([&] { b->drawWithQuality(square, nullptr, nullptr, nullptr, nullptr, false, nullptr); },
                  &message),
        2193);
    EXPECT_NE(message.find("BitmapData.drawWithQuality"), std::string::npos) << message;
    EXPECT_EQ(b->getPixel32(2, 2), 0xFFFFFFFFu);
    caller->setPolicyObject(nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
