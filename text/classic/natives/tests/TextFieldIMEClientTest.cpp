// text/classic/natives/tests/TextFieldIMEClientTest.cpp: a text field as
// the platform's text-input client: confirmed text, compositions, ranges
// and rectangles land in the field that has the focus, and nothing happens
// without one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gen/builtin/BuiltinBlock.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/events/tests/EventTestObjects.h"
#include "player/input/IMEClient.h"
#include "player/input/TextFieldKeys.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "text/classic/RichEdit.h"
#include "text/classic/natives/TextFieldObject.h"
#include "text/classic/natives/tests/TextClassFixture.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

class TextFieldIMEClientTest : public TextClassFixture {
protected:
    // An input field on the stage holding text; focused when asked.
    TextFieldObject* field(const char* text, bool focused, const char* type = "input")
    {
        const Atom made = make(classes::TextField);
        set(made, "type", string(type));
        set(made, "text", string(text));
        call(DisplayObjectObject::of(core()->stage())->toAtom(), "addChild", { made });
        auto* object = atomPointer<TextFieldObject>(made);
        if (focused)
            list()->setFocus(object->node(), false);
        return object;
    }
    DisplayList* list() { return core()->player()->mainDisplayList(); }
    std::string textOf(TextFieldObject* object) { return text(get(object->toAtom(), "text")); }
    // Counts the "change" events object receives.
    void countChanges(TextFieldObject* object)
    {
        VTable* functionVTable = toplevel->builtinClass(builtinlib::classes::Function)->ivtable();
        const uint32_t size = functionVTable->traits()->totalSize();
        const size_t extra = size > sizeof(TestListener) ? size - sizeof(TestListener) : 0;
        auto* listener = new (core()->gc(), ScriptObject::kObjectFlags, extra)
            TestListener(functionVTable, [this](EventObject*) { ++changes; });
        object->addEventListener(str("change"), listener, false, 0, false);
    }
    int changes = 0;
};

TEST_F(TextFieldIMEClientTest, WithoutAFocusedFieldNothingHappens)
{
    TextFieldObject* object = field("hello", false);
    int32_t begin = -7;
    int32_t end = -7;
    bool editable = false;
    SRECT rect { 1, 2, 3, 4 };
    std::u16string out = u"kept";
    EXPECT_FALSE(object->insertText(u"x"));
    EXPECT_FALSE(object->setMarkedText(u"ab", 0, 0));
    EXPECT_FALSE(object->unmarkText(u"ab"));
    EXPECT_FALSE(object->getCharacterRect(0, &rect));
    EXPECT_FALSE(object->getMarkedRange(&begin, &end));
    EXPECT_FALSE(object->getSelectedRange(&begin, &end, &editable));
    EXPECT_FALSE(object->setSelectedRange(0, 1));
    EXPECT_FALSE(object->getTextInRange(0, 2, &out));
    EXPECT_EQ(textOf(object), "hello");
    EXPECT_EQ(begin, -7);
    EXPECT_EQ(rect.xmin, 1);
    EXPECT_EQ(out, u"kept");
}

// Confirmed text goes in at the selection and "change" follows; a field
// the user may not edit takes none.
TEST_F(TextFieldIMEClientTest, InsertedTextLandsAtTheSelection)
{
    TextFieldObject* object = field("hello", true);
    countChanges(object);
    ASSERT_TRUE(object->setSelectedRange(5, 5));
    EXPECT_TRUE(object->insertText(u" world"));
    EXPECT_EQ(textOf(object), "hello world");
    EXPECT_EQ(changes, 1);

    TextFieldObject* shown = field("fixed", true, "dynamic");
    EXPECT_FALSE(shown->insertText(u"x"));
    EXPECT_EQ(textOf(shown), "fixed");
}

// The view hands the platform the focused field as its client; no focus
// has none.
TEST_F(TextFieldIMEClientTest, TheViewsClientIsTheFocusedField)
{
    View& view = list()->view();
    EXPECT_EQ(view.imeClient(), nullptr);
    TextFieldObject* object = field("hello", true);
    EXPECT_EQ(view.imeClient(), static_cast<IIMEClientInterface*>(object));
}

// Any other focused object is the bridge to its script's client; without
// a client a listener gave, the bridge takes no composition.
TEST_F(TextFieldIMEClientTest, TheViewsClientIsTheFocusedObject)
{
    View& view = list()->view();
    field("hello", true);
    const Atom sprite = make(classes::Sprite);
    call(DisplayObjectObject::of(core()->stage())->toAtom(), "addChild", { sprite });
    auto* bridge = atomPointer<InteractiveObject>(sprite);
    list()->setFocus(bridge->node(), false);
    ASSERT_EQ(view.imeClient(), static_cast<IIMEClientInterface*>(bridge));
    EXPECT_FALSE(bridge->setMarkedText(u"ka", 2, 2));
    EXPECT_FALSE(bridge->unmarkText(u"ka")) << "no client to confirm it";
    EXPECT_EQ(bridge->imeScriptClient(), nullptr);
}

// A client handed out for one field edits whichever field has the focus.
TEST_F(TextFieldIMEClientTest, TheFocusedFieldIsEditedWhicheverClientIsAsked)
{
    TextFieldObject* asked = field("one", false);
    TextFieldObject* focused = field("two", true);
    ASSERT_TRUE(asked->setSelectedRange(0, 0));
    EXPECT_TRUE(asked->insertText(u">"));
    EXPECT_EQ(textOf(focused), ">two");
    EXPECT_EQ(textOf(asked), "one");
}

// A composition shows in the field as marked text; confirming it replaces
// the marked text with the confirmed one and ends the composition.
TEST_F(TextFieldIMEClientTest, ACompositionIsMarkedThenConfirmed)
{
    TextFieldObject* object = field("hello", true);
    ASSERT_TRUE(object->setSelectedRange(5, 5));
    EXPECT_TRUE(object->setMarkedText(u"ka", 2, 2));
    int32_t begin = -1;
    int32_t end = -1;
    EXPECT_TRUE(object->getMarkedRange(&begin, &end));
    EXPECT_EQ(begin, 5);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(textOf(object), "helloka");
    // A selection beyond the composition stays inside it.
    EXPECT_TRUE(object->setMarkedText(u"kan", 1, 99));
    bool editable = false;
    ASSERT_TRUE(object->getSelectedRange(&begin, &end, &editable));
    EXPECT_EQ(begin, 6);
    EXPECT_EQ(end, 8);

    EXPECT_TRUE(object->unmarkText(u"KAN"));
    EXPECT_EQ(textOf(object), "helloKAN");
    EXPECT_FALSE(object->getMarkedRange(&begin, &end));
}

// Changing the focused field's type switches the platform's text input to
// match; an unfocused or password field leaves it as it is.
TEST_F(TextFieldIMEClientTest, TheFocusedFieldsTypeSwitchesTheTextInput)
{
    struct Switching final : ViewClient {
        bool isTextInputEnabled() override { return on; }
        void setTextInputEnabled(bool value) override { on = value, switches += value ? "on;" : "off;"; }
        bool on = true;
        std::string switches;
    };
    auto owned = std::make_unique<Switching>();
    Switching* client = owned.get();
    list()->view().setClient(std::move(owned));
    TextFieldObject* focused = field("scoop", true);
    TextFieldObject* other = field("cone", false);
    set(other->toAtom(), "type", string("dynamic"));
    EXPECT_EQ(client->switches, "");
    set(focused->toAtom(), "type", string("dynamic"));
    set(focused->toAtom(), "type", string("dynamic"));
    set(focused->toAtom(), "type", string("input"));
    EXPECT_EQ(client->switches, "off;on;");
    set(focused->toAtom(), "displayAsPassword", kTrueAtom);
    set(focused->toAtom(), "type", string("dynamic"));
    EXPECT_EQ(client->switches, "off;on;");
}

TEST_F(TextFieldIMEClientTest, RangesAndTextInRange)
{
    TextFieldObject* object = field("hello", true);
    struct Case {
        int32_t setBegin, setEnd, begin, end;
    };
    const Case cases[] = {
        { 1, 3, 1, 3 }, { 4, 2, 2, 4 }, // reported low to high
        { 0, 99, 0, 5 }, // held inside the text
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(object->setSelectedRange(c.setBegin, c.setEnd));
        int32_t begin = -1;
        int32_t end = -1;
        bool editable = false;
        EXPECT_TRUE(object->getSelectedRange(&begin, &end, &editable));
        EXPECT_EQ(begin, c.begin) << c.setBegin << ".." << c.setEnd;
        EXPECT_EQ(end, c.end) << c.setBegin << ".." << c.setEnd;
        EXPECT_TRUE(editable);
    }
    std::u16string out;
    EXPECT_TRUE(object->getTextInRange(1, 3, &out));
    EXPECT_EQ(out, u"el");
    EXPECT_TRUE(object->getTextInRange(2, 2, &out));
    EXPECT_EQ(out, u"");
    out = u"kept";
    EXPECT_FALSE(object->getTextInRange(3, 1, &out));
    EXPECT_EQ(out, u"kept");

    TextFieldObject* shown = field("fixed", true, "dynamic");
    int32_t begin = 0;
    int32_t end = 0;
    bool editable = true;
    EXPECT_TRUE(shown->getSelectedRange(&begin, &end, &editable));
    EXPECT_FALSE(editable);
}

// A character that shows nowhere (out of the text, or without width as
// every character of a field without a font) has no rectangle, and the
// caller's rectangle is left as it was.
TEST_F(TextFieldIMEClientTest, ACharacterThatShowsNowhereHasNoRectangle)
{
    TextFieldObject* object = field("hello", true);
    for (int32_t index : { -1, 1, 5, 99 }) {
        SRECT rect { 1, 2, 3, 4 };
        EXPECT_FALSE(object->getCharacterRect(index, &rect)) << index;
        EXPECT_EQ(rect, (SRECT { 1, 2, 3, 4 })) << index;
    }
}

// Every character of the fixture font is 6 pixels wide at 12 points.
class FieldWithFontTest : public TextFieldIMEClientTest {
protected:
    fieldtest::FixtureFont font { fieldtest::fixtureCodes(), 10240 };
    fieldtest::FixtureFontScope scope { &font };

    // An input field of 12 points, wide enough to show its text unscrolled.
    TextFieldObject* fieldWithFont(const char* text)
    {
        TextFieldObject* object = field("", true);
        set(object->toAtom(), "embedFonts", kTrueAtom);
        set(object->toAtom(), "width", number(200));
        set(object->toAtom(), "height", number(40));
        set(object->toAtom(), "defaultTextFormat", make(classes::TextFormat, { kNullAtom, number(12) }));
        set(object->toAtom(), "text", string(text));
        return object;
    }
};

// With a font, each character shows where the one before it ends, one
// advance further on, and the caret the view keeps above the soft
// keyboard sits at the selection's end: at a character's left edge, or
// after the last one.
TEST_F(FieldWithFontTest, CharactersAndTheCaretHavePositiveRectangles)
{
    TextFieldObject* object = fieldWithFont("abc");
    SRECT first {};
    SRECT second {};
    ASSERT_TRUE(object->getCharacterRect(0, &first));
    ASSERT_TRUE(object->getCharacterRect(1, &second));
    EXPECT_GE(first.xmin, 0);
    EXPECT_EQ(first.xmax - first.xmin, 6);
    EXPECT_GT(first.ymax, first.ymin);
    EXPECT_EQ(second.xmin, first.xmax);
    EXPECT_EQ(second.ymin, first.ymin);

    const TextFieldInputHooks& hooks = textFieldInputHooks();
    ASSERT_NE(hooks.caretRect, nullptr);
    for (int32_t index : { 1, 3 }) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(object->setSelectedRange(index, index));
        SRECT caret {};
        ASSERT_TRUE(hooks.caretRect(object->node(), &caret));
        EXPECT_EQ(caret.xmin, caret.xmax) << "a caret has no width";
        EXPECT_EQ(caret.xmin, (first.xmin + 6 * index) * 20);
        EXPECT_EQ(caret.ymin, first.ymin * 20);
        EXPECT_EQ(caret.ymax, first.ymax * 20);
    }
}

// The view's client: how it answers decides who puts a confirmed
// composition in.
class IMEViewClient final : public ViewClient {
public:
    bool imeHandles(uint32_t) override { return handles; }
    bool imeAccepts(uint32_t) override { return accepts; }
    bool imeCommit() override
    {
        ++commits;
        return true;
    }
    bool handles = false;
    bool accepts = false;
    int commits = 0;
};

// Nothing is committed while the user composes; a platform that handles
// its input method commits the text itself; otherwise the view inserts it
// unless the platform takes the code as its own key and no IME client is
// set.
TEST_F(TextFieldIMEClientTest, ACommitGoesWhereThePlatformSays)
{
    const struct {
        const char* name;
        bool composing, handles, accepts, clientSet;
        const char* text;
        int commits;
    } cases[] = {
        { "still composing", true, false, false, false, "hello", 0 },
        { "the platform commits", false, true, false, false, "hello", 1 },
        { "the platform takes the code", false, false, true, false, "hello", 0 },
        { "an IME client is set", false, false, true, true, "helloXY", 0 },
        { "the view inserts", false, false, false, false, "helloXY", 0 },
    };
    View& view = list()->view();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = std::make_unique<IMEViewClient>();
        IMEViewClient* client = made.get();
        client->handles = c.handles;
        client->accepts = c.accepts;
        view.setClient(std::move(made));
        TextFieldObject* object = field("hello", true);
        ASSERT_TRUE(object->setSelectedRange(5, 5));
        view.setIMEClient(c.clientSet ? object : nullptr);
        view.imeText() = u"XY";
        view.setIMEComposing(c.composing);
        view.commitIMEText('X');
        EXPECT_EQ(textOf(object), c.text);
        EXPECT_EQ(client->commits, c.commits);
        EXPECT_EQ(view.holdsIMEText(), std::string(c.text) == "hello") << "inserted text is let go";
        view.setIMEComposing(false);
        view.setIMEClient(nullptr);
        list()->setFocus(nullptr, false);
    }
    view.setClient(nullptr);
}

// Inserted text takes the place of the composition the field shows, once,
// with one "change"; the composition's clauses and text go with it. A
// field the user may not edit takes nothing.
TEST_F(TextFieldIMEClientTest, InsertedTextReplacesTheMarkedComposition)
{
    View& view = list()->view();
    TextFieldObject* object = field("hello", true);
    countChanges(object);
    ASSERT_TRUE(object->setSelectedRange(5, 5));
    ASSERT_TRUE(object->setMarkedText(u"ka", 2, 2));
    view.imeText() = u"KA";
    EXPECT_TRUE(view.imeClauses().add({ 0, 2, true, true }));
    view.insertIMEText('K');
    EXPECT_EQ(textOf(object), "helloKA");
    EXPECT_EQ(changes, 1);
    int32_t begin = -1;
    int32_t end = -1;
    EXPECT_FALSE(object->getMarkedRange(&begin, &end));
    EXPECT_TRUE(view.imeClauses().empty());
    EXPECT_FALSE(view.holdsIMEText());

    TextFieldObject* shown = field("fixed", true, "dynamic");
    view.imeText() = u"KA";
    view.insertIMEText('K');
    EXPECT_EQ(textOf(shown), "fixed");
}

// The client a listener gave is the view's, and held by it, until it is
// cleared, whichever object has the focus; then the focused field's is
// again.
TEST_F(TextFieldIMEClientTest, TheClientSetIsTheViewsUntilCleared)
{
    View& view = list()->view();
    TextFieldObject* focused = field("two", true);
    TextFieldObject* given = field("one", false);
    const auto before = given->refCount();
    view.setIMEClient(given);
    EXPECT_EQ(view.imeClient(), static_cast<IIMEClientInterface*>(given));
    EXPECT_GT(given->refCount(), before) << "the view holds it";
    view.setIMEClient(nullptr);
    EXPECT_EQ(view.imeClient(), static_cast<IIMEClientInterface*>(focused));
    EXPECT_EQ(given->refCount(), before);
}

} // namespace
} // namespace tvmplus::player_vm_test
