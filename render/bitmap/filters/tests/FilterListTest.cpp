// render/bitmap/filters/tests/FilterListTest.cpp: movie filter lists read
// from tag bytes, alone and inside writer-made placement tags.
#include "render/software/filters/FilterList.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/FilterListHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/movie/BitReader.h"
#include "player/movie/tests/TimelineSupport.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/FilterListEntry.h"
#include "tools/movie/BitWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace qmvwriter;

// Goes through the writer's own list encoder, so the first byte is the filter count. Tests that
// need a count that disagrees with the records overwrite byte 0 of the result.
std::vector<uint8_t> listBytes(const std::vector<FilterRecord>& filters)
{
    BitWriter out;
    writeFilterList(out, filters);
    return out.take();
}

// The list read from bytes whose first tagLength make the tag; the rest
// belongs to what follows it.
struct Read {
    FilterList list;
    // Starts at -1, a value the reader is not expected to return, since 0 already stands for a
    // list that ended early.
    int32_t result = -1;
    int32_t position = -1;
    bool error = false;
};
// The reader gets the whole buffer, but setEnd narrows it to the first tagLength bytes. Bytes
// beyond that are really there, so a reader that ran past the tag would pick them up and show it
// in position or in the values. A list read in full returns the position after its last record,
// which is the tag's length here; one that ends early returns 0.
std::unique_ptr<Read> readList(const std::vector<uint8_t>& bytes, size_t tagLength)
{
    // Without the record readers readFromTag reads nothing and reports an error, so they are
    // registered on each call, whatever the test before left in place.
    installFilterListReader();
    auto read = std::make_unique<Read>();
    BitReader r;
    r.init(bytes.data(), 0, int32_t(bytes.size()));
    r.setEnd(int32_t(tagLength));
    read->result = read->list.readFromTag(r);
    read->position = r.position();
    read->error = r.error();
    return read;
}

// Walks nextFilter from the head, so index is the order of the records in the tag. The result is
// null both when the list is too short and when the filter there is of another kind, so one null
// check by the caller covers both.
template <class T> const T* filterAt(const FilterList& list, int index)
{
    const ListedFilter* f = list.first();
    for (int i = 0; f && i < index; ++i)
        f = f->nextFilter;
    return dynamic_cast<const T*>(f);
}

// Blur, angle and distance are 16.16 fixed point: 0x28000 / 0x10000 = 2.5, -0x10000 is -1.0 and
// 0x50000 is 5.0. Strength is a plain integer that reads back unchanged. Quality 31 has five bits
// set, so a reader that kept fewer of them would be noticed.
const DropShadowFilterRecord kShadow { .color = { 0x10, 0x20, 0x30, 0x80 },
    .blurX = 0x28000,
    .blurY = 0x1000000, // 256: capped
    .angle = -0x10000,
    .distance = 0x50000,
    .strength = 300,
    .inner = true,
    .knockout = false,
    .showObject = false,
    .quality = 31 };
// In 16.16 fixed point these are 0.5 and 3.0. The two amounts differ so that swapped axes would
// show.
const BlurFilterRecord kBlur { .blurX = 0x8000, .blurY = 0x30000, .quality = 2 };
ColorMatrixFilterRecord colourMatrix()
{
    // Three entries are changed and the rest keep the record's defaults. Entry 6 is among those
    // left alone and is expected back as 1. Entry 19 is the last one, so a matrix read one value
    // short would be caught.
    ColorMatrixFilterRecord m;
    m.matrix[0] = 0.5f;
    m.matrix[4] = 20;
    m.matrix[19] = -1.25f;
    return m;
}

// Used both for a list read directly and for one read inside a placement tag, so both paths must
// give the same values. An ASSERT that fails here leaves only this helper; the calling test goes
// on.
void expectWrittenValues(const FilterList& list)
{
    ASSERT_EQ(list.count(), 3);
    const auto* shadow = filterAt<SDropShadowFilter>(list, 0);
    const auto* blur = filterAt<SBlurFilter>(list, 1);
    const auto* matrix = filterAt<SColorMatrixFilter>(list, 2);
    ASSERT_TRUE(shadow && blur && matrix);
    EXPECT_EQ(shadow->filterType(), kDropShadowFilter);
    // The record holds red 0x10, green 0x20, blue 0x30 and alpha 0x80; the filter packs them with
    // alpha in the top byte.
    EXPECT_EQ(shadow->color, 0x80102030u);
    // A drop shadow record has no second colour, so the filter's default, opaque black, has to
    // survive the read.
    EXPECT_EQ(shadow->secondColor, 0xFF000000u);
    EXPECT_EQ(shadow->blurX, 2.5);
    // 0x1000000 / 0x10000 is 256, which the reader cuts to 255.
    EXPECT_EQ(shadow->blurY, 255.0);
    EXPECT_EQ(shadow->angle, -1.0);
    EXPECT_EQ(shadow->distance, 5.0);
    EXPECT_EQ(shadow->strength, 300);
    EXPECT_EQ(shadow->inner, 1);
    EXPECT_EQ(shadow->knockout, 0);
    EXPECT_EQ(shadow->showObject, 0);
    EXPECT_EQ(shadow->quality, 31);
    EXPECT_EQ(shadow->full, 0);
    EXPECT_EQ(blur->blurX, 0.5);
    EXPECT_EQ(blur->blurY, 3.0);
    EXPECT_EQ(blur->quality, 2);
    EXPECT_EQ(matrix->matrix[0], 0.5f);
    EXPECT_EQ(matrix->matrix[4], 20.0f);
    EXPECT_EQ(matrix->matrix[6], 1.0f);
    EXPECT_EQ(matrix->matrix[19], -1.25f);
    // The links are checked backwards too: nothing before the first filter, and the blur before
    // the last. Walking nextFilter alone would not notice a wrong prevFilter.
    EXPECT_EQ(list.first()->prevFilter, nullptr);
    EXPECT_EQ(list.last(), matrix);
    EXPECT_EQ(matrix->prevFilter, blur);
}

TEST(FilterListTest, RecordsKeepTheWrittenValues)
{
    const std::vector<uint8_t> bytes = listBytes({ kShadow, kBlur, colourMatrix() });
    const auto read = readList(bytes, bytes.size());
    EXPECT_EQ(read->result, int32_t(bytes.size()));
    EXPECT_FALSE(read->error);
    expectWrittenValues(read->list);
}

// Blur amounts above 255 are capped; a colour matrix record picks its kernel.
TEST(FilterListTest, RecordsCapBlurAndPrepareTheMatrix)
{
    // 0xFFFFFFFF is just under 65536 when read as unsigned. Read as signed it would be a tiny
    // negative amount and slip below the cap, so this value checks the sign as well as the limit.
    const BlurFilterRecord wide { .blurX = 0x1000000, .blurY = 0xFFFFFFFF, .quality = 1 };
    const std::vector<uint8_t> bytes = listBytes({ wide, colourMatrix() });
    const auto read = readList(bytes, bytes.size());
    const auto* blur = filterAt<SBlurFilter>(read->list, 0);
    const auto* matrix = filterAt<SColorMatrixFilter>(read->list, 1);
    ASSERT_TRUE(blur && matrix);
    EXPECT_EQ(blur->blurX, 255.0);
    EXPECT_EQ(blur->blurY, 255.0);
    // The filter has not been applied yet, so the fixed-point matrix must have been prepared while
    // the record was read. Entry 4 was written as 20 and is held multiplied by 2048, that is
    // 40960.
    EXPECT_EQ(matrix->fixedReady, 1);
    EXPECT_EQ(matrix->fixedMatrix[4], 20 * 2048);
}

// Glow, bevel and the gradient kinds keep their own defaults for what their
// records lack; a gradient keeps at most 16 stops; a kernel its entries.
TEST(FilterListTest, TheOtherKindsRecords)
{
    // The bodies are written by hand and wrapped in raw records, so this test does not depend on
    // the writer's own encoding of these kinds. Amounts are 16.16 again: 0x10000 is 1.0 and
    // 0x20000 is 2.0.
    BitWriter glow;
    glow.u32(0xFF00FF00); // colour
    glow.u32(0x10000);
    glow.u32(0x20000);
    glow.u16(256);
    glow.u8(0x20 | 3); // show object, quality 3
    BitWriter gradient;
    // One stop more than the filter keeps. All 17 colours and then all 17 ratios must still be
    // consumed, or strength and the flags would be taken from the wrong bytes and the convolution
    // record after them would be lost too.
    gradient.u8(17);
    for (int i = 0; i < 17; ++i)
        gradient.u32(0xFF000000u | uint32_t(i));
    for (int i = 0; i < 17; ++i)
        gradient.u8(uint32_t(i * 10));
    for (int i = 0; i < 4; ++i)
        gradient.u32(0x10000);
    gradient.u16(512);
    gradient.u8(0x10 | 5); // full, quality 5
    BitWriter kernel;
    // A kernel of 2 columns and 1 row, so exactly two matrix entries follow the divisor and the
    // bias. The floats are written as their bit patterns.
    kernel.u8(2);
    kernel.u8(1);
    kernel.u32(0x40000000); // divisor 2
    kernel.u32(0);
    kernel.u32(0x3F800000); // 1
    kernel.u32(0xBF800000); // -1
    // Written low byte first, so the bytes in the tag are 44 33 22 11, taken as red, green, blue
    // and alpha. Packed with alpha on top that gives 0x11443322.
    kernel.u32(0x11223344); // red 0x44, green 0x33, blue 0x22, alpha 0x11
    kernel.u8(0x02); // clamp only
    // The gradient stands between the other two, so a wrong length for it would also spoil the
    // kernel's values.
    const std::vector<uint8_t> bytes = listBytes({ RawFilterRecord { 2, glow.take() },
        RawFilterRecord { 7, gradient.take() }, RawFilterRecord { 5, kernel.take() } });
    const auto read = readList(bytes, bytes.size());
    ASSERT_EQ(read->result, int32_t(bytes.size()));
    ASSERT_EQ(read->list.count(), 3);
    const auto* g = filterAt<SGlowFilter>(read->list, 0);
    const auto* bevel = filterAt<SGradientFilter>(read->list, 1);
    const auto* conv = filterAt<SConvolutionFilter>(read->list, 2);
    ASSERT_TRUE(g && bevel && conv);
    EXPECT_EQ(g->filterType(), kGlowFilter);
    EXPECT_EQ(g->color, 0xFF00FF00u);
    EXPECT_EQ(g->blurY, 2.0);
    // Glow shares its fields with the drop shadow, but its record has no angle or distance; both
    // must be 0, or the glow would be shifted.
    EXPECT_EQ(g->angle, 0.0);
    EXPECT_EQ(g->distance, 0.0);
    EXPECT_EQ(g->quality, 3);
    EXPECT_EQ(g->showObject, 1);
    EXPECT_EQ(bevel->filterType(), kGradientBevelFilter);
    EXPECT_EQ(bevel->twoSided, 1);
    EXPECT_EQ(bevel->gradientCount, 16);
    // Stop 15 was written as 0xFF00000F. Its low byte is red, so 15 moves up to bits 16 to 23. The
    // ratio of that stop is 15 * 10 = 150; the stop with ratio 160 is the one dropped.
    EXPECT_EQ(bevel->gradientColors[15], 0xFF0F0000u); // red 15, alpha 255
    EXPECT_EQ(bevel->ratios[15], 150);
    EXPECT_EQ(bevel->strength, 512);
    EXPECT_EQ(bevel->full, 1);
    EXPECT_EQ(bevel->inner, 0);
    EXPECT_EQ(bevel->quality, 5);
    EXPECT_EQ(conv->matrixX, 2);
    EXPECT_EQ(conv->matrix, std::vector<float>({ 1.0f, -1.0f }));
    EXPECT_EQ(conv->divisor, 2.0f);
    EXPECT_EQ(conv->color, 0x11443322u);
    EXPECT_EQ(conv->preserveAlpha, 0);
    EXPECT_EQ(conv->clamp, 1);
}

// Lists that end early or carry unknown types, with what follows the tag
// (0xEE bytes) never read.
TEST(FilterListTest, ListsThatEndEarlyOrSkip)
{
    const std::vector<uint8_t> blur = listBytes({ kBlur });
    // One tag and what reading it must give. A tag that merely ends before its count is met is no
    // reader error, while one that cuts a record in half is; both return 0 and keep the filters
    // got so far.
    struct Case {
        const char* what;
        std::vector<uint8_t> tag;
        int32_t result; // -1: the tag's length
        int count;
        bool error;
    };
    // The two unknown types have empty bodies, so each takes a single byte in the list. The blur
    // between them decodes correctly only if the first is skipped by exactly that byte.
    std::vector<uint8_t> unknown
        = listBytes({ RawFilterRecord { 9, {} }, kBlur, RawFilterRecord { 200, {} } });
    std::vector<uint8_t> countTooLarge = blur;
    // The count now promises three records where the tag holds one.
    countTooLarge[0] = 3;
    // Three bytes less takes away the quality and the end of blurY, while blurX stays whole.
    std::vector<uint8_t> cutRecord(blur.begin(), blur.end() - 3);
    const Case cases[] = {
        { "no filters", { 0 }, -1, 0, false },
        { "unknown types skip their type byte alone", unknown, -1, 1, false },
        { "the tag ends before the count is met", countTooLarge, 0, 1, false },
        { "a record cut by the tag's end", cutRecord, 0, 1, true },
        { "no count byte", {}, 0, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.tag;
        // Twelve bytes are more than the cut record lacks. A reader that ignored the tag's end
        // could therefore complete the record from them without an error.
        bytes.insert(bytes.end(), 12, 0xEE);
        const auto read = readList(bytes, c.tag.size());
        EXPECT_EQ(read->result, c.result < 0 ? int32_t(c.tag.size()) : c.result);
        EXPECT_EQ(read->list.count(), c.count);
        EXPECT_EQ(read->error, c.error);
        EXPECT_LE(read->position, int32_t(c.tag.size()));
        // A list without filters has no first one to look at.
        if (c.count) {
            EXPECT_EQ(read->list.first()->filterType(), kBlurFilter);
        }
    }
    // The record cut short keeps zeros for what the tag lacks.
    const auto cut = readList(cutRecord, cutRecord.size());
    const auto* b = filterAt<SBlurFilter>(cut->list, 0);
    ASSERT_NE(b, nullptr);
    // blurX came before the cut and keeps its 0.5. blurY was written as 3.0 and quality as 2, yet
    // both read as 0.
    EXPECT_EQ(b->blurX, 0.5);
    EXPECT_EQ(b->blurY, 0.0);
    EXPECT_EQ(b->quality, 0);
}

// Returns a bare pointer that nothing owns yet; the callers pass it straight to append.
SBitmapFilter* blurOf(double amount)
{
    auto* f = new SBlurFilter;
    f->blurX = amount;
    return f;
}

SBitmapFilter* glowOf(uint32_t color)
{
    auto* f = new SGlowFilter;
    f->color = color;
    return f;
}

TEST(FilterListTest, EqualityFollowsOrderAndAssignCopies)
{
    // The same two filters in opposite order, made separately, so equality cannot come from shared
    // pointers.
    FilterList a, b;
    a.append(blurOf(3));
    a.append(glowOf(0xFF00FF00));
    b.append(glowOf(0xFF00FF00));
    b.append(blurOf(3));
    EXPECT_TRUE(a.equals(a));
    EXPECT_FALSE(a.equals(b)) << "the same filters in another order differ";
    FilterList c;
    c.assign(a);
    EXPECT_TRUE(c.equals(a));
    EXPECT_NE(c.first(), a.first()) << "assign links clones";
    // Changing the clone must leave the original alone: c no longer equals a because only c's blur
    // became 4. The cast holds because the first filter appended was a blur.
    static_cast<SBlurFilter*>(c.first())->blurX = 4;
    EXPECT_FALSE(c.equals(a));
    // Assigning a list to itself must not clear it before the copy is made; both filters are still
    // there afterwards.
    c.assign(c);
    EXPECT_EQ(c.count(), 2);
    c.append(blurOf(1));
    EXPECT_FALSE(c.equals(a)) << "counts differ";
    FilterList empty;
    // An empty source clears the target, and both end pointers must go back to null along with the
    // count.
    c.assign(empty);
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.first(), nullptr);
    EXPECT_EQ(c.last(), nullptr);
}

TEST(FilterListTest, WithoutRecordReadersNothingIsRead)
{
    // The registered readers are shared by the whole process, so this takes them away for everyone
    // until they are installed again at the end. The checks between are EXPECTs, which do not
    // leave the test early, so the restoring call is reached even when one fails.
    setFilterRecordReaders(nullptr);
    const std::vector<uint8_t> bytes = listBytes({ kBlur });
    BitReader r;
    r.init(bytes.data(), 0, int32_t(bytes.size()));
    r.setEnd(int32_t(bytes.size()));
    FilterList list;
    // The bytes are a valid list, so the 0 and the error come from the missing readers alone.
    EXPECT_EQ(list.readFromTag(r), 0);
    EXPECT_TRUE(r.error());
    EXPECT_EQ(list.count(), 0);
    // Puts the shared readers back for the tests that run after this one.
    installFilterListReader();
}

class LegacyFilterArrayTest : public LegacyPlayerFixture {
protected:
    // vexa.filters.BlurFilter and GlowFilter with prototypes.
    void defineFilterClasses()
    {
        // The classes are looked up by path from the global object, so the nested objects vexa and
        // filters are built first and each class is hung below them.
        LegacyScriptObject* global = player()->getGlobalObject(true);
        LegacyScriptObject* vexa = newObject();
        LegacyScriptObject* filters = newObject();
        global->setMemberByName("vexa", object(vexa), 0);
        vexa->setMemberByName("filters", object(filters), 0);
        // A plain object with a prototype member is enough for toLegacyArray to make real filter
        // wrappers; no constructor is run.
        for (const char* name : { "BlurFilter", "GlowFilter" }) {
            LegacyScriptObject* classObject = newObject();
            classObject->setMemberByName("prototype", object(newObject()), 0);
            filters->setMemberByName(name, object(classObject), 0);
        }
    }
};

// Filters wrapped as legacy objects come back as equal clones; without the
// script classes in the global object the wrappers are plain objects,
// which carry no filter.
TEST_F(LegacyFilterArrayTest, ArraysRoundTripThroughFilterClasses)
{
    FilterList list;
    list.append(blurOf(6));
    list.append(glowOf(0xFF123456));
    // First without the classes: the array still has one element for each filter, but
    // fromLegacyArray finds no filter in any of them and the list stays empty.
    const ScriptAtom plain = list.toLegacyArray(player());
    ASSERT_TRUE(plain.isObject());
    EXPECT_EQ(plain.objectValue()->getLength(), 2);
    FilterList back;
    back.fromLegacyArray(plain);
    EXPECT_EQ(back.count(), 0);

    defineFilterClasses();
    const ScriptAtom wrapped = list.toLegacyArray(player());
    ScriptAtom first;
    wrapped.objectValue()->getElementAt(0, &first);
    EXPECT_EQ(first.objectValue()->kind(), 29);
    EXPECT_NE(legacyNativeFilter(first), list.first()) << "the wrapper holds its own clone";
    // Other elements are skipped.
    wrapped.objectValue()->push(number(4), 0);
    // The array now has three elements, yet the list read back equals the original two filters.
    // The target is replaced, not added to.
    back.fromLegacyArray(wrapped);
    EXPECT_TRUE(back.equals(list));
    // A value that is no array empties the list.
    back.fromLegacyArray(number(1));
    EXPECT_EQ(back.count(), 0);
}

// The node's legacy filters accessor: the list lives on the node's own
// target, asks for a surface while it holds a filter, and reads back as
// new filter objects.
TEST_F(LegacyFilterArrayTest, ANodesFiltersAccessorKeepsTheListOnItsOwnTarget)
{
    installFilterListReader();
    defineFilterClasses();
    // A new node starts without a target of its own, so the checks below can tell which call
    // creates one.
    SObject* node = SObject::create(gc(), nullptr);
    ScriptAtom read;
    node->getLegacyFilters(player(), &read);
    ASSERT_TRUE(read.isObject());
    EXPECT_EQ(read.objectValue()->getLength(), 0);
    EXPECT_EQ(node->ownTarget(), nullptr) << "reading makes no target";

    FilterList list;
    list.append(blurOf(6));
    list.append(glowOf(0xFF123456));
    const ScriptAtom wrapped = list.toLegacyArray(player());
    // The array is passed but the argument count says 0, and the count decides.
    node->setLegacyFilters(player(), &wrapped, 0);
    EXPECT_EQ(node->ownTarget(), nullptr) << "no argument: nothing happens";
    node->setLegacyFilters(player(), &wrapped, 1);
    RenderTarget* own = node->ownTarget();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->filters, nullptr);
    EXPECT_TRUE(own->filters->equals(list));
    // Setting filters must do more than store them: the target asks for a surface, is marked
    // changed, and the player is told that cached surfaces are in use. Without these the filters
    // would be kept but not shown.
    EXPECT_TRUE(own->requestedReasons & RenderTarget::kHasFilters);
    EXPECT_TRUE(own->stateFlags & RenderTarget::kTargetChanged);
    EXPECT_TRUE(player()->cachedSurfaces());
    EXPECT_TRUE(node->getLegacyCacheAsBitmap()) << "filters force caching";

    node->getLegacyFilters(player(), &read);
    ASSERT_EQ(read.objectValue()->getLength(), 2);
    ScriptAtom first;
    read.objectValue()->getElementAt(0, &first);
    EXPECT_EQ(first.objectValue()->kind(), 29);
    EXPECT_NE(legacyNativeFilter(first), own->filters->first()) << "a new object with its own clone";

    // A number holds no filters, so the list is emptied and the request for a surface withdrawn.
    // The target itself stays, which is why own can still be used.
    const ScriptAtom none = number(3);
    node->setLegacyFilters(player(), &none, 1);
    EXPECT_EQ(own->filters->count(), 0);
    EXPECT_FALSE(own->requestedReasons & RenderTarget::kHasFilters);
    EXPECT_FALSE(node->getLegacyCacheAsBitmap());
}

// Placement tags of writer movies through the registered reader; the
// lists the placements free are kept here to be looked at.
class FilterPlacementTest : public LegacyPlayerFixture {
protected:
    // The order matters: installFilterListReader registers the record readers and a list table of
    // its own, so the keeping table has to be set after it to take its place.
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        freed().clear();
        // The records' readers, then a display-list table that keeps lists.
        installFilterListReader();
        // Static because only its address is handed over, and the table must live as long as it is
        // registered. The free hook moves each list into freed() instead of deleting it, which
        // takes over ownership.
        static const FilterListHooks keeping { [] { return new FilterList; },
            [](FilterList* list) { freed().emplace_back(list); },
            [](FilterList* list, BitReader& r) { return list->readFromTag(r); } };
        setFilterListHooks(&keeping);
    }
    // The normal table is restored first, so later frees no longer land in freed(). The kept lists
    // are then deleted while the player still exists.
    void TearDown() override
    {
        installFilterListReader();
        freed().clear();
        LegacyPlayerFixture::TearDown();
    }
    // A function-level static, because the hooks are plain function pointers whose lambdas cannot
    // capture the fixture. It outlives a single test, hence the clearing in SetUp and TearDown.
    static std::vector<std::unique_ptr<FilterList>>& freed()
    {
        static std::vector<std::unique_ptr<FilterList>> lists;
        return lists;
    }
    std::unique_ptr<ScriptPlayer> play(const TagStream& tags)
    {
        return timelinetest::playMovie(player(), tags, 1, 10);
    }
};

TEST_F(FilterPlacementTest, TheFieldsAfterTheListKeepTheirValues)
{
    TagStream tags;
    timelinetest::defineShape(tags, 1);
    Placement p;
    p.version = 3;
    p.characterId = 1;
    p.depth = 1;
    p.filters = std::vector<FilterRecord> { kShadow, kBlur, colourMatrix() };
    // The blend mode is stored after the filter list in the tag. If the list reader stopped at the
    // wrong byte, this value would come out wrong.
    p.blendMode = 3;
    appendPlaceObject(tags, p);
    // An unknown type before a blur.
    p.depth = 2;
    p.filters = std::vector<FilterRecord> { RawFilterRecord { 9, {} }, kBlur };
    p.blendMode = 5;
    appendPlaceObject(tags, p);
    tags.showFrame();
    auto movie = play(tags);
    SObject* first = timelinetest::childAtDepth(movie->rootObject(), 1);
    SObject* second = timelinetest::childAtDepth(movie->rootObject(), 2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->blendMode(), 3);
    EXPECT_EQ(second->blendMode(), 5);
    ASSERT_EQ(freed().size(), 2u) << "each tag's list is freed after its placement";
    // The lists are kept in the order of their tags, so the first one belongs to depth 1 and has
    // all three filters. The second holds only the blur, its unknown type having been skipped.
    expectWrittenValues(*freed()[0]);
    EXPECT_EQ(freed()[1]->count(), 1);
    EXPECT_FALSE(player()->abortFlag());
}

// A list whose count runs past the tag's end: the placement happens with
// the blend mode's default, not with a byte of the next tag.
TEST_F(FilterPlacementTest, AListCutShortStopsAtTheTagsEnd)
{
    // The tag is written by hand because its parts contradict each other: the flags announce a
    // blend mode, but the body ends inside the filter list. The two words are the depth and the
    // character.
    BitWriter body;
    body.u8(0x02); // character
    body.u8(0x03); // blend mode, filter list
    body.u16(1);
    body.u16(1);
    std::vector<uint8_t> list = listBytes({ kBlur });
    // Claims two filters where only one blur follows.
    list[0] = 2;
    body.bytes(list);
    TagStream tags;
    timelinetest::defineShape(tags, 1);
    tags.append(TagCode::PlaceObject3, body);
    // Its content is 0x0E bytes, so a blend mode fetched from beyond the placement tag would not
    // be mistaken for the default of 1.
    tags.appendRaw(0x3FF, std::vector<uint8_t>(4, 0x0E)); // an unknown tag after it
    tags.showFrame();
    auto movie = play(tags);
    SObject* placed = timelinetest::childAtDepth(movie->rootObject(), 1);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->blendMode(), 1);
    ASSERT_EQ(freed().size(), 1u);
    // The blur read before the tag ran out is kept, and the list is still handed back to be freed
    // once.
    EXPECT_EQ(freed()[0]->count(), 1);
    EXPECT_FALSE(player()->abortFlag());
}

} // namespace
