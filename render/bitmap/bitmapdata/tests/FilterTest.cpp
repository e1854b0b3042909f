// applyFilter and generateFilterRect: where the output lands, what is
// marked changed, the rectangle handed to the filter, and the errors.
#include "render/bitmap/filters/natives/tests/FilterObjectsFixture.h"
#include "runtime/gc/GC.h"

#include <memory>

namespace tvmplus::player_vm_test {
namespace {

// Grows every rectangle by 4 on each side and keeps what apply was
// handed; apply succeeds or fails as told.
class GrowingRecord final : public SBitmapFilter {
public:
    int32_t classNumber() const override { return 29; }
    int32_t filterType() const override { return kBlurFilter; }
    const char* className() const override { return "growing"; }
    bool generateRect(const SurfaceRect&, const SurfaceRect& in, SurfaceRect* out, int32_t direction,
        const FilterScale&) const override
    {
        // The direction sets the sign of the growth, so 1 widens by 4 on each side and -1 narrows
        // by 4. A span of 0 to 10 becomes -4 to 14 with direction 1 and 4 to 6 with direction -1.
        const int32_t d = 4 * direction;
        *out = SurfaceRect { in.xmin - d, in.xmax + d, in.ymin - d, in.ymax + d };
        return true;
    }
    bool apply(PixelSurface*, const SurfaceRect&, PixelSurface*, const SurfaceRect& dstRect,
        const SurfaceRect&, const FilterScale&, const FilterEnvironment&) const override
    {
        // No pixel is touched here. The destination rectangle and the call count are kept instead,
        // and both are mutable because apply is const.
        handed = dstRect;
        ++applied;
        return succeed;
    }
    bool applyBand(const FilterBandJob&) const override { return false; }
    // A clone starts afresh: count zero, success on and no rectangle kept. Tests that read the
    // record therefore depend on apply running on the filter object's own record.
    SBitmapFilter* clone() const override { return new GrowingRecord(); }
    bool equals(const SBitmapFilter&) const override { return false; }

    mutable SurfaceRect handed;
    mutable int32_t applied = 0;
    bool succeed = true;
};

// A script BitmapFilter whose record is a GrowingRecord.
class GrowingFilterObject final : public BitmapFilterObject {
public:
    using BitmapFilterObject::BitmapFilterObject;
    // The record is a member, so the pointer is good for as long as the script object lives and
    // must not be deleted by whoever asks for it.
    SBitmapFilter* getFilter() override { return &record; }
    int32_t getFilterType() override { return kBlurFilter; }
    GrowingRecord record;
};

class BitmapDataFilterTest : public FilterObjectsFixture {
protected:
    // Builds the native object directly on BitmapFilter's vtable, since GrowingFilterObject has no
    // script class of its own to construct it through.
    GrowingFilterObject* growing()
    {
        VTable* vtable = platformClass(classes::BitmapFilter)->ivtable();
        const uint32_t size = vtable->traits()->totalSize();
        // The traits may ask for more bytes than the C++ object has, and the shortfall is added to
        // the allocation. The comparison comes first because the sizes are unsigned: a smaller
        // traits size would otherwise wrap to a huge request.
        const size_t extra = size > sizeof(GrowingFilterObject) ? size - sizeof(GrowingFilterObject) : 0;
        return hold(
            new (core()->gc(), ScriptObject::kObjectFlags, extra) GrowingFilterObject(vtable, nullptr));
    }
    BitmapFilterObject* filter(uint32_t classNumber, std::initializer_list<Atom> args = {})
    {
        return make<BitmapFilterObject>(classNumber, args);
    }
    // Turns the returned script rectangle into integer edges, in the order xmin, xmax, ymin, ymax
    // that the expectations use.
    static SRECT edges(ScriptObject* rectangle) { return rectangleToIntegerRect(rectangle); }
};

TEST_F(BitmapDataFilterTest, AColourMatrixLandsAtThePointAndMarksItsArea)
{
    BitmapDataObject* source = bitmap(10, 10, true, 0xFFFF0000);
    BitmapDataObject* target = bitmap(20, 20, true, 0x00000000);
    BitmapReference* changes = watchChanges(target);
    // Red and blue swapped.
    ArrayObject* swap = numbers({ 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 });
    // Ten source pixels placed at 5 fill columns and rows 5 to 14. That is why (14, 14) is
    // coloured below while (15, 15) and (4, 4) keep the target's zero.
    target->applyFilter(
        source, rect(0, 0, 10, 10), point(5, 5), filter(classes::ColorMatrixFilter, { swap->toAtom() }));
    EXPECT_EQ(target->getPixel32(5, 5), 0xFF0000FFu);
    EXPECT_EQ(target->getPixel32(14, 14), 0xFF0000FFu);
    EXPECT_EQ(target->getPixel32(4, 4), 0u);
    EXPECT_EQ(target->getPixel32(15, 15), 0u);
    // Marked (5, 15, 5, 15), which the bitmap node hears grown by a pixel.
    EXPECT_EQ(changes->pendingChange, (SRECT { 4, 16, 4, 16 }));
}

TEST_F(BitmapDataFilterTest, AGrowingFilterIsHandedItsAreaMovedBackByItsGrowth)
{
    BitmapDataObject* source = bitmap(10, 10);
    BitmapDataObject* target = bitmap(30, 30);
    BitmapReference* changes = watchChanges(target);
    GrowingFilterObject* grows = growing();
    target->applyFilter(source, rect(0, 0, 10, 10), point(0, 0), grows);
    EXPECT_EQ(grows->record.applied, 1);
    const SurfaceRect& h = grows->record.handed;
    // The source area 0 to 10 grows to -4 to 14, and the filter is handed that area less the
    // growth of 4 once more, -8 to 10. The negative edges show that it is not clipped to the
    // target first.
    EXPECT_EQ((SRECT { h.xmin, h.xmax, h.ymin, h.ymax }), (SRECT { -8, 10, -8, 10 }));
    // Marked (-4, 14, -4, 14), grown by a pixel for the node.
    EXPECT_EQ(changes->pendingChange, (SRECT { -5, 15, -5, 15 }));

    // generateFilterRect clips to the bitmap first, then grows.
    EXPECT_EQ(edges(target->generateFilterRect(rect(-5, 2, 10, 3), grows)), (SRECT { -4, 9, -2, 9 }));
}

TEST_F(BitmapDataFilterTest, Errors)
{
    BitmapDataObject* source = bitmap(10, 10);
    BitmapDataObject* target = bitmap(10, 10);
    GrowingFilterObject* grows = growing();
    struct Case {
        const char* what;
        std::function<void()> work;
        int32_t error;
    };
    // In the first entry the point plus the width of 10 is 2147483650, past the largest int32_t of
    // 2147483647. The two shader entries differ in what the filter holds: no shader raises 2171,
    // while a shader with byte code raises 2004.
    const Case cases[] = {
        { "a point near 2^31",
            [&] { target->applyFilter(source, rect(0, 0, 10, 10), point(2147483640.0, 0), grows); }, 2015 },
        { "null source", [&] { target->applyFilter(nullptr, rect(0, 0, 1, 1), point(0, 0), grows); }, 2007 },
        { "null filter", [&] { target->applyFilter(source, rect(0, 0, 1, 1), point(0, 0), nullptr); }, 2007 },
        { "a plain BitmapFilter",
            [&] {
                target->applyFilter(source, rect(0, 0, 1, 1), point(0, 0), filter(classes::BitmapFilter));
            },
            2005 },
        { "a shader filter without a shader",
            [&] {
                target->applyFilter(source, rect(0, 0, 1, 1), point(0, 0), filter(classes::ShaderFilter));
            },
            2171 },
        { "a shader filter with byte code",
            [&] {
                ScriptObject* coded = make(classes::Shader, { bytes({ 1 })->toAtom() });
                target->applyFilter(source, rect(0, 0, 1, 1), point(0, 0),
                    filter(classes::ShaderFilter, { coded->toAtom() }));
            },
            2004 },
        { "null rectangle for generateFilterRect", [&] { target->generateFilterRect(nullptr, grows); },
            2007 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(raised(c.work), c.error) << c.what;
    // All the failures above must come before the filter runs. The last entry calls
    // generateFilterRect, which has no reason to run it either.
    EXPECT_EQ(grows->record.applied, 0);

    // Now the arguments are good and the filter itself reports failure, so the error comes from
    // apply's result. This stays after the count check, because here apply does run.
    grows->record.succeed = false;
    std::string message;
    EXPECT_EQ(
        raised([&] { target->applyFilter(source, rect(0, 0, 10, 10), point(0, 0), grows); }, &message), 2077);
    EXPECT_NE(message.find("This filter operation cannot be performed"), std::string::npos) << message;
}

TEST_F(BitmapDataFilterTest, GenerateFilterRectUsesTheShaderFilterWithoutPreparingIt)
{
    // The filter below has no shader, which makes applyFilter raise 2171, yet its rectangle can
    // still be generated. Bounds of 0 to 20 extended by 2 on the left, 3 on the right and 5 at the
    // bottom give -2 to 23 and 0 to 25; the top extension is not set, so that edge stays at 0.
    BitmapDataObject* target = bitmap(20, 20);
    BitmapFilterObject* shader = filter(classes::ShaderFilter);
    set(shader, "leftExtension", n(2));
    set(shader, "rightExtension", n(3));
    set(shader, "bottomExtension", n(5));
    // The shader filter grows the bitmap's bounds, whatever the rectangle.
    EXPECT_EQ(edges(target->generateFilterRect(rect(4, 4, 10, 10), shader)), (SRECT { -2, 23, 0, 25 }));
    // A colour matrix does not grow.
    EXPECT_EQ(edges(target->generateFilterRect(rect(4, 4, 10, 10), filter(classes::ColorMatrixFilter))),
        (SRECT { 4, 14, 4, 14 }));
}

TEST_F(BitmapDataFilterTest, GenerateFilterRectOnABackedBitmapMakesNoSurface)
{
    auto library = std::make_unique<SBitmapCore>();
    ASSERT_TRUE(library->setup(SBitmapCore::kFormat32, 6, 6));
    // The core gets a plain pointer, and the unique_ptr goes on owning the library bitmap until
    // the test ends.
    auto* core = new BitmapDataCore(player(), library.get());
    BitmapDataObject* backed = hold(BitmapDataObject::wrapCore(toplevel, core));
    core->removeUser(nullptr);
    // Taken after the set-up, so that a surface made there would not be counted against
    // generateFilterRect.
    const int32_t made = surfaces->made;
    EXPECT_EQ(edges(backed->generateFilterRect(rect(0, 0, 6, 6), filter(classes::ColorMatrixFilter))),
        (SRECT { 0, 6, 0, 6 }));
    EXPECT_EQ(surfaces->made, made);
    // The core has no surface of its own either, so working out a rectangle needs the bitmap's
    // size but not its pixels.
    EXPECT_EQ(core->surface(), nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
