// The filter classes through the booted platform library: constants, the
// setters' conversions (which constructors and clone() go through), the
// matrix, displacement and shader classes, and a display object's filters.
#include "gen/platform/BitmapFilterQuality.h"
#include "gen/platform/BitmapFilterType.h"
#include "gen/platform/DisplacementMapFilterMode.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/events/tests/EventTestObjects.h"
#include "render/bitmap/filters/natives/tests/FilterObjectsFixture.h"
#include "render/software/filters/FilterList.h"

namespace tvmplus::player_vm_test {
namespace {

// Drives the filter classes through construction, property access and clone(), and compares what
// is read back with what the native records should hold, so most expectations are round trips
// through a conversion. FilterObjectsTest looks at single objects; DisplayFiltersTest further down
// assigns lists of them to a shape and reads the lists back. Where an assignment is refused,
// raised() gives the error number, and several tests then check that the earlier value still
// stands.
class FilterObjectsTest : public FilterObjectsFixture { };

TEST_F(FilterObjectsTest, ConstantsAndThePlainBase)
{
    EXPECT_EQ(platformlib::BitmapFilterQualityClassSlotsAccess<>(platformClass(classes::BitmapFilterQuality))
                  .HIGH(),
        3);
    EXPECT_EQ(
        textOf(
            platformlib::BitmapFilterTypeClassSlotsAccess<>(platformClass(classes::BitmapFilterType)).FULL()),
        "full");
    EXPECT_EQ(textOf(platformlib::DisplacementMapFilterModeClassSlotsAccess<>(
                  platformClass(classes::DisplacementMapFilterMode))
                         .IGNORE()),
        "ignore");
    auto* plain = make<BitmapFilterObject>(classes::BitmapFilter);
    // The base class can be constructed but has no record of its own: clone() answers null and
    // getFilter() has nothing to give.
    EXPECT_EQ(cloneOf(plain), nullptr);
    EXPECT_EQ(plain->getFilter(), nullptr);
    // The two gradient classes share a record type, so only the kind number tells them apart.
    EXPECT_EQ(make<BitmapFilterObject>(classes::GradientBevelFilter)->getFilterType(), 7);
    EXPECT_EQ(make<BitmapFilterObject>(classes::GradientGlowFilter)->getFilterType(), 4);
}

TEST_F(FilterObjectsTest, ConstructorsConvertAsTheSetters)
{
    // Each argument is out of range and meets its setter's limit: 300 becomes 255, -5 becomes 0
    // and quality 20 becomes 15.
    ScriptObject* blur = make(classes::BlurFilter, { n(300), n(-5), n(20) });
    EXPECT_EQ(number(blur, "blurX"), 255);
    EXPECT_EQ(number(blur, "blurY"), 0);
    EXPECT_EQ(number(blur, "quality"), 15);

    ScriptObject* shadow = make(classes::DropShadowFilter);
    EXPECT_EQ(number(shadow, "distance"), 4);
    // Angles are stored in radians, so 45 comes back through two multiplications and is compared
    // with a tolerance. The other defaults are exact, alpha included, as 255/255 is 1.
    EXPECT_NEAR(number(shadow, "angle"), 45, 1e-12);
    EXPECT_EQ(number(shadow, "color"), 0);
    EXPECT_EQ(number(shadow, "alpha"), 1);
    EXPECT_EQ(number(shadow, "blurX"), 4);
    EXPECT_EQ(number(shadow, "blurY"), 4);
    EXPECT_EQ(number(shadow, "strength"), 1);
    EXPECT_EQ(number(shadow, "quality"), 1);
    for (const char* flag : { "inner", "knockout", "hideObject" })
        EXPECT_EQ(get(shadow, flag), kFalseAtom) << flag;

    ScriptObject* glow = make(classes::GlowFilter);
    EXPECT_EQ(number(glow, "strength"), 2);
    EXPECT_EQ(number(glow, "blurX"), 6);
    // A glow uses the shadow record, which has a distance field, but the class declares no such
    // property, so reading it by name raises 1069.
    EXPECT_EQ(raised([&] { get(glow, "distance"); }), 1069);
}

TEST_F(FilterObjectsTest, PropertyConversions)
{
    struct Case {
        const char* property;
        double value;
        double expected;
    };
    const double nan = std::nan("");
    // Worked values: fmod(400, 360) is 40, and fmod keeps the sign of -90. Alpha 0.5 x 255 is
    // 127.5, stored as 127. Strength 1.001 x 256 is 256.256, stored as 256 and read as 1, while
    // 300 x 256 is 76800, cut to 65280 and read as 255.
    const Case cases[] = {
        { "angle", 400, 40 },
        { "angle", -90, -90 },
        { "alpha", 0.5, 127.0 / 255 },
        { "alpha", 2, 1 },
        { "alpha", nan, 0 },
        { "alpha", -1, 0 },
        { "strength", 300, 255 },
        { "strength", 1.001, 1 },
        { "strength", nan, 0 },
        { "blurX", -1, 0 },
        { "blurY", 300, 255 },
        { "quality", 20, 15 },
        { "quality", -3, 0 },
        { "distance", -7.5, -7.5 },
    };
    for (const Case& c : cases) {
        // A new filter for each row, so that no case sees a value left by the one before.
        ScriptObject* shadow = make(classes::DropShadowFilter);
        set(shadow, c.property, n(c.value));
        EXPECT_NEAR(number(shadow, c.property), c.expected, 1e-12) << c.property << " " << c.value;
    }
    // A NaN blur is kept as it is.
    ScriptObject* blur = make(classes::BlurFilter);
    set(blur, "blurX", n(nan));
    EXPECT_TRUE(std::isnan(number(blur, "blurX")));
}

// Color and alpha share one 32-bit field, and setting either must leave the other's bits alone.
TEST_F(FilterObjectsTest, ColoursKeepTheirAlpha)
{
    ScriptObject* shadow = make(classes::DropShadowFilter);
    set(shadow, "alpha", n(0.5));
    set(shadow, "color", n(0x12345678));
    // The top byte, 0x12, is dropped and does not become the alpha, which stays at the 127 stored
    // before.
    EXPECT_EQ(number(shadow, "color"), 0x345678);
    EXPECT_EQ(number(shadow, "alpha"), 127.0 / 255);

    ScriptObject* bevel = make(classes::BevelFilter);
    set(bevel, "shadowColor", n(0xAB123456));
    set(bevel, "highlightAlpha", n(0));
    EXPECT_EQ(number(bevel, "shadowColor"), 0x123456);
    // The 0xAB in the assigned color has not reached the alpha byte, which still holds the default
    // 255.
    EXPECT_EQ(number(bevel, "shadowAlpha"), 1);
    // Setting the highlight alpha to 0 clears its byte only; the color under it is still the
    // default white.
    EXPECT_EQ(number(bevel, "highlightColor"), 0xFFFFFF);
    EXPECT_EQ(number(bevel, "highlightAlpha"), 0);
}

TEST_F(FilterObjectsTest, BevelTypeWords)
{
    ScriptObject* bevel = make(classes::BevelFilter);
    // The constructor's default, read back as a word derived from the record's flags.
    EXPECT_EQ(text(bevel, "type"), "inner");
    set(bevel, "type", s("full"));
    set(bevel, "type", s("x"));
    EXPECT_EQ(text(bevel, "type"), "full");
    set(bevel, "type", s("outer"));
    EXPECT_EQ(text(bevel, "type"), "outer");
    EXPECT_EQ(raised([&] { set(bevel, "type", s(nullptr)); }), 2007);
    // The refused null was raised before anything was stored.
    EXPECT_EQ(text(bevel, "type"), "outer");
}

TEST_F(FilterObjectsTest, GradientStopsFollowTheAssignmentOrder)
{
    ScriptObject* glow = make(classes::GradientGlowFilter,
        { n(4), n(45), numbers({ 0xFF0000, 0x00FF00 })->toAtom(), numbers({ 1 })->toAtom(),
            numbers({ 0, 128, 255 })->toAtom() });
    // Two colors fix the number of stops at 2. The single alpha is filled up with 1 for the second
    // stop, and the third ratio, 255, has no stop to belong to and is dropped.
    EXPECT_EQ(numbersOf(glow, "colors"), (std::vector<double> { 0xFF0000, 0x00FF00 }));
    EXPECT_EQ(numbersOf(glow, "alphas"), (std::vector<double> { 1, 1 }));
    EXPECT_EQ(numbersOf(glow, "ratios"), (std::vector<double> { 0, 128 }));

    ArrayObject* many = numbers({});
    for (uint32_t i = 0; i < 20; ++i)
        many->setUintProperty(i, n(i));
    set(glow, "colors", many->toAtom());
    // A gradient holds at most 16 stops, so the last four of the twenty colors are cut off without
    // an error.
    EXPECT_EQ(numbersOf(glow, "colors").size(), 16u);
    EXPECT_EQ(raised([&] { set(glow, "ratios", kNullObjectAtom); }), 2007);
}

TEST_F(FilterObjectsTest, CloneReadsTheStoredValuesBack)
{
    ScriptObject* shadow = make(classes::DropShadowFilter, { n(9) });
    set(shadow, "alpha", n(0.3));
    set(shadow, "hideObject", kTrueAtom);
    ScriptObject* copy = cloneOf(shadow);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shadow);
    // 0.3 x 255 is 76.5, stored as 76, so the original already reads 76/255. The clone must land
    // on 76 again and not lose another step to truncation.
    EXPECT_EQ(number(copy, "alpha"), std::trunc(0.3 * 255) / 255);
    EXPECT_EQ(number(copy, "distance"), 9);
    EXPECT_EQ(get(copy, "hideObject"), kTrueAtom);

    // Neither the colors nor the ratios are the defaults, so equal lists show that the stops were
    // carried over.
    ScriptObject* bevel = make(classes::GradientBevelFilter,
        { n(4), n(45), numbers({ 0x123456, 0x654321 })->toAtom(), numbers({ 0.5, 1 })->toAtom(),
            numbers({ 10, 200 })->toAtom() });
    ScriptObject* bevelCopy = cloneOf(bevel);
    EXPECT_EQ(numbersOf(bevelCopy, "colors"), numbersOf(bevel, "colors"));
    EXPECT_EQ(numbersOf(bevelCopy, "ratios"), (std::vector<double> { 10, 200 }));
    // The kind is checked too, because a gradient glow would pass the comparisons above with the
    // same stops.
    EXPECT_EQ(static_cast<BitmapFilterObject*>(bevelCopy)->getFilterType(), 7);
}

TEST_F(FilterObjectsTest, ColourMatrixTakesTheArrayAsItIs)
{
    ScriptObject* matrix = make(classes::ColorMatrixFilter, { numbers({ 2, 3, 4 })->toAtom() });
    // A short array is not laid over the identity: the 17 missing entries become 0.
    std::vector<double> expected(20, 0);
    expected[0] = 2, expected[1] = 3, expected[2] = 4;
    EXPECT_EQ(numbersOf(matrix, "matrix"), expected);
    EXPECT_EQ(raised([&] { set(matrix, "matrix", kNullObjectAtom); }), 2007);
    EXPECT_EQ(numbersOf(cloneOf(matrix), "matrix"), expected);
    // Without an argument the identity stays.
    EXPECT_EQ(numbersOf(make(classes::ColorMatrixFilter), "matrix")[6], 1);
}

// The element store grows to fit matrixX x matrixY but keeps its size when the product falls.
TEST_F(FilterObjectsTest, ConvolutionSizesNeverShrinkTheStore)
{
    ScriptObject* kernel
        = make(classes::ConvolutionFilter, { n(3), n(3), numbers({ 1, 2, 3, 4, 5, 6, 7, 8, 9 })->toAtom() });
    set(kernel, "matrixX", n(2));
    // 2 x 3 needs six elements, yet all nine are still there.
    EXPECT_EQ(numbersOf(kernel, "matrix").size(), 9u);
    set(kernel, "matrixX", n(4));
    const std::vector<double> grown = numbersOf(kernel, "matrix");
    // 4 x 3 needs twelve. The nine old values keep their flat positions, so they are not moved to
    // fit the longer rows, and the three new ones are 0.
    ASSERT_EQ(grown.size(), 12u);
    EXPECT_EQ(grown[8], 9);
    EXPECT_EQ((std::vector<double>(grown.begin() + 9, grown.end())), (std::vector<double> { 0, 0, 0 }));

    struct Case {
        double value;
        double expected;
    };
    // matrixX is clamped to 0..15, fractions are cut toward zero, and NaN counts as 0.
    for (const Case& c : { Case { 20, 15 }, Case { -1, 0 }, Case { 2.9, 2 }, Case { std::nan(""), 0 } }) {
        set(kernel, "matrixX", n(c.value));
        EXPECT_EQ(number(kernel, "matrixX"), c.expected) << c.value;
    }
}

// An element whose conversion runs script code that assigns the size
// again: the inner assignment does nothing.
TEST_F(FilterObjectsTest, AMatrixAssignmentReenteredFromAConversionDoesNothing)
{
    ScriptObject* kernel
        = make(classes::ConvolutionFilter, { n(3), n(3), numbers({ 1, 2, 3, 4, 5, 6, 7, 8, 9 })->toAtom() });
    ClassClosure* objects = toplevel->getBuiltinClass(builtinlib::classes::Object);
    Atom receiver[1] = { objects->toAtom() };
    ScriptObject* element = hold(atomPointer<ScriptObject>(objects->construct(0, receiver)));
    bool ran = false;
    // The listener stands in as the element's valueOf, so it runs while the outer assignment below
    // is converting that element. Both of its own assignments must be ignored, as either one would
    // change the store being filled.
    TestListener* valueOf = hold(listener([&](EventObject*) {
        ran = true;
        set(kernel, "matrixX", n(5));
        set(kernel, "matrix", numbers({ 7 })->toAtom());
    }));
    set(element, "valueOf", valueOf->toAtom());
    ArrayObject* values = numbers({});
    values->setUintProperty(0, element->toAtom());
    set(kernel, "matrix", values->toAtom());
    // Without this the test could pass merely because the conversion never called back.
    EXPECT_TRUE(ran);
    // The inner 5 was dropped, so the outer assignment still worked with 3 x 3.
    EXPECT_EQ(number(kernel, "matrixX"), 3);
    const std::vector<double> stored = numbersOf(kernel, "matrix");
    ASSERT_EQ(stored.size(), 9u);
    // The listener gives no number, so the element converts to NaN. The inner array's 7 must not
    // show up here.
    EXPECT_TRUE(std::isnan(stored[0]));
    // The outer array has one element; the other eight places are filled with 0.
    EXPECT_EQ(stored[1], 0);
    // Once the copy is over, assignments work again.
    set(kernel, "matrixX", n(5));
    // Shows that the block on nested assignments ends with the outer one and does not stay on the
    // object.
    EXPECT_EQ(number(kernel, "matrixX"), 5);
}

TEST_F(FilterObjectsTest, DisplacementMapProperties)
{
    ScriptObject* map = make(classes::DisplacementMapFilter);
    EXPECT_EQ(text(map, "mode"), "wrap");
    set(map, "mode", s("ignore"));
    EXPECT_EQ(text(map, "mode"), "ignore");
    // Mode words are matched by case and unknown ones are refused with 2008, unlike a bevel's
    // type, where any other word means "full".
    EXPECT_EQ(raised([&] { set(map, "mode", s("WRAP")); }), 2008);
    EXPECT_EQ(text(map, "mode"), "ignore");

    struct Case {
        double value;
        double expected;
    };
    // Scales are limited to -65535..65535, and values inside the range keep their fraction.
    for (const Case& c : { Case { 100000, 65535 }, Case { -100000, -65535 }, Case { 0.5, 0.5 } }) {
        set(map, "scaleX", n(c.value));
        EXPECT_EQ(number(map, "scaleX"), c.expected) << c.value;
    }
    set(map, "scaleY", n(std::nan("")));
    // NaN passes the limits unchanged here, while a convolution's matrixX turns it into 0.
    EXPECT_TRUE(std::isnan(number(map, "scaleY")));

    set(map, "mapPoint", point(2.7, -2.7)->toAtom());
    ScriptObject* at = object(map, "mapPoint");
    // Coordinates are cut toward zero: 2.7 gives 2 and -2.7 gives -2, where rounding down would
    // give -3.
    EXPECT_EQ(number(at, "x"), 2);
    EXPECT_EQ(number(at, "y"), -2);
    EXPECT_EQ(raised([&] { set(map, "mapPoint", kNullObjectAtom); }), 2007);
}

TEST_F(FilterObjectsTest, TheMapBitmapIsSharedNotCopied)
{
    BitmapDataObject* pixels = bitmap(4, 4);
    ScriptObject* map = make(classes::DisplacementMapFilter, { pixels->toAtom() });
    // A filter constructed without a map reads null, although null cannot be assigned later, as
    // the 2007 below shows.
    EXPECT_EQ(get(make(classes::DisplacementMapFilter), "mapBitmap"), kNullObjectAtom);
    auto* first = dynamic_cast<BitmapDataObject*>(object(map, "mapBitmap"));
    auto* second = dynamic_cast<BitmapDataObject*>(object(map, "mapBitmap"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each read of mapBitmap makes a new script object around the same pixels, so compare
    // bitmapCore() and not the objects.
    EXPECT_NE(first, second);
    EXPECT_NE(first, pixels);
    EXPECT_EQ(first->bitmapCore(), pixels->bitmapCore());
    EXPECT_EQ(second->bitmapCore(), pixels->bitmapCore());
    EXPECT_EQ(raised([&] { set(map, "mapBitmap", kNullObjectAtom); }), 2007);
    // A clone shares the map.
    auto* copied = dynamic_cast<BitmapDataObject*>(object(cloneOf(map), "mapBitmap"));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->bitmapCore(), pixels->bitmapCore());
}

TEST_F(FilterObjectsTest, ShaderFilterExtensionsMoveOneEdgeEach)
{
    ScriptObject* filter = make(classes::ShaderFilter);
    set(filter, "rightExtension", n(10));
    set(filter, "topExtension", n(3));
    // The two extensions are set to different values so that a setter writing to the wrong edge
    // would show up in one of the four reads.
    EXPECT_EQ(number(filter, "rightExtension"), 10);
    EXPECT_EQ(number(filter, "topExtension"), 3);
    EXPECT_EQ(number(filter, "leftExtension"), 0);
    EXPECT_EQ(number(filter, "bottomExtension"), 0);
    // A negative extension raises 2006 before anything is stored; the edge keeps 0 and its
    // neighbour keeps 10.
    EXPECT_EQ(raised([&] { set(filter, "leftExtension", n(-1)); }), 2006);
    EXPECT_EQ(number(filter, "leftExtension"), 0);
    EXPECT_EQ(number(filter, "rightExtension"), 10);
    // Shader filters answer null from clone(), unlike the other concrete filters cloned in these
    // tests.
    EXPECT_EQ(cloneOf(filter), nullptr);
}

TEST_F(FilterObjectsTest, ShaderFilterNeedsAShaderWithByteCode)
{
    ScriptObject* filter = make(classes::ShaderFilter);
    EXPECT_EQ(get(filter, "shader"), kNullObjectAtom);
    EXPECT_EQ(raised([&] { set(filter, "shader", kNullObjectAtom); }), 2007);
    // A Shader made without byte code has null data. That differs from passing no shader at all:
    // null raises 2007, a shader without data 2171.
    ScriptObject* empty = make(classes::Shader);
    EXPECT_EQ(get(empty, "data"), kNullObjectAtom);
    EXPECT_EQ(raised([&] { set(filter, "shader", empty->toAtom()); }), 2171);
    // The constructor refuses it with the same error as the setter.
    EXPECT_EQ(raised([&] { make(classes::ShaderFilter, { empty->toAtom() }); }), 2171);
    // Three arbitrary bytes are enough for the shader to have data, and the filter accepts it;
    // assigning the filter to a display object is what refuses such a program later.
    ScriptObject* coded = make(classes::Shader, { bytes({ 1, 2, 3 })->toAtom() });
    EXPECT_NE(object(coded, "data"), nullptr);
    set(filter, "shader", coded->toAtom());
    // The shader comes back as the very object assigned, in contrast to a displacement filter's
    // mapBitmap.
    EXPECT_EQ(object(filter, "shader"), coded);
}

TEST_F(FilterObjectsTest, ShaderJobAndEvent)
{
    ScriptObject* job = make(classes::ShaderJob);
    EXPECT_EQ(number(job, "width"), 0);
    EXPECT_EQ(number(job, "height"), 0);
    EXPECT_EQ(get(job, "target"), kNullObjectAtom);
    // Both the shader and the target are null here, so the sizes are kept without anything to run
    // or write to.
    ScriptObject* sized = make(classes::ShaderJob, { kNullObjectAtom, kNullObjectAtom, n(5), n(7) });
    EXPECT_EQ(number(sized, "width"), 5);
    EXPECT_EQ(number(sized, "height"), 7);

    ScriptObject* vector = numbers({});
    auto* vectors = static_cast<VectorClass*>(toplevel->getBuiltinClass(builtinlib::classes::Vector));
    vector = hold(vectors->newTypedVector(toplevel->getBuiltinClass(builtinlib::classes::Number), 2));
    ScriptObject* event = make(classes::ShaderEvent,
        { s("complete"), kFalseAtom, kFalseAtom, kNullObjectAtom, kNullObjectAtom, vector->toAtom() });
    const Atom copy = callByDispatchId(toplevel, event, platformlib::EventDispatch::clone);
    ASSERT_TRUE(atomIsObject(copy));
    ScriptObject* copied = atomPointer<ScriptObject>(copy);
    EXPECT_NE(copied, event);
    // clone() makes a new event that refers to the same vector; the elements are not duplicated.
    EXPECT_EQ(object(copied, "vector"), vector);
    EXPECT_EQ(text(copied, "type"), "complete");
}

// --- A display object's filters ----------------------------------------------------------------

class DisplayFiltersTest : public FilterObjectsFixture {
protected:
    DisplayObjectObject* shape() { return make<DisplayObjectObject>(classes::Shape); }
    // A null filter is stored as a null element, which the refusal tests rely on.
    ArrayObject* list(std::initializer_list<ScriptObject*> filters)
    {
        ArrayObject* array = numbers({});
        uint32_t i = 0;
        for (ScriptObject* f : filters)
            array->setUintProperty(i++, f ? f->toAtom() : kNullObjectAtom);
        return array;
    }
    // Every call reads the property afresh and so gives new filter objects. Elements that are not
    // objects become null entries, which keeps the indexes in step with the array.
    std::vector<ScriptObject*> filtersOf(ScriptObject* o)
    {
        std::vector<ScriptObject*> out;
        auto* array = dynamic_cast<ArrayObject*>(object(o, "filters"));
        for (uint32_t i = 0; array && i < array->getLengthProperty(); ++i) {
            const Atom a = array->getUintProperty(i);
            out.push_back(atomIsObject(a) ? hold(atomPointer<ScriptObject>(a)) : nullptr);
        }
        return out;
    }
};

TEST_F(DisplayFiltersTest, ReadingGivesNewObjectsEqualToTheRecords)
{
    DisplayObjectObject* node = shape();
    // A shape that never had filters reads as an empty list.
    EXPECT_TRUE(filtersOf(node).empty());
    // Distance 9 and angle 90 differ from the constructor's 4 and 45, so reading them back proves
    // that the record was copied into the new object.
    ScriptObject* shadow = make(classes::DropShadowFilter, { n(9), n(90) });
    ScriptObject* glow
        = make(classes::GradientGlowFilter, { n(2), n(0), numbers({ 0xFF, 0xFF00 })->toAtom() });
    set(glow, "type", s("full"));
    set(node, "filters", list({ shadow, glow })->toAtom());
    // Holding filters is one of the reasons a node requests a render target, and the assignment
    // has to set that bit.
    EXPECT_TRUE(node->node()->ownTarget()->requestedReasons & RenderTarget::kHasFilters);

    const std::vector<ScriptObject*> back = filtersOf(node);
    ASSERT_EQ(back.size(), 2u);
    // What is read is built from the native record, not the object that was assigned.
    EXPECT_NE(back[0], shadow);
    EXPECT_EQ(number(back[0], "distance"), 9);
    EXPECT_NEAR(number(back[0], "angle"), 90, 1e-12);
    EXPECT_EQ(static_cast<BitmapFilterObject*>(back[1])->getFilterType(), 4);
    EXPECT_EQ(numbersOf(back[1], "colors"), (std::vector<double> { 0xFF, 0xFF00 }));
    EXPECT_EQ(text(back[1], "type"), "full");
    EXPECT_EQ(number(back[1], "distance"), 2);
}

TEST_F(DisplayFiltersTest, AFilterChangedAfterTheAssignmentChangesNothing)
{
    DisplayObjectObject* node = shape();
    ScriptObject* blur = make(classes::BlurFilter, { n(2), n(2) });
    set(node, "filters", list({ blur })->toAtom());
    set(blur, "blurX", n(20));
    // The node took a copy of the record at assignment, so the later blurX of 20 is not seen until
    // the list is assigned again.
    EXPECT_EQ(number(filtersOf(node)[0], "blurX"), 2);
    set(node, "filters", list({ blur })->toAtom());
    EXPECT_EQ(number(filtersOf(node)[0], "blurX"), 20);
    set(node, "filters", kNullObjectAtom);
    EXPECT_TRUE(filtersOf(node).empty());
    // Assigning null clears the list and also withdraws the reason for the render target.
    EXPECT_FALSE(node->node()->ownTarget()->requestedReasons & RenderTarget::kHasFilters);
}

// The cached surface draws from copies of its own; every assignment tells
// it, the clearing one too.
TEST_F(DisplayFiltersTest, AnAssignmentReachesTheCachedSurface)
{
    // The hook is a plain function pointer, so its lambda cannot capture; a static is reachable
    // without one. It outlives the test, hence the clear() for repeated runs.
    static std::vector<int32_t> told;
    told.clear();
    const CachedSurfaceHooks recording { .calcNode = nullptr,
        .afterChildren = nullptr,
        .drawNode = nullptr,
        .filtersChanged = [](SObject* node, CorePlayer*) {
            // The hook reads the node's own list, so it must be called after the list has been
            // replaced. A cleared node may have no list at all, which counts as 0.
            const FilterList* list = node->ownTarget()->filters;
            told.push_back(list ? list->count() : 0);
        } };
    CachedSurfaceHooks::install(&recording);
    DisplayObjectObject* node = shape();
    set(node, "filters", list({ make(classes::BlurFilter), make(classes::GlowFilter) })->toAtom());
    set(node, "filters", kNullObjectAtom);
    // The table is a local registered by address and has to be withdrawn before it goes out of
    // scope.
    CachedSurfaceHooks::install(nullptr);
    // One entry for each assignment: two filters, then none after the null.
    EXPECT_EQ(told, (std::vector<int32_t> { 2, 0 }));
}

TEST_F(DisplayFiltersTest, RefusedElementsLeaveTheFiltersAsTheyWere)
{
    DisplayObjectObject* node = shape();
    set(node, "filters", list({ make(classes::BlurFilter) })->toAtom());
    ScriptObject* coded = make(classes::Shader, { bytes({ 1 })->toAtom() });
    ScriptObject* bound = make(classes::ShaderFilter, { coded->toAtom() });
    struct Case {
        const char* what;
        ScriptObject* element;
        int32_t error;
    };
    // Three kinds of refusal: 2005 for an element that is no concrete filter, 2171 for a shader
    // filter whose shader is unset, and 2004 for one that has byte code but no program to run.
    const Case cases[] = {
        { "null", nullptr, 2005 },
        { "not a filter", point(1, 2), 2005 },
        { "a plain BitmapFilter", make(classes::BitmapFilter), 2005 },
        { "a shader filter without a shader", make(classes::ShaderFilter), 2171 },
        { "a shader filter with byte code", bound, 2004 },
    };
    for (const Case& c : cases) {
        std::string message;
        // A valid glow stands before the refused element. If elements were stored as they were
        // checked, the glow would have replaced the blur by the time the error is raised.
        EXPECT_EQ(raised(
                      [&] {
                          set(node, "filters", list({ make(classes::GlowFilter), c.element })->toAtom());
                      },
                      &message),
            c.error)
            << c.what;
        ASSERT_EQ(filtersOf(node).size(), 1u) << c.what;
        // Kind 1 is the blur assigned at the start, so neither the glow nor a part of the new list
        // was kept.
        EXPECT_EQ(static_cast<BitmapFilterObject*>(filtersOf(node)[0])->getFilterType(), 1) << c.what;
    }
    std::string message;
    raised([&] { set(node, "filters", list({ nullptr })->toAtom()); }, &message);
    // The message names the element by its zero-based index in the array, here 0 as the null is
    // the only element.
    EXPECT_NE(message.find("Parameter 0 is of the incorrect type. Should be type Filter."), std::string::npos)
        << message;
}

} // namespace
} // namespace tvmplus::player_vm_test
