// text/engine/natives/tests/TextBlocksTest.cpp: text blocks through the
// booted platform library, as script reaches them: lines broken off the
// content one after another, what each creation reports, the chain of
// lines and which of them stay valid when the block or its content
// changes, and the errors that layout reports instead of raising.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/GroupElement.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/TextBlock.h"
#include "gen/platform/TextElement.h"
#include "gen/platform/TextLine.h"
#include "platform/ios/fonts/SystemFontService.h"
#include "platform/ios/text/CTDeviceTextContext.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/NodeState.h"
#include "player/display/SObject.h"
#include "player/display/TextLineEdges.h"
#include "player/display/natives/tests/RaisedError.h"
#include "player/events/natives/EventObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/TimelineSupport.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/DisplayRecords.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "text/classic/EDevice.h"
#include "text/classic/EFont.h"
#include "text/classic/Saffron.h"
#include "text/classic/base/GlyphDrawItem.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/TextLineDrawing.h"
#include "text/engine/natives/TextLineObject.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/PlatformFont.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

using platformlib::TextBlockDispatch;
using platformlib::TextElementDispatch;
namespace classes = platformlib::classes;

const bool kBlockFontsConfigured = setenv("FONTCONFIG_FILE", VH_FONT_CONFIG, 1) == 0;

// Both lay the text out with the font's design advances: a glyph may stand
// off by the rounding of one engine unit per glyph before it, far below
// 1/64 pixel for a short line.
constexpr double kTolerance = 1.0 / 64;

// A reference shaper (HarfBuzz, an oracle of the tests only) reads the installed font's tables through the
// system font service, as the engine does.
hb_blob_t* referenceTableOf(hb_face_t*, hb_tag_t tag, void* font)
{
    SystemFontTable* table = systemFontCopyTable(static_cast<SystemFont*>(font), tag);
    if (!table)
        return nullptr;
    return hb_blob_create(reinterpret_cast<const char*>(systemFontTableBytes(table)),
        unsigned(systemFontTableLength(table)), HB_MEMORY_MODE_READONLY, table,
        [](void* t) { systemFontTableRelease(static_cast<SystemFontTable*>(t)); });
}

const char* const kParagraph
    = "The quick brown fox jumps over the lazy dog while the parlour opens its doors "
      "and the first customers ask for two scoops of pistachio and one of lemon.";

class TextBlocksTest : public RaisingFixture {
protected:
    // makePlayer (when given) makes the test's own kind of player.
    explicit TextBlocksTest(CorePlayer* (*makePlayer)(VHgc::GC*) = nullptr)
        : RaisingFixture(makePlayer)
        , frame(core(), toplevel->codeContext())
    {
        core()->addUncaughtErrorListener();
        core()->setUncaughtErrorDispatch(
            [](void* self, PlayerToplevel*, Atom thrown, ScriptObject*, ScriptPlayer*) {
                auto* test = static_cast<TextBlocksTest*>(self);
                test->reported.push_back(test->integer(test->get(thrown, "errorID")));
                return true;
            },
            this);
    }
    ~TextBlocksTest() override
    {
        core()->setUncaughtErrorDispatch(nullptr, nullptr);
        TextLayoutContext::destroy();
    }

    Atom make(uint32_t classNumber, std::vector<Atom> args = {})
    {
        ClassClosure* type = platformClass(int32_t(classNumber));
        args.insert(args.begin(), type->toAtom());
        const Atom made = type->construct(int32_t(args.size() - 1), args.data());
        hold(atomPointer<ScriptObject>(made));
        return made;
    }
    Atom get(Atom object, const char* name) { return toplevel->getPublicProperty(object, str(name)); }
    void set(Atom object, const char* name, Atom value)
    {
        toplevel->setPublicProperty(object, str(name), value);
    }
    template <class... Args> Atom call(Atom object, uint32_t dispatchId, Args... args)
    {
        return callByDispatchId(toplevel, atomPointer<ScriptObject>(object), dispatchId, args...);
    }
    int32_t integer(Atom value) { return int32_t(core()->atomToNumber(value)); }
    double number(Atom value) { return core()->atomToNumber(value); }
    Atom num(double value) { return core()->doubleToAtom(value); }
    std::string shown(Atom value) { return atomIsNullOrUndefined(value) ? "null" : text(value); }

    Atom format() { return make(classes::ElementFormat); }
    Atom textElement(const char* value, Atom withFormat)
    {
        return make(classes::TextElement, { str(value)->toAtom(), withFormat });
    }
    Atom vectorOf(uint32_t elementClass, std::initializer_list<Atom> elements)
    {
        auto* vectorClass = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
        auto* made = static_cast<ObjectVectorObject*>(
            vectorClass->newTypedVector(platformClass(int32_t(elementClass)), 0));
        for (Atom element : elements)
            made->push(&element, 1);
        hold(made);
        return made->toAtom();
    }
    Atom group(std::initializer_list<Atom> elements)
    {
        return make(classes::GroupElement, { vectorOf(classes::ContentElement, elements) });
    }
    // A graphic element width pixels wide around a new sprite.
    Atom graphic(double width)
    {
        return make(classes::GraphicElement, { make(classes::Sprite), num(width), num(10), format() });
    }
    Atom block(Atom content = kNullObjectAtom) { return make(classes::TextBlock, { content }); }
    Atom createLine(Atom textBlock, Atom previous, double width, bool forceFit = false, double offset = 0)
    {
        return call(textBlock, TextBlockDispatch::createTextLine, previous, num(width), num(offset),
            forceFit ? kTrueAtom : kFalseAtom);
    }
    std::string result(Atom textBlock) { return shown(get(textBlock, "textLineCreationResult")); }
    std::string validity(Atom line) { return shown(get(line, "validity")); }
    // Every line of the paragraph at width, in order.
    std::vector<Atom> allLines(Atom textBlock, double width)
    {
        std::vector<Atom> lines;
        Atom previous = kNullObjectAtom;
        for (int guard = 0; guard < 1000; ++guard) {
            const Atom line = createLine(textBlock, previous, width);
            if (atomIsNull(line))
                break;
            lines.push_back(line);
            previous = line;
        }
        return lines;
    }

    CodeContextFrameGuard frame;
    std::vector<int32_t> reported;
};

TEST_F(TextBlocksTest, LinesFollowOneAnotherUntilTheTextIsUsedUp)
{
    ASSERT_TRUE(kBlockFontsConfigured);
    const Atom empty = block();
    EXPECT_EQ(shown(createLine(empty, kNullObjectAtom, 300)), "null");
    EXPECT_EQ(result(empty), "null") << "a block without content answers without laying anything out";

    const Atom textBlock = block(textElement(kParagraph, format()));
    const std::vector<Atom> lines = allLines(textBlock, 120);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(result(textBlock), "complete");
    int32_t begin = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const Atom line = lines[i];
        EXPECT_EQ(integer(get(line, "textBlockBeginIndex")), begin);
        EXPECT_GT(integer(get(line, "rawTextLength")), 0);
        EXPECT_LE(number(get(line, "textWidth")), 120.0);
        EXPECT_EQ(validity(line), "valid");
        EXPECT_EQ(get(line, "textBlock"), textBlock);
        EXPECT_EQ(get(line, "previousLine"), i ? lines[i - 1] : kNullObjectAtom);
        EXPECT_EQ(get(line, "nextLine"), i + 1 < lines.size() ? lines[i + 1] : kNullObjectAtom);
        EXPECT_EQ(call(textBlock, TextBlockDispatch::getTextLineAtCharIndex, intToAtom(begin)), line);
        begin += integer(get(line, "rawTextLength"));
    }
    EXPECT_EQ(begin, int32_t(std::string(kParagraph).size()));
    EXPECT_EQ(get(textBlock, "firstLine"), lines.front());
    EXPECT_EQ(get(textBlock, "lastLine"), lines.back());
    EXPECT_EQ(shown(get(textBlock, "firstInvalidLine")), "null");
    EXPECT_EQ(
        raised([&] { call(textBlock, TextBlockDispatch::getTextLineAtCharIndex, intToAtom(begin)); }), 2006);

    // Part of the text laid out: an index past the lines finds the last.
    const Atom partly = block(textElement(kParagraph, format()));
    const Atom first = createLine(partly, kNullObjectAtom, 100);
    EXPECT_EQ(call(partly, TextBlockDispatch::getTextLineAtCharIndex, intToAtom(begin - 1)), first);
}

TEST_F(TextBlocksTest, WidthsDecideWhatACreationReports)
{
    const Atom none = format();
    set(none, "breakOpportunity", str("none")->toAtom());
    struct Case {
        const char* name;
        Atom content;
        double width;
        bool forceFit;
        const char* result; // "null" when no line comes
    } const cases[] = {
        { "room for words", textElement("one two three", format()), 300, false, "success" },
        { "too narrow", textElement("wonderful", format()), 1, false, "insufficientWidth" },
        // A forced fit breaks inside the word, where no break is allowed.
        { "too narrow, forced", textElement("wonderful", format()), 1, true, "emergency" },
        { "a negative width, forced", textElement("wonderful", format()), -20, true, "emergency" },
        { "no break allowed", textElement("one two three four five six seven", none), 40, false,
            "emergency" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Atom textBlock = block(c.content);
        const Atom line = createLine(textBlock, kNullObjectAtom, c.width, c.forceFit);
        EXPECT_EQ(atomIsNull(line), std::string(c.result) == "insufficientWidth");
        EXPECT_EQ(result(textBlock), c.result);
    }

    const Atom textBlock = block(textElement("words", format()));
    for (double width : { 1000001.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_EQ(raised([&] { createLine(textBlock, kNullObjectAtom, width); }), 2004) << width;
    EXPECT_FALSE(atomIsNull(createLine(textBlock, kNullObjectAtom, 1000000)));
    // Width 0 without forceFit asks nothing of the block.
    const Atom untouched = block(textElement("words", format()));
    EXPECT_EQ(shown(createLine(untouched, kNullObjectAtom, 0)), "null");
    EXPECT_EQ(result(untouched), "null");
}

TEST_F(TextBlocksTest, TabsWithoutStopsGoToTheNextMultipleOfFortyEightPixels)
{
    // A 50-pixel graphic, a tab, a 10-pixel graphic: the tab ends at 96.
    const Atom textBlock = block(group({ graphic(50), textElement("\t", format()), graphic(10) }));
    const Atom line = createLine(textBlock, kNullObjectAtom, 500);
    ASSERT_FALSE(atomIsNull(line));
    EXPECT_TRUE(get(line, "hasTabs") == kTrueAtom);
    EXPECT_NEAR(number(get(line, "textWidth")), 106, 0.01);
    // Seen from 20 pixels into the block, the stop is 76 pixels away.
    const Atom shifted = createLine(textBlock, kNullObjectAtom, 500, false, 20);
    EXPECT_NEAR(number(get(shifted, "textWidth")), 86, 0.01);

    // Stops must not go back; equal ones are taken.
    auto stops = [&](double a, double b) {
        return vectorOf(classes::TabStop,
            { make(classes::TabStop, { str("start")->toAtom(), num(a) }),
                make(classes::TabStop, { str("start")->toAtom(), num(b) }) });
    };
    EXPECT_EQ(raised([&] { set(textBlock, "tabStops", stops(10, 5)); }), 2004);
    EXPECT_EQ(raised([&] { set(textBlock, "tabStops", stops(10, 10)); }), 0);
    EXPECT_EQ(raised([&] { set(textBlock, "tabStops", stops(70, 120)); }), 0);
    const Atom stopped = createLine(textBlock, kNullObjectAtom, 500);
    EXPECT_NEAR(number(get(stopped, "textWidth")), 80, 0.01) << "the first stop beyond the pen";
}

TEST_F(TextBlocksTest, ReleasingLinesTakesThemOutOfTheChainInEitherOrder)
{
    for (bool reversed : { false, true }) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        const Atom textBlock = block(textElement(kParagraph, format()));
        const std::vector<Atom> lines = allLines(textBlock, 100);
        ASSERT_GE(lines.size(), 4u);
        if (reversed)
            call(textBlock, TextBlockDispatch::releaseLines, lines[2], lines[1]);
        else
            call(textBlock, TextBlockDispatch::releaseLines, lines[1], lines[2]);
        for (size_t i : { 1, 2 }) {
            EXPECT_EQ(validity(lines[i]), "invalid");
            EXPECT_EQ(shown(get(lines[i], "textBlock")), "null");
            EXPECT_EQ(shown(get(lines[i], "previousLine")), "null");
            EXPECT_EQ(shown(get(lines[i], "nextLine")), "null");
        }
        EXPECT_EQ(validity(lines[0]), "valid");
        EXPECT_EQ(get(lines[0], "nextLine"), lines[3]);
        EXPECT_EQ(get(lines[3], "previousLine"), lines[0]);
        for (size_t i = 3; i < lines.size(); ++i) {
            EXPECT_EQ(validity(lines[i]), "invalid") << i;
            EXPECT_EQ(get(lines[i], "textBlock"), textBlock) << i;
        }
        EXPECT_EQ(get(textBlock, "firstInvalidLine"), lines[3]);
        // Lines no longer in the chain, and nulls, are refused.
        EXPECT_EQ(
            raised([&] { call(textBlock, TextBlockDispatch::releaseLines, lines[1], lines[3]); }), 2004);
        EXPECT_EQ(
            raised([&] { call(textBlock, TextBlockDispatch::releaseLines, kNullObjectAtom, lines[3]); }),
            2007);
    }
}

TEST_F(TextBlocksTest, SettingsThatChangeTheLayoutInvalidateEveryLine)
{
    const Atom description = make(classes::FontDescription);
    struct Case {
        const char* property;
        Atom value;
        bool invalidates;
    } const cases[] = {
        { "baselineZero", str("ascent")->toAtom(), false },
        { "baselineFontSize", num(30), false },
        { "baselineFontDescription", description, false },
        { "applyNonLinearFontScaling", kFalseAtom, false },
        { "bidiLevel", intToAtom(1), true },
        { "lineRotation", str("rotate90")->toAtom(), true },
        { "textJustifier", make(classes::SpaceJustifier), true },
        { "tabStops", vectorOf(classes::TabStop, { make(classes::TabStop) }), true },
        { "content", textElement("other", format()), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const Atom textBlock = block(textElement(kParagraph, format()));
        const std::vector<Atom> lines = allLines(textBlock, 150);
        ASSERT_GE(lines.size(), 2u);
        set(textBlock, c.property, c.value);
        for (const Atom line : lines)
            EXPECT_EQ(validity(line), c.invalidates ? "invalid" : "valid");
        EXPECT_EQ(result(textBlock), c.invalidates ? "null" : "complete");
    }

    // An edit of the content invalidates from the line it touches on.
    const Atom tail = textElement("and the tail of it", format());
    const Atom textBlock = block(group({ textElement(kParagraph, format()), tail }));
    const std::vector<Atom> lines = allLines(textBlock, 150);
    ASSERT_GE(lines.size(), 3u);
    set(tail, "text", str("and another tail, a longer one")->toAtom());
    const Atom edited
        = call(textBlock, TextBlockDispatch::getTextLineAtCharIndex, get(tail, "textBlockBeginIndex"));
    // The line before may now take the edited text's first word, so the
    // invalid lines start one earlier.
    const Atom firstInvalid = get(edited, "previousLine");
    ASSERT_NE(firstInvalid, lines[0]);
    bool reached = false;
    for (const Atom line : lines) {
        reached = reached || line == firstInvalid;
        EXPECT_EQ(validity(line), reached ? "invalid" : "valid");
    }
    ASSERT_TRUE(reached);
    EXPECT_EQ(get(textBlock, "firstInvalidLine"), firstInvalid);
    // Laid out again after the last valid line, the chain is valid again.
    const Atom before = get(firstInvalid, "previousLine");
    Atom previous = before;
    for (Atom line = createLine(textBlock, previous, 150); !atomIsNull(line);
         line = createLine(textBlock, previous, 150))
        previous = line;
    EXPECT_EQ(result(textBlock), "complete");
    EXPECT_EQ(shown(get(textBlock, "firstInvalidLine")), "null");
    EXPECT_EQ(get(textBlock, "lastLine"), previous);
    int32_t covered = 0;
    for (Atom line = get(textBlock, "firstLine"); !atomIsNull(line); line = get(line, "nextLine"))
        covered += integer(get(line, "rawTextLength"));
    EXPECT_EQ(covered,
        integer(get(get(textBlock, "content"), "textBlockBeginIndex"))
            + int32_t(std::string(kParagraph).size())
            + int32_t(std::string("and another tail, a longer one").size()));

    // Script may only make a line less valid.
    EXPECT_EQ(raised([&] { set(lines[0], "validity", str("possiblyInvalid")->toAtom()); }), 2008);
    EXPECT_EQ(raised([&] { set(lines[0], "validity", kNullObjectAtom); }), 2007);
    set(lines[0], "validity", str("static")->toAtom());
    EXPECT_EQ(shown(get(lines[0], "textBlock")), "null");
    // A static line leaves the chain, which closes up behind it.
    EXPECT_EQ(shown(get(lines[0], "nextLine")), "null");
    EXPECT_NE(get(textBlock, "firstLine"), lines[0]);
    EXPECT_EQ(shown(get(get(textBlock, "firstLine"), "previousLine")), "null");
    EXPECT_EQ(raised([&] { set(lines[0], "validity", str("invalid")->toAtom()); }), 2008);
}

TEST_F(TextBlocksTest, RecreatingALineLaysItOutAgainInPlace)
{
    const Atom textBlock = block(textElement(kParagraph, format()));
    const std::vector<Atom> lines = allLines(textBlock, 200);
    ASSERT_GE(lines.size(), 3u);
    const int32_t length = integer(get(lines[1], "rawTextLength"));
    const Atom narrower = call(
        textBlock, TextBlockDispatch::recreateTextLine, lines[1], lines[0], num(100), num(0), kFalseAtom);
    EXPECT_EQ(narrower, lines[1]) << "the same line object";
    EXPECT_LT(integer(get(narrower, "rawTextLength")), length);
    EXPECT_EQ(validity(narrower), "valid");
    EXPECT_EQ(get(lines[0], "nextLine"), narrower);
    EXPECT_EQ(get(narrower, "textBlock"), textBlock);

    // Width 0 empties the line and leaves it invalid.
    EXPECT_EQ(shown(call(textBlock, TextBlockDispatch::recreateTextLine, lines[2], lines[1], num(0), num(0),
                  kFalseAtom)),
        "null");
    EXPECT_EQ(validity(lines[2]), "invalid");
    EXPECT_EQ(integer(get(lines[2], "rawTextLength")), 0);
    EXPECT_EQ(result(textBlock), "insufficientWidth");
    EXPECT_EQ(raised([&] {
        call(textBlock, TextBlockDispatch::recreateTextLine, kNullObjectAtom, kNullObjectAtom, num(100),
            num(0), kFalseAtom);
    }),
        2004);
    EXPECT_EQ(raised([&] {
        call(
            textBlock, TextBlockDispatch::recreateTextLine, lines[0], lines[0], num(100), num(0), kFalseAtom);
    }),
        2004)
        << "a line after itself";
}

TEST_F(TextBlocksTest, DumpsListTheValidLinesAndTheirItems)
{
    const Atom textBlock
        = block(group({ textElement("one two three four five six", format()), graphic(20) }));
    const std::vector<Atom> lines = allLines(textBlock, 60);
    ASSERT_GE(lines.size(), 3u);
    const std::string first = shown(call(lines[0], platformlib::TextLineDispatch::dump));
    EXPECT_EQ(first.rfind("<?xml version='1.0' encoding='UTF-8'?>\n<line ascent='", 0), 0u) << first;
    EXPECT_NE(first.find("<glyph isEmbedded='n' fontName='"), std::string::npos) << first;
    EXPECT_NE(first.find("<cluster xLeft='0.00000000000'"), std::string::npos) << first;
    // The graphic's holder hangs under the last line, and the dump says where.
    const std::string last = shown(call(lines.back(), platformlib::TextLineDispatch::dump));
    EXPECT_NE(last.find("<graphic child='0'"), std::string::npos) << last;
    EXPECT_EQ(integer(get(lines.back(), "numChildren")), 1);

    set(lines[1], "validity", str("invalid")->toAtom());
    EXPECT_EQ(shown(call(lines[1], platformlib::TextLineDispatch::dump)), "null");
    const std::string whole = shown(call(textBlock, TextBlockDispatch::dump));
    EXPECT_EQ(whole.rfind("<?xml version='1.0' encoding='UTF-8'?>\n<block>\n  <line ", 0), 0u) << whole;
    EXPECT_EQ(whole.find("<line ", whole.find("<line ") + 1), std::string::npos) << "only the first line";
    EXPECT_EQ(whole.substr(whole.size() - 9), "</block>\n");
}

TEST_F(TextBlocksTest, ALineAnswersItsMetricsAndRefusesWhatIsNotALines)
{
    const Atom textBlock = block(group({ textElement("Scoops", format()), graphic(20) }));
    set(textBlock, "baselineZero", str("roman")->toAtom());
    const Atom line = createLine(textBlock, kNullObjectAtom, 500);
    ASSERT_FALSE(atomIsNull(line));
    EXPECT_EQ(
        number(call(line, platformlib::TextLineDispatch::getBaselinePosition, str("roman")->toAtom())), 0);
    EXPECT_NEAR(
        number(call(line, platformlib::TextLineDispatch::getBaselinePosition, str("ascent")->toAtom())),
        -number(get(line, "ascent")), 1e-9);
    EXPECT_NEAR(
        number(get(line, "textHeight")), number(get(line, "ascent")) + number(get(line, "descent")), 1e-9);
    EXPECT_GT(number(get(line, "descent")), 0);
    // The 10-pixel graphic stands on the baseline.
    EXPECT_TRUE(get(line, "hasGraphicElement") == kTrueAtom);
    EXPECT_EQ(number(get(line, "totalAscent")), std::max(10.0, number(get(line, "ascent"))));
    EXPECT_EQ(integer(get(line, "atomCount")), 7);
    // The atoms run along the line, one character each here.
    using platformlib::TextLineDispatch;
    EXPECT_EQ(integer(call(line, TextLineDispatch::getAtomIndexAtCharIndex, intToAtom(2))), 2);
    EXPECT_EQ(integer(call(line, TextLineDispatch::getAtomIndexAtCharIndex, intToAtom(40))), -1);
    EXPECT_EQ(integer(call(line, TextLineDispatch::getAtomTextBlockBeginIndex, intToAtom(6))), 6);
    EXPECT_EQ(integer(call(line, TextLineDispatch::getAtomTextBlockEndIndex, intToAtom(6))), 7);
    EXPECT_TRUE(call(line, TextLineDispatch::getAtomWordBoundaryOnLeft, intToAtom(0)) == kTrueAtom);
    EXPECT_EQ(shown(call(line, TextLineDispatch::getAtomTextRotation, intToAtom(0))), "rotate0");
    const Atom first = call(line, TextLineDispatch::getAtomBounds, intToAtom(0));
    const Atom second = call(line, TextLineDispatch::getAtomBounds, intToAtom(1));
    EXPECT_EQ(number(get(first, "x")), 0);
    EXPECT_NEAR(number(get(second, "x")), number(get(first, "width")), 1e-9);
    EXPECT_NEAR(number(get(first, "y")), -number(get(line, "ascent")), 1e-9);
    EXPECT_NEAR(number(get(first, "height")), number(get(line, "textHeight")), 1e-9);
    EXPECT_NEAR(number(call(line, TextLineDispatch::getAtomCenter, intToAtom(0))),
        number(get(first, "width")) / 2, 0.01);
    EXPECT_FALSE(atomIsNull(call(line, TextLineDispatch::getAtomGraphic, intToAtom(6))));
    EXPECT_EQ(shown(call(line, TextLineDispatch::getAtomGraphic, intToAtom(0))), "null");
    for (int32_t index : { -1, 7 })
        EXPECT_EQ(raised([&] { call(line, TextLineDispatch::getAtomBidiLevel, intToAtom(index)); }), 2006)
            << index;
    EXPECT_EQ(
        raised([&] { call(line, platformlib::TextLineDispatch::getBaselinePosition, kNullObjectAtom); }),
        2007);
    EXPECT_EQ(raised([&] {
        call(line, platformlib::TextLineDispatch::getBaselinePosition, str("middle")->toAtom());
    }),
        2008);
    for (const char* property : { "tabEnabled", "tabChildren", "tabIndex", "focusRect", "contextMenu" })
        EXPECT_EQ(raised([&] { set(line, property, kNullObjectAtom); }), 2181) << property;
    EXPECT_EQ(raised([&] { make(classes::TextLine); }), 2012) << "only a block makes lines";
    EXPECT_EQ(shown(get(line, "textSnapshot")), "null");
}

TEST_F(TextBlocksTest, APointFindsTheAtomWhoseBoxHoldsItInTheLinesOwnSpace)
{
    using platformlib::TextLineDispatch;
    const Atom line = createLine(block(textElement("Scoops", format())), kNullObjectAtom, 500);
    ASSERT_FALSE(atomIsNull(line));
    const auto at = [&](double x, double y) {
        return integer(call(line, TextLineDispatch::getAtomIndexAtPoint, num(x), num(y)));
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double third = number(call(line, TextLineDispatch::getAtomCenter, intToAtom(3)));
    const double ascent = number(get(line, "ascent"));
    const double width = number(get(line, "textWidth"));
    struct Case {
        double x, y;
        int32_t atom;
    };
    for (const Case& c : std::vector<Case> { { nan, nan, 0 }, { 0, 0, 0 }, { third, 0, 3 },
             { third, -ascent, 3 }, { third, -ascent - 1, -1 }, { width + 1, 0, -1 }, { -1, 0, -1 } })
        EXPECT_EQ(at(c.x, c.y), c.atom) << c.x << ", " << c.y;
    // The stage point is taken into the moved line: stage (0, 0) now lies
    // in the fourth atom.
    set(line, "x", num(-third));
    set(line, "y", num(5));
    EXPECT_EQ(at(nan, nan), 3);
    EXPECT_EQ(at(0, 5), 3);
    EXPECT_EQ(at(width, 5), -1);
}

TEST_F(TextBlocksTest, ALinesNodeIsATextLineOverItsBoxAndItsGlyphs)
{
    const Atom textBlock = block(textElement(kParagraph, format()));
    const std::vector<Atom> lines = allLines(textBlock, 200);
    ASSERT_GE(lines.size(), 2u);
    const auto nodeOf = [](Atom line) { return atomPointer<TextLineObject>(line)->node(); };
    SObject* node = nodeOf(lines[1]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->characterType(), CharacterDefinition::kTextLine);
    // Twips: the box from the ascent above the baseline to the descent
    // below it, along the text's width.
    const SRECT wide = node->bounds;
    EXPECT_LE(wide.xmin, 0);
    EXPECT_GE(wide.xmax, number(get(lines[1], "textWidth")) * 20);
    EXPECT_LE(wide.ymin, -number(get(lines[1], "ascent")) * 20);
    EXPECT_GE(wide.ymax, number(get(lines[1], "descent")) * 20);
    // Laid out again narrower, the same node covers less.
    call(textBlock, TextBlockDispatch::recreateTextLine, lines[1], lines[0], num(80), num(0), kFalseAtom);
    EXPECT_EQ(nodeOf(lines[1]), node);
    EXPECT_LT(node->bounds.xmax, wide.xmax);
    EXPECT_GE(node->bounds.xmax, number(get(lines[1], "textWidth")) * 20);
}

// A line made again shows nothing script set on its node before: its
// transform, colour, blending, mask, grid, own surface and children go
// back to what a new line has. The old children are removed after the
// text engine lock is let go (their listeners may lay text out); an
// inline graphic's holder is placed again. The empty remake of width 0
// resets the node the same way.
TEST_F(TextBlocksTest, RecreatingALineResetsItsNodeAndDropsItsChildrenOutsideTheLock)
{
    ASSERT_TRUE(kBlockFontsConfigured);
    struct Case {
        double width;
        int32_t childrenAfter;
    };
    for (const Case c : { Case { 500, 1 }, Case { 0, 0 } }) {
        SCOPED_TRACE(c.width);
        const Atom textBlock = block(group({ textElement("Two scoops ", format()), graphic(20) }));
        const Atom line = createLine(textBlock, kNullObjectAtom, 500);
        ASSERT_FALSE(atomIsNull(line));
        ASSERT_EQ(integer(get(line, "numChildren")), 1) << "the graphic's holder";
        const Atom extra = make(classes::Sprite);
        atomPointer<TextLineObject>(line)->addChild(atomPointer<DisplayObjectObject>(extra));
        std::string removals;
        call(extra, platformlib::EventDispatcherDispatch::addEventListener, str("removed")->toAtom(),
            hold(listener([&removals](EventObject*) {
                TextEngineLock probe(TextEngineLock::kTry);
                removals += probe.acquired() ? "free;" : "locked;";
            }))->toAtom());
        const struct {
            const char* name;
            Atom changed;
            Atom reset;
        } properties[] = {
            { "alpha", num(0.25), num(1) },
            { "x", num(30), num(0) },
            { "y", num(-12), num(0) },
            { "rotation", num(15), num(0) },
            { "scaleX", num(2), num(1) },
            { "scaleY", num(3), num(1) },
            { "visible", kFalseAtom, kTrueAtom },
            { "blendMode", str("multiply")->toAtom(), str("normal")->toAtom() },
            { "cacheAsBitmap", kTrueAtom, kFalseAtom },
            { "mask", make(classes::Sprite), kNullObjectAtom },
            { "accessibilityProperties", make(classes::Sprite), kNullObjectAtom },
        };
        for (const auto& p : properties)
            set(line, p.name, p.changed);
        const Atom recreated = call(textBlock, TextBlockDispatch::recreateTextLine, line, kNullObjectAtom,
            num(c.width), num(0), kFalseAtom);
        EXPECT_EQ(atomIsNull(recreated), c.width == 0);
        for (const auto& p : properties)
            EXPECT_EQ(shown(get(line, p.name)), shown(p.reset)) << p.name;
        SObject* node = atomPointer<TextLineObject>(line)->node();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->matrix.getA(), 1);
        EXPECT_EQ(node->matrix.getB(), 0);
        EXPECT_EQ(node->matrix.getC(), 0);
        EXPECT_EQ(node->matrix.getD(), 1);
        EXPECT_EQ(node->matrix.tx, 0);
        EXPECT_EQ(node->matrix.ty, 0);
        EXPECT_TRUE(node->colorTransform() == ColorTransform {});
        EXPECT_EQ(removals, "free;") << "removed once, with the lock free";
        EXPECT_EQ(shown(get(extra, "parent")), "null");
        EXPECT_EQ(integer(get(line, "numChildren")), c.childrenAfter);
        EXPECT_TRUE(reported.empty());
    }

    // A line that masks another node still masks it when made again.
    const Atom coneBlock = block(textElement("Cone", format()));
    const Atom masker = createLine(coneBlock, kNullObjectAtom, 500);
    const Atom masked = make(classes::Sprite);
    set(masked, "mask", masker);
    call(coneBlock, TextBlockDispatch::recreateTextLine, masker, kNullObjectAtom, num(500), num(0),
        kFalseAtom);
    EXPECT_EQ(get(masked, "mask"), masker);
}

// Each line's node is a text line from its making, all of them showing the
// one text-line character, and named as the player names the instances it
// makes, in order; laid out again, a line keeps its node and its name.
TEST_F(TextBlocksTest, EveryLinesNodeShowsTheOneTextLineCharacterUnderANameOfItsOwn)
{
    const Atom textBlock = block(textElement(kParagraph, format()));
    const std::vector<Atom> lines = allLines(textBlock, 200);
    ASSERT_GE(lines.size(), 2u);
    SObject* first = atomPointer<TextLineObject>(lines[0])->node();
    SObject* second = atomPointer<TextLineObject>(lines[1])->node();
    ASSERT_TRUE(first && second);
    ASSERT_NE(first->character(), nullptr);
    EXPECT_EQ(first->character(), second->character());
    EXPECT_EQ(first->character()->id, TextLineObject::kTextLineCharacterId);
    EXPECT_EQ(first->characterType(), CharacterDefinition::kTextLine);
    const std::string name = shown(get(lines[0], "name"));
    ASSERT_EQ(name.rfind("instance", 0), 0u) << name;
    const int32_t number = std::stoi(name.substr(8));
    EXPECT_EQ(shown(get(lines[1], "name")), "instance" + std::to_string(number + 1));
    call(textBlock, TextBlockDispatch::recreateTextLine, lines[1], lines[0], num(80), num(0), kFalseAtom);
    EXPECT_EQ(atomPointer<TextLineObject>(lines[1])->node(), second);
    EXPECT_EQ(shown(get(lines[1], "name")), "instance" + std::to_string(number + 1));
    EXPECT_EQ(second->character(), first->character());
}

// A line counts what its dispatcher counts and its node: the node's base
// until it builds its edges; the line's own lists are not counted twice.
TEST_F(TextBlocksTest, ALineCountsItsDispatcherAndItsNode)
{
    const std::vector<Atom> lines = allLines(block(textElement(kParagraph, format())), 200);
    ASSERT_FALSE(lines.empty());
    auto* line = atomPointer<TextLineObject>(lines[0]);
    ASSERT_NE(line->node(), nullptr);
    ASSERT_EQ(line->node()->edges, nullptr);
    EXPECT_EQ(line->memorySize(), line->EventDispatcherObject::memorySize() + 304);
}

// A player of the process's globals, which own the glyph renderer.
CTGlobals* glyphRendererGlobals()
{
    static TemporaryHostRoot root;
    static CTGlobals globals;
    return &globals;
}

class TextLineGlyphsTest : public TextBlocksTest {
protected:
    TextLineGlyphsTest()
        : TextBlocksTest([](VHgc::GC* gc) {
            Saffron::install();
            return new CorePlayer(glyphRendererGlobals(), gc);
        })
    {
    }
    // A movie whose DefineFont4 "Embedded" is DejaVu Sans whole (the
    // engine's built-in font has no Latin letters, so its lines would fall
    // back to a device font), with the line drawing installed.
    void loadEmbeddedFont()
    {
        installDisplayRecords();
        installTextLineDrawing();
        qmvwriter::TagStream tags;
        qmvwriter::FontFileDefinition embedded;
        embedded.id = 1;
        embedded.name = "Embedded";
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        embedded.fontFile.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        ASSERT_FALSE(embedded.fontFile.empty());
        qmvwriter::appendDefineFont4(tags, embedded);
        tags.showFrame();
        ScriptPlayer* root = player()->rootMovie();
        root->setLoader(&timelinetest::quietLoader());
        const timelinetest::Bytes bytes = timelinetest::movieBytes(tags, 10);
        root->streamReceived(bytes.data(), int32_t(bytes.size()), false);
        ASSERT_NE(ScriptPlayer::findFont(root, "Embedded", 0, true, false), nullptr);
    }
    // A line of "Cone" in the embedded font at size pixels in a rendering
    // mode, turned by lineRotation, its render data built on a stage at
    // scale 1.
    SObject* builtLine(const char* mode, double size, const char* lineRotation = "rotate0")
    {
        const Atom description = make(classes::FontDescription,
            { str("Embedded")->toAtom(), str("normal")->toAtom(), str("normal")->toAtom(),
                str("embeddedCFF")->toAtom(), str(mode)->toAtom() });
        const Atom textFormat = make(classes::ElementFormat, { description, num(size) });
        const Atom textBlock = block(textElement("Cone", textFormat));
        set(textBlock, "lineRotation", str(lineRotation)->toAtom());
        const Atom line = createLine(textBlock, kNullObjectAtom, 1000);
        SObject* node = atomIsNull(line) ? nullptr : atomPointer<TextLineObject>(line)->node();
        if (!node)
            return nullptr;
        // Twips to pixels, as on a stage at scale 1.
        TransformState state;
        state.matrix.set(0, 0, 1.0 / 20, 0, 0, 1.0 / 20);
        node->buildRenderData(player(), state, nullptr, false, false);
        return node;
    }
};

// A line of a movie's embedded font (DefineFont4) as the display list's
// builder makes it: in rendering mode "cff" its glyphs are queued on the
// glyph renderer's grey glyph run, over edges of the line's area; in mode
// "normal" up to 100 pixels their cached bitmaps are queued on such a run
// as well; above those sizes their outlines are filled with a solid colour.
TEST_F(TextLineGlyphsTest, AnEmbeddedLineInTheCompactModeGoesToTheGlyphRenderer)
{
    ASSERT_NO_FATAL_FAILURE(loadEmbeddedFont());

    struct Case {
        const char* mode;
        double size;
        bool queued;
    } const cases[]
        = { { "cff", 20, true }, { "normal", 20, true }, { "cff", 120, false }, { "normal", 120, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.size));
        const Atom description = make(classes::FontDescription,
            { str("Embedded")->toAtom(), str("normal")->toAtom(), str("normal")->toAtom(),
                str("embeddedCFF")->toAtom(), str(c.mode)->toAtom() });
        const Atom textFormat = make(classes::ElementFormat, { description, num(c.size) });
        const Atom line = createLine(block(textElement("Cone", textFormat)), kNullObjectAtom, 1000);
        ASSERT_FALSE(atomIsNull(line));
        SObject* node = atomPointer<TextLineObject>(line)->node();
        ASSERT_NE(node, nullptr);
        // Twips to pixels, as on a stage at scale 1.
        TransformState state;
        state.matrix.set(0, 0, 1.0 / 20, 0, 0, 1.0 / 20);
        node->buildRenderData(player(), state, nullptr, false, false);
        int32_t queued = 0, solids = 0;
        for (RColor* fill = node->colors; fill; fill = fill->next) {
            if (fill->kind == RColor::kGlyphGrey)
                queued += fill->glyphRun()->glyphCount();
            solids += fill->kind == RColor::kSolid;
        }
        EXPECT_EQ(queued, c.queued ? 4 : 0);
        EXPECT_EQ(solids, c.queued ? 0 : 1);
        EXPECT_NE(node->edges, nullptr);
        node->freeEdges();
    }
}

// A turned line's glyphs turn about the line's origin (within a pixel:
// positions round to quarter pixels along the device's axes). In the
// normal rendering mode the pixels their cached bitmaps cover are the
// unturned line's turned; in the compact mode each glyph's device origin
// is the unturned one's turned; drawn as outlines (120 pixels) the box of
// their edges is the unturned one's turned, six times the 20-pixel box.
TEST_F(TextLineGlyphsTest, ATurnedLineQueuesItsGlyphsTurned)
{
    ASSERT_NO_FATAL_FAILURE(loadEmbeddedFont());
    // Device pixels, y down: a box, or a point (left, top).
    struct Box {
        int32_t left, top, right, bottom;
    };
    struct Queued {
        int32_t solids = 0;
        std::vector<Box> glyphs;
        Box box { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };
        Box edges { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };
    };
    const auto queuedOf = [](SObject* node) {
        Queued q;
        for (RColor* fill = node ? node->colors : nullptr; fill; fill = fill->next) {
            q.solids += fill->kind == RColor::kSolid;
            if (fill->kind != RColor::kGlyphGrey)
                continue;
            const GlyphRunFill* run = fill->glyphRun();
            for (int32_t i = 0; i < run->glyphCount(); ++i) {
                const GlyphDrawItem& g = run->glyph(i);
                // A cached bitmap comes placed; an advanced glyph has its
                // origin (y negated).
                q.glyphs.push_back(g.bitmap
                        ? Box { g.left, g.bitmapTop, g.right, g.bitmapBottom }
                        : Box { int32_t(std::lround(g.originX)), int32_t(std::lround(-g.originY)), 0, 0 });
                q.box = { std::min(q.box.left, g.left), std::min(q.box.top, g.bitmapTop),
                    std::max(q.box.right, g.right), std::max(q.box.bottom, g.bitmapBottom) };
            }
        }
        for (const REdge* e = node ? node->edges : nullptr; e; e = e->next)
            q.edges = { std::min({ q.edges.left, e->x0, e->x1 }), std::min({ q.edges.top, e->y0, e->y1 }),
                std::max({ q.edges.right, e->x0, e->x1 }), std::max({ q.edges.bottom, e->y0, e->y1 }) };
        // Render data goes while the glyph renderer that holds its bitmaps
        // is there.
        if (node)
            node->freeEdges();
        return q;
    };
    // A box or point turned about the origin by a rotation code's turn.
    const auto turned = [](const Box& b, const char* rotation, bool point) {
        const std::string r = rotation;
        if (point) {
            if (r == "rotate180")
                return Box { -b.left, -b.top, 0, 0 };
            return r == "rotate270" ? Box { b.top, -b.left, 0, 0 } : Box { -b.top, b.left, 0, 0 };
        }
        if (r == "rotate180")
            return Box { -b.right, -b.bottom, -b.left, -b.top };
        return r == "rotate270" ? Box { b.top, -b.right, b.bottom, -b.left }
                                : Box { -b.bottom, b.left, -b.top, b.right };
    };
    const Queued small = queuedOf(builtLine("normal", 20));
    const Queued large = queuedOf(builtLine("normal", 120));
    ASSERT_TRUE(large.glyphs.empty());
    ASSERT_EQ(large.solids, 1);
    EXPECT_NEAR(large.edges.right - large.edges.left, 6 * (small.box.right - small.box.left), 8);
    EXPECT_NEAR(large.edges.bottom - large.edges.top, 6 * (small.box.bottom - small.box.top), 8);
    for (const char* rotation : { "rotate180", "rotate270", "rotate90" }) {
        SCOPED_TRACE(std::string("outlines ") + rotation);
        const Queued q = queuedOf(builtLine("normal", 120, rotation));
        EXPECT_TRUE(q.glyphs.empty());
        EXPECT_EQ(q.solids, 1);
        const Box want = turned(large.edges, rotation, false);
        EXPECT_NEAR(q.edges.left, want.left, 1);
        EXPECT_NEAR(q.edges.top, want.top, 1);
        EXPECT_NEAR(q.edges.right, want.right, 1);
        EXPECT_NEAR(q.edges.bottom, want.bottom, 1);
    }
    for (const char* mode : { "normal", "cff" }) {
        const bool bitmaps = std::string(mode) == "normal";
        const Queued flat = queuedOf(builtLine(mode, 20));
        ASSERT_EQ(flat.glyphs.size(), 4u) << mode;
        for (const char* rotation : { "rotate180", "rotate270", "rotate90" }) {
            SCOPED_TRACE(std::string(mode) + " " + rotation);
            const Queued q = queuedOf(builtLine(mode, 20, rotation));
            ASSERT_EQ(q.glyphs.size(), 4u);
            EXPECT_EQ(q.solids, 0);
            std::vector<std::pair<Box, Box>> expected;
            if (bitmaps)
                expected.emplace_back(q.box, turned(flat.box, rotation, false));
            else
                for (size_t i = 0; i < q.glyphs.size(); ++i)
                    expected.emplace_back(q.glyphs[i], turned(flat.glyphs[i], rotation, true));
            for (const auto& [got, want] : expected) {
                EXPECT_NEAR(got.left, want.left, 1);
                EXPECT_NEAR(got.top, want.top, 1);
                EXPECT_NEAR(got.right, want.right, 1);
                EXPECT_NEAR(got.bottom, want.bottom, 1);
            }
        }
    }
}

// Lines drawn with the platform's text renderer installed, whose device
// glyph runs it draws itself.
class DeviceTextLinesTest : public TextBlocksTest {
protected:
    DeviceTextLinesTest()
    {
        installDisplayRecords();
        installTextLineDrawing();
        installPlatformTextRenderer();
        target.lock(nullptr);
        target.clearRect(nullptr);
        raster.attach(&target, nullptr, 1);
        raster.reset();
        // Twips to pixels at scale 1, the pen at (10, 30).
        state.matrix.set(10, 30, 1.0 / 20, 0, 0, 1.0 / 20);
    }
    ~DeviceTextLinesTest() override
    {
        raster.attach(nullptr, nullptr, 0);
        target.unlock();
        EDevice::setFactory(nullptr);
        EFont::setFactory(nullptr);
    }
    // "Cone" in the installed DejaVu Sans at 20 pixels, as a device font.
    TextLineObject* deviceLine()
    {
        const Atom description = make(classes::FontDescription, { str("DejaVu Sans")->toAtom() });
        const Atom textFormat = make(classes::ElementFormat, { description, num(20) });
        const Atom line = createLine(block(textElement("Cone", textFormat)), kNullObjectAtom, 1000);
        return atomIsNull(line) ? nullptr : atomPointer<TextLineObject>(line);
    }
    // The pixels of the own surface with alpha above half.
    static int32_t inkOf(const PixelSurface* surface)
    {
        int32_t ink = 0;
        for (int32_t y = 0; surface && y < surface->height(); ++y)
            for (int32_t x = 0; x < surface->width(); ++x)
                ink += reinterpret_cast<const uint32_t*>(
                           surface->getPixels() + size_t(y) * surface->getRowBytes())[x]
                    >> 24 > 128;
        return ink;
    }

    MemoryPixelSurface target { nullptr, nullptr, 160, 60, kSurface32Premultiplied };
    ScanlineRasterizer raster { nullptr, nullptr };
    TransformState state;
};

// A device-font line's glyphs are painted through the node's own surface:
// its render data holds no outline of them, the painter hands back the
// surface's quadrilateral filled with its pixels (the word's ink in them),
// the line counts the surface, its core, fill and edges, a second paint
// keeps the surface, and freeing the list's caches lets it go. A clipping
// layer and a hit test still take the glyphs' outlines.
TEST_F(DeviceTextLinesTest, ADeviceFontLinePaintsThroughItsOwnSurface)
{
    TextLineObject* line = deviceLine();
    ASSERT_NE(line, nullptr);
    SObject* node = line->node();
    ASSERT_NE(node, nullptr);
    node->buildRenderData(player(), state, nullptr, false, false);
    EXPECT_EQ(node->edges, nullptr) << "no outline of a glyph the platform draws";
    EXPECT_EQ(node->colors, nullptr);

    const TextLinePainter paint = textLinePainter();
    ASSERT_NE(paint, nullptr);
    REdge* edges = nullptr;
    RColor* fills = nullptr;
    ASSERT_TRUE(paint(node, &raster, state, &edges, &fills));
    ASSERT_NE(edges, nullptr);
    ASSERT_NE(fills, nullptr);
    EXPECT_EQ(fills->kind, RColor::kBitmap);
    LineDeviceText* text = line->existingDeviceText();
    ASSERT_NE(text, nullptr);
    const PixelSurface* own = text->node().surface();
    ASSERT_NE(own, nullptr);
    EXPECT_GT(inkOf(own), 40) << "the word's glyphs";
    const SRECT area = text->node().surfaceArea();
    EXPECT_LE(area.xmin, 10) << "the surface starts at the line's left";
    EXPECT_EQ(line->memorySize(),
        line->EventDispatcherObject::memorySize() + 304 + uint64_t(own->width()) * uint64_t(own->height()) * 4
            + 424 + 152);
    ASSERT_TRUE(paint(node, &raster, state, &edges, &fills));
    EXPECT_EQ(text->node().surface(), own) << "the same size keeps the surface";
    node->freeSubtreeEdges();
    EXPECT_EQ(text->node().surface(), nullptr);
    EXPECT_EQ(line->memorySize(), line->EventDispatcherObject::memorySize() + 304);

    struct Case {
        const char* name;
        bool clip;
        bool outlineOnly;
    } const outlined[] = { { "clipping layer", true, false }, { "hit test", false, true } };
    for (const Case& c : outlined) {
        SCOPED_TRACE(c.name);
        node->freeEdges();
        node->buildRenderData(player(), state, nullptr, c.outlineOnly, c.clip);
        EXPECT_NE(node->edges, nullptr) << "the glyphs' outlines";
        EXPECT_NE(node->colors, nullptr);
    }
    node->freeEdges();
}

// Where a line puts its device-font glyphs, beside the reference shaper
// shaping the same text in the same installed font at the same size: the
// line draws each glyph where it reports it.
TEST_F(TextBlocksTest, DeviceFontGlyphsStandWhereAReferenceShaperPutsThem)
{
    const char16_t text[] = u"Two scoops of pistachio";
    const Atom format = make(classes::ElementFormat);
    toplevel->setPublicProperty(format, str("fontSize"), core()->doubleToAtom(16));
    const Atom block = make(classes::TextBlock,
        { make(classes::TextElement, { str("Two scoops of pistachio")->toAtom(), format }) });
    const Atom line = callByDispatchId(toplevel, atomPointer<ScriptObject>(block),
        platformlib::TextBlockDispatch::createTextLine, kNullObjectAtom, core()->doubleToAtom(1000),
        core()->doubleToAtom(0), kFalseAtom);
    ASSERT_FALSE(atomIsNull(line));
    std::vector<TextLineObject::PlacedGlyph> glyphs;
    atomPointer<TextLineObject>(line)->forEachGlyph(
        [&](const TextLineObject::PlacedGlyph& g) { glyphs.push_back(g); });
    ASSERT_FALSE(glyphs.empty());
    ASSERT_TRUE(fontengine::fontIsPlatformFont(glyphs[0].font));
    SystemFont* font = fontengine::platformFontGetSystemFont(glyphs[0].font);
    ASSERT_NE(font, nullptr);

    hb_face_t* face = hb_face_create_for_tables(&referenceTableOf, font, nullptr);
    hb_font_t* reference = hb_font_create(face);
    const unsigned em = hb_face_get_upem(face);
    hb_font_set_scale(reference, int(em), int(em));
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(reference, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);

    // Both shapers give every glyph; the spaces' glyphs too.
    ASSERT_EQ(glyphs.size(), size_t(count));
    double pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_EQ(glyphs[i].glyph, infos[i].codepoint) << "glyph " << i;
        EXPECT_NEAR(glyphs[i].x / 2048.0, pen, kTolerance) << "glyph " << i;
        EXPECT_EQ(glyphs[i].y, 0) << "glyph " << i;
        pen += positions[i].x_advance * 16.0 / em;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(reference);
    hb_face_destroy(face);
    systemFontRelease(font);
}

// A graphic's atom reaches as high as the graphic stands above the
// baseline when that is above the line's ascent; a press there finds it.
TEST_F(TextBlocksTest, AGraphicsAtomReachesAsHighAsTheGraphic)
{
    using platformlib::TextLineDispatch;
    const Atom tall = make(classes::GraphicElement, { make(classes::Sprite), num(20), num(30), format() });
    const Atom line
        = createLine(block(group({ textElement("Scoops", format()), tall })), kNullObjectAtom, 500);
    ASSERT_FALSE(atomIsNull(line));
    ASSERT_LT(number(get(line, "ascent")), 30);
    const Atom box = call(line, TextLineDispatch::getAtomBounds, intToAtom(6));
    EXPECT_EQ(number(get(box, "y")), -30);
    EXPECT_NEAR(number(get(box, "height")), 30 + number(get(line, "descent")), 1e-9);
    EXPECT_EQ(number(get(call(line, TextLineDispatch::getAtomBounds, intToAtom(0)), "y")),
        -number(get(line, "ascent")))
        << "the text's atoms keep the line's extent";
    const double x = number(get(box, "x")) + 10;
    EXPECT_EQ(integer(call(line, TextLineDispatch::getAtomIndexAtPoint, num(x), num(-25))), 6);
}

// The regions of a line are the boxes of the words whose elements have
// event mirrors: one per mirrored group around a word and one for the
// word's own mirror, each continuing the same element's region of the
// line before.
TEST_F(TextBlocksTest, MirrorRegionsFollowTheMirroredElementsFromLineToLine)
{
    using platformlib::TextLineDispatch;
    EventDispatcherObject* wordMirror = newDispatcher();
    EventDispatcherObject* groupMirror = newDispatcher();
    const Atom plain = textElement("Two ", format());
    const Atom word = make(classes::TextElement,
        { str("scoops of pistachio and lemon")->toAtom(), format(), wordMirror->toAtom() });
    const Atom content = make(classes::GroupElement,
        { vectorOf(classes::ContentElement, { plain, word }), format(), groupMirror->toAtom() });
    const std::vector<Atom> lines = allLines(block(content), 70);
    ASSERT_GE(lines.size(), 3u);
    const auto regionOf = [&](Atom line, EventDispatcherObject* mirror) {
        return call(line, TextLineDispatch::getMirrorRegion, mirror->toAtom());
    };
    const auto boxOf = [&](Atom region) {
        const Atom r = get(region, "bounds");
        return std::vector<double> { number(get(r, "x")), number(get(r, "y")), number(get(r, "width")),
            number(get(r, "height")) };
    };

    // The first line: "Two " under the group's mirror, then the word under
    // both mirrors.
    const Atom regions = get(lines[0], "mirrorRegions");
    ASSERT_EQ(integer(get(regions, "length")), 3);
    const auto at
        = [&](Atom vector, uint32_t i) { return atomPointer<ScriptObject>(vector)->getUintProperty(i); };
    EXPECT_EQ(get(at(regions, 0), "element"), content);
    EXPECT_EQ(get(at(regions, 1), "element"), content);
    EXPECT_EQ(get(at(regions, 2), "element"), word);
    EXPECT_EQ(get(at(regions, 2), "mirror"), wordMirror->toAtom());
    EXPECT_EQ(get(at(regions, 2), "textLine"), lines[0]);
    EXPECT_EQ(get(at(regions, 1), "previousRegion"), at(regions, 0));
    EXPECT_EQ(get(at(regions, 0), "nextRegion"), at(regions, 1));
    EXPECT_EQ(regionOf(lines[0], groupMirror), at(regions, 0));
    const Atom wordBounds = call(lines[0], TextLineDispatch::getAtomBounds, intToAtom(4));
    const double lineEnd = number(get(lines[0], "textWidth"));
    const std::vector<double> box = boxOf(at(regions, 2));
    EXPECT_NEAR(box[0], number(get(wordBounds, "x")), 1e-9);
    EXPECT_NEAR(box[1], -number(get(lines[0], "ascent")), 1e-9);
    EXPECT_LE(box[0] + box[2], lineEnd + 1e-9);
    EXPECT_GT(box[0] + box[2], lineEnd - 8) << "the word runs to the line's end, but for a space";
    EXPECT_NEAR(box[3], number(get(lines[0], "textHeight")), 1e-9);
    EXPECT_EQ(boxOf(at(regions, 1)), box) << "the group's region over the same word";

    // The word's regions run on from line to line, and the group's.
    for (size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        for (EventDispatcherObject* mirror : { wordMirror, groupMirror }) {
            const Atom region = regionOf(lines[i], mirror);
            const Atom before = get(lines[i - 1], "mirrorRegions");
            const Atom last
                = at(before, uint32_t(integer(get(before, "length")) - 1) - (mirror == groupMirror));
            EXPECT_EQ(get(region, "previousRegion"), last);
            EXPECT_EQ(get(last, "nextRegion"), region);
        }
    }
    EXPECT_EQ(shown(regionOf(lines[0], newDispatcher())), "null");

    // Errors: no regions at all; an element read through an invalid line.
    const Atom unmirrored = createLine(block(textElement("Scoops", format())), kNullObjectAtom, 500);
    EXPECT_EQ(shown(get(unmirrored, "mirrorRegions")), "null");
    EXPECT_EQ(raised([&] { regionOf(unmirrored, wordMirror); }), 1009);
    const Atom region = regionOf(lines[1], wordMirror);
    set(get(lines[1], "textBlock"), "lineRotation", str("rotate90")->toAtom());
    EXPECT_EQ(validity(lines[1]), "invalid");
    EXPECT_EQ(raised([&] { get(region, "element"); }), 2160);
    EXPECT_EQ(get(region, "mirror"), wordMirror->toAtom()) << "what the region was made with stays";
}

// What a line hears over a region reaches the region's mirror: a press or
// a move inside its box (left and top edges in), a move that enters or
// leaves it as mouseOver and mouseOut, and any other event whatever the
// point; not an event the line's own listener stopped.
TEST_F(TextBlocksTest, MouseEventsOverARegionReachItsMirror)
{
    using platformlib::TextLineDispatch;
    EventDispatcherObject* mirror = newDispatcher();
    const Atom word = make(classes::TextElement, { str("scoops")->toAtom(), format(), mirror->toAtom() });
    const Atom line = createLine(block(group({ textElement("Two ", format()), word })), kNullObjectAtom, 500);
    ASSERT_FALSE(atomIsNull(line));
    for (const char* type : { "mouseDown", "mouseMove", "mouseOver", "mouseOut", "custom" })
        call(mirror->toAtom(), platformlib::EventDispatcherDispatch::addEventListener, str(type)->toAtom(),
            hold(listener([this, type, mirror](EventObject* e) {
                log += std::string(type) + (e->currentTarget() == mirror ? "" : "?") + ";";
            }))->toAtom());
    auto* lineObject = atomPointer<TextLineObject>(line);
    EXPECT_TRUE(lineObject->hasListeners(str("mouseMove"), false)) << "a line with regions hears moves";
    const Atom bounds = get(call(line, TextLineDispatch::getMirrorRegion, mirror->toAtom()), "bounds");
    const double left = number(get(bounds, "x"));
    const double top = number(get(bounds, "y"));
    const auto mouse = [&](const char* type, double x, double y) {
        ClassClosure* type_ = platformClass(kMouseEventClass);
        Atom argv[6] = { type_->toAtom(), str(type)->toAtom(), kTrueAtom, kFalseAtom, num(x), num(y) };
        auto* event = static_cast<EventObject*>(atomPointer<ScriptObject>(type_->construct(5, argv)));
        log.clear();
        dispatchEvent(lineObject, event);
        return log;
    };
    EXPECT_EQ(mouse("mouseDown", left, top), "mouseDown;");
    EXPECT_EQ(mouse("mouseDown", left - 0.5, top + 1), "") << "over the unmirrored word";
    EXPECT_EQ(mouse("mouseMove", left + 1, top + 1), "mouseMove;mouseOver;");
    EXPECT_EQ(mouse("mouseMove", left + 2, top + 1), "mouseMove;");
    EXPECT_EQ(mouse("mouseOver", left + 2, top + 1), "") << "the line's own crossings are not mirrored";
    EXPECT_EQ(mouse("mouseMove", 1, top + 1), "mouseOut;");
    EXPECT_EQ(mouse("mouseDown", left + number(get(bounds, "width")), top + 1), "")
        << "the right edge is out";
    EXPECT_EQ(mouse("mouseMove", left + 1, top + 1), "mouseMove;mouseOver;");
    EXPECT_EQ(mouse("rollOut", 0, 0), "mouseOut;") << "the mouse left the line over the region";
    log.clear();
    dispatchEvent(lineObject, newEvent("custom"));
    EXPECT_EQ(log, "custom;");
    call(line, platformlib::EventDispatcherDispatch::addEventListener, str("mouseDown")->toAtom(),
        hold(listener([](EventObject* e) { e->stopPropagation(); }))->toAtom());
    EXPECT_EQ(mouse("mouseDown", left, top), "");

    // A line that is its own word's mirror hears the press as the target
    // and once more as the mirror, and no more.
    const Atom own = make(classes::TextElement, { str("cone")->toAtom(), format() });
    const Atom ownBlock = block(own);
    const Atom mirrored = createLine(ownBlock, kNullObjectAtom, 500);
    set(own, "eventMirror", mirrored);
    call(ownBlock, TextBlockDispatch::releaseLineCreationData);
    call(ownBlock, TextBlockDispatch::recreateTextLine, mirrored, kNullObjectAtom, num(500));
    call(mirrored, platformlib::EventDispatcherDispatch::addEventListener, str("mouseDown")->toAtom(),
        hold(listener([this](EventObject*) { log += "self;"; }))->toAtom());
    ClassClosure* mouseClass = platformClass(kMouseEventClass);
    Atom argv[6]
        = { mouseClass->toAtom(), str("mouseDown")->toAtom(), kTrueAtom, kFalseAtom, num(1), num(-1) };
    log.clear();
    dispatchEvent(atomPointer<TextLineObject>(mirrored),
        static_cast<EventObject*>(atomPointer<ScriptObject>(mouseClass->construct(5, argv))));
    EXPECT_EQ(log, "self;self;");
}

TEST_F(TextBlocksTest, LayoutErrorsAreReportedAndTheCallAnswersNull)
{
    const char16_t lone[] = { u'a', 0xD800, u'b' };
    struct Case {
        const char* name;
        Atom content;
        int32_t error;
    } const cases[] = {
        { "an unpaired surrogate", textElement("", format()), 2192 },
        { "a text element without format",
            group({ textElement("ab", format()), textElement("cd", kNullObjectAtom) }), 2175 },
    };
    set(cases[0].content, "text", core()->newStringUTF16(lone, 3)->toAtom());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        const Atom textBlock = block(c.content);
        Atom line = kUndefinedAtom;
        EXPECT_EQ(raised([&] { line = createLine(textBlock, kNullObjectAtom, 300); }), 0);
        EXPECT_EQ(shown(line), "null");
        EXPECT_EQ(reported, std::vector<int32_t> { c.error });
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
