// text/classic/tests/ScrollingTest.cpp: scroll limits, keeping the caret in
// view, the horizontal limit, autosize, scroll notifications and the
// advanced renderer choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "runtime/gc/tests/CollectorHost.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;

// Puts text into a classic field through the Field helper and checks what the field derives from
// its layout: lines in view, scroll limits, autosized bounds and the renderer choice. The vertical
// limit tests measure a line first and size the field from it, so expectations hold for whatever
// metrics the font gives. Scroll positions are zero-based here, and script values are one higher.
// The notification tests install hooks that write to static state, so SetUp has to clear that
// state and TearDown has to put empty hooks back before another test runs.
constexpr uint16_t kScrollFields = RichEdit::kEmbedFonts | RichEdit::kMultiline;

class ScrollingTest : public FixtureFontTest {
protected:
    static int32_t lineHeight(Field& field)
    {
        LineMetrics m;
        field->getLineMetrics(0, &m);
        return m.height;
    }
    // "1\r2\r...\rn", with a final break when asked.
    static std::u16string numberedLines(int n, bool finalBreak)
    {
        std::u16string text;
        for (int i = 1; i <= n; ++i) {
            for (char c : std::to_string(i))
                text.push_back(char16_t(c));
            // numberedLines(3, false) gives three lines, "1\r2\r3". With the final break the field
            // counts a fourth, empty line.
            if (i < n || finalBreak)
                text.push_back(u'\r');
        }
        return text;
    }
};

TEST_F(ScrollingTest, TenLinesOfWhichFourFit)
{
    for (int version : { 6, 7, 8, 10 }) {
        SCOPED_TRACE(version);
        // The height of the field under test depends on the line height, so a roomy probe field of
        // the same version and flags is measured first.
        Field probe(version, kScrollFields, SRECT { 0, 2000, 0, 2000 });
        probe.set(u"x");
        const int32_t h = lineHeight(probe);
        // Four and a half lines high: the fifth line is cut off and must not count as visible.
        Field field(version, kScrollFields, SRECT { 0, 2000, 0, 4 * h + h / 2 });
        field.set(numberedLines(10, false));
        ASSERT_EQ(field->lineCount(), 10);
        // Ten lines with four in view leave 10 - 4 = 6 as the last zero-based position, which
        // script sees as 7.
        EXPECT_EQ(field->getMaxScrollV() + 1, 7) << "script maxScrollV";
        EXPECT_EQ(field->visibleLineCount(), 4);
        // Script's 100 is 99 zero-based, and setScrollV cuts it to the limit of 6. The last line
        // in view is then 6 + 4 = 10.
        field->setScrollV(100 - 1);
        EXPECT_EQ(field->scrollV + 1, 7);
        EXPECT_EQ(field->scrollV + field->visibleLineCount(), 10) << "bottomScrollV";
        // Script's 0 turns into -1 and is raised to 0.
        field->setScrollV(0 - 1);
        EXPECT_EQ(field->scrollV + 1, 1);
        // scrollBy is relative and clamps like setScrollV: 0 + 3 gives 3, then 3 - 10 = -7 ends at
        // 0.
        field->scrollBy(3);
        EXPECT_EQ(field->scrollV, 3);
        field->scrollBy(-10);
        EXPECT_EQ(field->scrollV, 0);
        EXPECT_EQ(field->heightAboveScroll(), 0);
        field->setScrollV(2);
        EXPECT_EQ(field->heightAboveScroll(), 2 * h);
    }
}

TEST_F(ScrollingTest, ReadOnlyFieldLeavesOutTheEmptyLastLine)
{
    Field probe(10, kScrollFields, SRECT { 0, 2000, 0, 2000 });
    probe.set(u"x");
    const int32_t h = lineHeight(probe);
    const SRECT bounds { 0, 2000, 0, 4 * h + h / 2 };
    Field readOnly(10, kScrollFields | RichEdit::kReadOnly, bounds);
    readOnly.set(numberedLines(10, true));
    // The break after "10" opens an eleventh line with nothing in it. It stays in lineCount; the
    // limit and the text height are what leave it out in a read-only field.
    ASSERT_EQ(readOnly->lineCount(), 11);
    EXPECT_EQ(readOnly->getMaxScrollV() + 1, 7);
    EXPECT_EQ(readOnly->getTextHeight(), 10 * h);
    Field editable(10, kScrollFields, bounds);
    editable.set(numberedLines(10, true));
    // Here the empty line counts: 11 - 4 = 7 zero-based, so 8 for script, against 7 in the
    // read-only field.
    EXPECT_EQ(editable->getMaxScrollV() + 1, 8) << "the caret may go to the empty line";
    Field single(10, kScrollFields, bounds);
    single.set(u"one line");
    EXPECT_EQ(single->getMaxScrollV(), 0);
}

TEST_F(ScrollingTest, NegativeLeadingFromVersionEight)
{
    // Lines overlap by their negative leading, yet each still needs its
    // ascent and descent.
    Field field(8, kScrollFields, SRECT { 0, 2000, 0, 1000 });
    // Set before the text, so that the inserted characters take the paragraph format with them.
    field->currentParaFormat.leading = -40;
    field.set(numberedLines(10, false));
    LineMetrics m;
    field->getLineMetrics(0, &m);
    ASSERT_EQ(m.leading, -40);
    int fitting = 0;
    int64_t used = 0;
    // The height of a line includes its leading, so stepping by height alone would count too many
    // lines. With ascent plus descent of 240, the height is 200. Lines end at 240, 440, 640 and
    // 840, and a fifth would end at 1040, past 1000. Four fit, although 1000 / 200 is 5.
    while (fitting < 10 && used + m.ascent + m.descent <= 1000) {
        used += m.height;
        ++fitting;
    }
    EXPECT_EQ(field->visibleLineCount(), fitting);
    EXPECT_EQ(field->getMaxScrollV(), 10 - fitting);
    // The sum of ten heights takes off 40 ten times, but the last line has no line below to
    // overlap, so its 40 is added back.
    EXPECT_EQ(field->getTextHeight(), 10 * m.height + 40) << "less the last line's leading";
}

TEST_F(ScrollingTest, TypingPastTheRightEdgeScrollsByQuarterWidths)
{
    const SRECT bounds = boundsForGlyphs(10);
    const int32_t quarter = (bounds.xmax - bounds.xmin) / 4;
    Field field(10, RichEdit::kEmbedFonts, bounds);
    std::vector<int32_t> seen;
    for (int i = 0; i < 30; ++i) {
        field.type(u"m");
        // The test asks for the scroll itself after each character, as a caller that moves the
        // caret would.
        field->scrollToCaret();
        // Records an offset when it differs from the previous one, so seen holds the distinct
        // steps in order.
        if (seen.empty() || seen.back() != field->scrollH)
            seen.push_back(field->scrollH);
        EXPECT_EQ(field->scrollH % quarter, 0) << "after " << i + 1;
        // The x after the typed character is the caret's place in the line; taking off scrollH
        // turns it into a place in the view.
        const double caret = field->getCharX(0, i + 1) - field->scrollH;
        EXPECT_LT(caret, bounds.xmax - 4) << "the caret stays in view";
    }
    EXPECT_EQ(seen.front(), 0);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i] - seen[i - 1], quarter) << "one quarter at a time";
    EXPECT_GT(seen.size(), 3u);
    // Back to the start: the view follows the caret left.
    field->setSelection(0, 0, false);
    // The selection is now collapsed at position 0, which lies left of the view, so the offset has
    // to fall back to zero.
    field->scrollToCaret();
    EXPECT_EQ(field->scrollH, 0);
}

TEST_F(ScrollingTest, HorizontalLimit)
{
    const SRECT bounds = boundsForGlyphs(10);
    const int32_t width = bounds.xmax - bounds.xmin;
    struct Case {
        uint16_t flags;
        // An editable field may scroll a quarter width past its text, a read-only one stops at the
        // end of the text, and a wrapped one does not scroll sideways. With a width of 10 glyphs
        // the limits would be 20 + 2.5 - 10 = 12.5, then 10, then 0 glyphs.
        int32_t expected; // for a line 20 glyphs long
    } cases[] = {
        { RichEdit::kEmbedFonts, 20 * kGlyphTwips + width / 4 - width },
        { RichEdit::kEmbedFonts | RichEdit::kReadOnly, 20 * kGlyphTwips - width },
        { RichEdit::kEmbedFonts | RichEdit::kWordWrap, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Field field(10, c.flags, bounds);
        field.set(u"abcdefghijklmnopqrst");
        EXPECT_EQ(field->getMaxScrollH(), c.expected);
        field->setScrollH(1000000);
        EXPECT_EQ(field->scrollH, c.expected);
        field->setScrollH(-5);
        EXPECT_EQ(field->scrollH, 0);
    }
    Field unselectable(10, RichEdit::kEmbedFonts | RichEdit::kNoSelect, bounds);
    unselectable.set(u"abcdefghijklmnopqrst");
    unselectable->setScrollH(100);
    EXPECT_EQ(unselectable->scrollH, 0) << "only script scrolls an unselectable field";
    // With this flag the same call that was ignored above takes effect, so a caller acting for
    // script has to set the flag before it scrolls.
    unselectable->flags |= RichEdit::kScrollHSet;
    unselectable->setScrollH(100);
    EXPECT_EQ(unselectable->scrollH, 100);
}

TEST_F(ScrollingTest, AutoSizeFollowsTheWidestLine)
{
    struct Case {
        int32_t autoSize;
        uint16_t extraFlags;
        // The width is that of "abcdef", six glyphs, plus 80. Mode 1 keeps the left edge at 1000,
        // mode 3 the right edge at 5000, and mode 2 the centre at (1000 + 5000) / 2 = 3000. With
        // word wrap both edges stay and the height alone follows the text.
        int32_t xmin, xmax; // expected
    } cases[] = {
        { 1, 0, 1000, 1000 + 6 * kGlyphTwips + 80 },
        { 3, 0, 5000 - (6 * kGlyphTwips + 80), 5000 },
        { 2, 0, 3000 - (6 * kGlyphTwips + 80) / 2, 3000 + (6 * kGlyphTwips + 80) / 2 },
        { 1, RichEdit::kWordWrap, 1000, 5000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoSize);
        const SRECT start { 1000, 5000, 200, 4000 };
        // Read-only, so the width has no extra room for a caret; the next test covers that room.
        Field field(7, kScrollFields | RichEdit::kReadOnly | RichEdit::kAutoSizeFlag | c.extraFlags, start);
        field->autoSize = c.autoSize;
        field.set(u"abc\rabcdef");
        // Written directly, because setScrollV would clamp it. Starting from a nonzero position
        // lets the check below show that autosizing returns the field to its first line.
        field->scrollV = 1;
        const SRECT& bounds = field->applyAutoSize();
        EXPECT_EQ(bounds.xmin, c.xmin);
        EXPECT_EQ(bounds.xmax, c.xmax);
        EXPECT_EQ(bounds.ymin, 200);
        EXPECT_EQ(bounds.ymax, 200 + field->getTextHeight() + 80);
        EXPECT_TRUE(field->boundsChanged);
        EXPECT_TRUE(field->autoSizeValid);
        EXPECT_EQ(field->scrollV, 0);
    }
    Field fixed(7, kScrollFields, SRECT { 0, 100, 0, 100 });
    fixed.set(u"abcdef");
    EXPECT_EQ(fixed->applyAutoSize(), (SRECT { 0, 100, 0, 100 })) << "autoSize none keeps the bounds";
    EXPECT_FALSE(fixed->boundsChanged);
}

TEST_F(ScrollingTest, AutoSizeOfAnEditableFieldLeavesRoomForTheCaret)
{
    Field field(8, kScrollFields | RichEdit::kAutoSizeFlag, SRECT { 0, 5000, 0, 4000 });
    field.set(u"abcdef");
    // tabUnit is a cached metric, so it is brought up to date before the expected room is worked
    // out from it.
    field->currentCharFormat.updateMetrics(field->device(), 8);
    const int32_t room = field->currentCharFormat.tabUnit / 2;
    EXPECT_EQ(field->applyAutoSize().xmax, 6 * kGlyphTwips + room + 80);
}

// The notification records what the script side was asked to do.
struct NotifyLog {
    // The hooks are lambdas without captures, so what they record and what they answer has to be
    // static.
    static inline std::vector<std::string> entries;
    static inline bool listens = false;
    // The answer given to the field when it queues a legacy notification.
    static inline bool queueAccepted = true;
    static TextFieldHooks hooks()
    {
        TextFieldHooks h;
        // Says yes to the "scroll" type alone, and then only while a test has set listens.
        h.scriptObjectListens
            = [](RichEdit*, const char* type) { return listens && std::string(type) == "scroll"; };
        h.dispatchScriptEvent = [](RichEdit*, const char* type, const char* label) {
            entries.push_back(std::string(type) + " " + label);
        };
        // Legacy entries hold the handler name and the kind, as in "onScroller 20", so they can be
        // told apart from script events in the same log.
        h.queueLegacyNotification = [](RichEdit*, const char* handler, int kind) {
            entries.push_back(std::string(handler) + " " + std::to_string(kind));
            return queueAccepted;
        };
        return h;
    }
};

class ScrollNotifyTest : public ScrollingTest {
protected:
    void SetUp() override
    {
        // Static members outlive a test, so entries and answers left by the previous one are reset
        // before the hooks go in.
        NotifyLog::entries.clear();
        NotifyLog::listens = false;
        NotifyLog::queueAccepted = true;
        setTextFieldHooks(NotifyLog::hooks());
    }
    void TearDown() override { setTextFieldHooks(TextFieldHooks {}); }

    VHgc::CollectorHost host;
    // Must stay below host: members are initialised in declaration order, and creating the node
    // needs the host's collector.
    SObject* node = SObject::create(host.gc(), nullptr);
};

TEST_F(ScrollNotifyTest, OnceForEachChange)
{
    Field field(10, kScrollFields, SRECT { 0, 2000, 0, 700 }, {}, node);
    bool changed = false;
    // An empty field still has the values it started with as last notified, so even the first call
    // finds no change.
    field->notifyScroll(1, &changed);
    EXPECT_FALSE(changed) << "all four as initially notified";
    field.set(u"1\r2\r3\r4\r5\r6\r7\r8");
    field->notifyScroll(1, &changed);
    EXPECT_TRUE(changed) << "maxScrollV changed";
    EXPECT_EQ(NotifyLog::entries, (std::vector<std::string> { "scroll [textScrollEvent]" }));
    // Cleared by hand, so that a true left over from the call above cannot pass for a new change.
    changed = false;
    field->notifyScroll(1, &changed);
    // The out parameter is optional; a null pointer means the caller does not want the answer.
    field->notifyScroll(1, nullptr);
    EXPECT_FALSE(changed);
    EXPECT_EQ(NotifyLog::entries.size(), 1u) << "nothing changed since";
    field->setScrollV(2);
    field->notifyScroll(1, &changed);
    EXPECT_TRUE(changed);
    // The values just reported become the base for the next comparison, which is what keeps one
    // change from being reported twice.
    EXPECT_EQ(field->notifiedScrollV, 2);
    EXPECT_EQ(field->notifiedMaxScrollV, field->getMaxScrollV());
    EXPECT_EQ(NotifyLog::entries.size(), 2u);
}

TEST_F(ScrollNotifyTest, PlainRedrawOfANewerFieldNeedsAListener)
{
    Field field(10, kScrollFields, SRECT { 0, 2000, 0, 700 }, {}, node);
    field.set(u"1\r2\r3\r4\r5\r6\r7\r8");
    field->notifyScroll(RichEdit::kPlainRedrawReason, nullptr);
    EXPECT_TRUE(NotifyLog::entries.empty());
    EXPECT_EQ(field->notifiedMaxScrollV, 0) << "not looked at";
    // The earlier call returned without updating the notified values, so the change is still there
    // to be found once someone listens.
    NotifyLog::listens = true;
    field->notifyScroll(RichEdit::kPlainRedrawReason, nullptr);
    EXPECT_EQ(NotifyLog::entries.size(), 1u);
}

TEST_F(ScrollNotifyTest, LegacyFieldsQueueOneScrollerAtATime)
{
    Field field(8, kScrollFields, SRECT { 0, 2000, 0, 700 }, {}, node);
    // Version 8 with this setting off takes the queued "onScroller" route in place of a script
    // event. On that route a plain redraw notifies even though listens is false.
    field.movie.setTX3(false);
    field.set(u"1\r2\r3\r4\r5\r6\r7\r8");
    field->notifyScroll(RichEdit::kPlainRedrawReason, nullptr);
    // A second change while the first notification is still pending adds no entry, since
    // scrollEventSent is set.
    field->setScrollV(1);
    field->notifyScroll(1, nullptr);
    EXPECT_EQ(NotifyLog::entries, (std::vector<std::string> { "onScroller 20" })) << "one pending";
    EXPECT_TRUE(field->scrollEventSent);
    // Plays the part of the delivery, which reopens the queue for the next change.
    field->scrollEventSent = false; // delivered
    field->setScrollV(2);
    field->notifyScroll(1, nullptr);
    EXPECT_EQ(NotifyLog::entries.size(), 2u);
}

TEST_F(ScrollNotifyTest, NothingBeforeVersionSixOrWithoutANode)
{
    Field old(5, kScrollFields, SRECT { 0, 2000, 0, 700 }, {}, node);
    old.set(u"1\r2\r3\r4\r5\r6\r7\r8");
    Field loose(10, kScrollFields, SRECT { 0, 2000, 0, 700 });
    loose.set(u"1\r2\r3\r4\r5\r6\r7\r8");
    bool changed = false;
    // Both fields have a changed maxScrollV, yet changed stays false: the version and the missing
    // node are enough to stop the call.
    old->notifyScroll(1, &changed);
    loose->notifyScroll(1, &changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(NotifyLog::entries.empty());
}

// Marking an edit-text node changed is what tells the field to look at its
// scroll position: script, typing and keys all change a field that way.
TEST_F(ScrollNotifyTest, InvalidatingTheNodeNotifiesItsField)
{
    CharacterDefinition definition;
    definition.kind = CharacterDefinition::kEditText;
    SObject* shown = SObject::create(host.gc(), &definition);
    EditTextDeleterScope owned(nullptr);
    Field field(10, kScrollFields, SRECT { 0, 2000, 0, 700 }, {}, shown);
    field.set(u"1\r2\r3\r4\r5\r6\r7\r8");
    RichEdit* edit = field.edit.get();
    // The node gets a plain pointer while the Field object keeps ownership, so the node has to be
    // detached before the Field is destroyed at the end of the test.
    shown->setEditText(edit);

    bool changed = false;
    // The flag and the out parameter go through the node to its field, so the caller learns
    // whether the scroll state had changed.
    shown->invalidate(SObject::kContentChanged, &changed);
    EXPECT_TRUE(changed);
    shown->invalidate(SObject::kContentChanged, &changed);
    shown->invalidate();
    EXPECT_EQ(NotifyLog::entries, (std::vector<std::string> { "scroll [textScrollEvent]" }))
        << "one event for one change";
    edit->setScrollV(3);
    shown->invalidate();
    EXPECT_EQ(NotifyLog::entries.size(), 2u);
    EXPECT_EQ(edit->notifiedScrollV, 3);

    // A node without a field, or of another kind, asks nothing.
    SObject* plain = SObject::create(host.gc(), nullptr);
    // This node has no definition and no field; changed may still be true from before, so the log
    // is what gets checked.
    plain->invalidate(SObject::kContentChanged, &changed);
    EXPECT_EQ(NotifyLog::entries.size(), 2u);
    shown->setEditText(nullptr);
}

// A refresh of a tree has every field in it, however deep, look at its
// scroll position: a field nested in a sprite and one beside it are both
// told, depth first, and nodes without fields ask nothing.
TEST_F(ScrollNotifyTest, RefreshingATreeNotifiesEveryFieldInItDepthFirst)
{
    CharacterDefinition definition;
    definition.kind = CharacterDefinition::kEditText;
    EditTextDeleterScope owned(nullptr);
    SObject* root = SObject::create(host.gc(), nullptr);
    SObject* sprite = SObject::create(host.gc(), nullptr);
    SObject* nested = SObject::create(host.gc(), &definition);
    SObject* beside = SObject::create(host.gc(), &definition);
    // The tree is root with sprite and beside as children, and nested inside sprite. Depth first
    // therefore reaches nested before beside.
    root->appendChild(sprite);
    sprite->appendChild(nested);
    root->appendChild(beside);
    Field inner(10, kScrollFields, SRECT { 0, 2000, 0, 700 }, {}, nested);
    Field outer(10, kScrollFields, SRECT { 0, 2000, 0, 700 }, {}, beside);
    inner.set(u"1\r2\r3\r4\r5\r6\r7\r8");
    outer.set(u"1\r2\r3\r4\r5\r6\r7\r8\r9");
    nested->setEditText(inner.edit.get());
    beside->setEditText(outer.edit.get());
    std::vector<RichEdit*> told;
    // The hook cannot capture the local vector, so it reaches it through a static pointer. That
    // pointer is stale once the test ends, and TearDown takes the hook away.
    static std::vector<RichEdit*>* s_told;
    s_told = &told;
    TextFieldHooks hooks = NotifyLog::hooks();
    hooks.dispatchScriptEvent = [](RichEdit* field, const char*, const char*) { s_told->push_back(field); };
    setTextFieldHooks(hooks);

    root->refreshTextFields();
    EXPECT_EQ(told, (std::vector<RichEdit*> { inner.edit.get(), outer.edit.get() }));
    EXPECT_EQ(inner->notifiedMaxScrollV, inner->getMaxScrollV());
    EXPECT_EQ(outer->notifiedMaxScrollV, outer->getMaxScrollV());
    // Nothing moved since: nobody is told again; a scroll is.
    root->refreshTextFields();
    outer->setScrollV(2);
    // The scrolled field sits beside the sprite and not in it, so this refresh must not report it.
    sprite->refreshTextFields();
    EXPECT_EQ(told.size(), 2u) << "the sprite's subtree holds only the unmoved field";
    // A refresh includes the node it starts from, not just its children, so the pending scroll is
    // reported now.
    beside->refreshTextFields();
    EXPECT_EQ(told.size(), 3u);
    nested->setEditText(nullptr);
    beside->setEditText(nullptr);
}

class AdvancedRendererTest : public ScrollingTest {
protected:
    void SetUp() override
    {
        // The node's permission is granted for every field, which leaves the choice to the field's
        // own version, font, size and node.
        TextFieldHooks h;
        h.nodeAllowsAdvancedText = [](RichEdit*) { return true; };
        setTextFieldHooks(h);
    }
    void TearDown() override { setTextFieldHooks(TextFieldHooks {}); }

    VHgc::CollectorHost host;
    SObject* node = SObject::create(host.gc(), nullptr);

    static void toPixelScale(Field& field)
    {
        // Twips are twentieths of a pixel, so a scale of 0.05 maps them to pixels: 240 becomes 12
        // and 6000 becomes 300.
        field->textToDevice.setA(0.05);
        field->textToDevice.setD(0.05);
        // The cached height belongs to the previous scale and is dropped, so that the renderer
        // choice works with the new one.
        field->cachedMaxLineHeight = -1;
    }
};

TEST_F(AdvancedRendererTest, Choice)
{
    struct Case {
        const char* what;
        int version;
        uint16_t flags;
        int32_t size;
        bool withNode;
        bool active;
    } cases[] = {
        { "embedded, version 8", 8, RichEdit::kEmbedFonts, -240, true, true },
        { "device font", 10, 0, -240, true, false },
        { "a line taller than the limit", 10, RichEdit::kEmbedFonts, -6000, true, false },
        { "version 7", 7, RichEdit::kEmbedFonts, -240, true, false },
        { "no node", 10, RichEdit::kEmbedFonts, -240, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field field(c.version, c.flags, SRECT { 0, 20000, 0, 20000 }, {}, c.withNode ? node : nullptr);
        field->currentCharFormat.size = c.size;
        // The size was written straight into the format, so metrics cached for the old size have
        // to go before text is laid out.
        field->invalidateMetrics();
        field.set(u"abc");
        toPixelScale(field);
        field->updateSaffron();
        EXPECT_EQ(field->saffronActive, c.active);
    }
    // Empty hooks take the permission away. The field below has embedded fonts, version 10 and a
    // node, so the refusal can come from nothing else in the table.
    setTextFieldHooks(TextFieldHooks {});
    Field refused(10, RichEdit::kEmbedFonts, SRECT { 0, 2000, 0, 2000 }, {}, node);
    refused.set(u"abc");
    toPixelScale(refused);
    refused->updateSaffron();
    EXPECT_FALSE(refused->saffronActive) << "the node's settings decide first";
}

} // namespace
