// player/input/tests/TextFieldPointerTest.cpp: the pointer paths' side of
// classic text fields. A double stands for the fields: it logs what reaches
// it, takes moves and releases only while pressed (as a field does), and
// answers a link over the left quarter of a field and an inline image over
// its bottom quarter.
#include "player/display/TextFieldNodeHooks.h"
#include "player/input/MouseState.h"
#include "player/input/TextFieldKeys.h"
#include "player/input/tests/PointerFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct FieldDouble {
    std::map<SObject*, uint32_t> flags;
    std::map<SObject*, std::string> names;
    std::vector<std::string> log;
    std::vector<SPOINT> hovers;
    SObject* pressed = nullptr;
    // Field sides in twips (the fields sit at the origin of their node).
    int32_t width = 0;
    int32_t height = 0;
};

FieldDouble* g_fields = nullptr;

std::string nameOf(SObject* node)
{
    return g_fields->names.count(node) ? g_fields->names[node] : "?";
}

const TextFieldNodeHooks kDoubleHooks = [] {
    TextFieldNodeHooks h;
    h.textFlags = [](SObject* node) { return g_fields->flags[node]; };
    h.mouseEvent = [](SObject* node, SPOINT p, int32_t type, int32_t value) {
        static const char* const kTypes[] = { "press", "move", "release" };
        std::string entry = std::string(kTypes[type]) + "@" + nameOf(node);
        if (type == TextFieldNodeHooks::kPress)
            entry += "#" + std::to_string(value);
        entry += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        if (type == TextFieldNodeHooks::kPress) {
            g_fields->pressed = node;
        } else if (g_fields->pressed != node) {
            return false;
        }
        g_fields->log.push_back(entry);
        if (type == TextFieldNodeHooks::kRelease)
            g_fields->pressed = nullptr;
        return true;
    };
    h.doubleClick = [](SObject* node, SPOINT, int32_t clicks) {
        g_fields->log.push_back("double@" + nameOf(node) + "#" + std::to_string(clicks));
        return true;
    };
    h.linkAt = [](SObject*, SPOINT p) { return p.x < g_fields->width / 4; };
    h.imageAt = [](SObject*, SPOINT p) { return p.y > g_fields->height * 3 / 4; };
    h.selecting = [](SObject* node) { return g_fields->pressed == node; };
    h.setFocus = [](SObject* node, bool focused) {
        g_fields->log.push_back(std::string(focused ? "focus+" : "focus-") + "@" + nameOf(node));
    };
    h.pointerAt = [](SObject*, SPOINT p) { g_fields->hovers.push_back(p); };
    return h;
}();

class TextFieldPointerTest : public PointerFixture {
protected:
    void SetUp() override
    {
        PointerFixture::SetUp();
        g_fields = &fields;
        setTextFieldNodeHooks(kDoubleHooks);
        clocked()->setRootMovieVersion(10);
    }
    void TearDown() override
    {
        setTextFieldNodeHooks(TextFieldNodeHooks {});
        g_fields = nullptr;
        PointerFixture::TearDown();
    }
    // A field of side pixels at (x, y) on the stage, of script content unless
    // older is set.
    SObject* field(
        const char* fieldName, int32_t x, int32_t y, int32_t side, uint32_t flags = 0, bool older = false)
    {
        SObject* node = container(CharacterDefinition::kEditText, fieldName, nullptr);
        if (!older)
            node->addFlags(SObject::kTX3Thread);
        node->bounds = SRECT { 0, side * 20, 0, side * 20 };
        node->matrix.tx = x * 20;
        node->matrix.ty = y * 20;
        fields.width = fields.height = side * 20;
        fields.flags[node] = flags;
        fields.names[node] = fieldName;
        return node;
    }
    std::string fieldLog() const
    {
        std::string out;
        for (const std::string& entry : fields.log)
            out += (out.empty() ? "" : " ") + entry;
        return out;
    }

    FieldDouble fields;
};

// A tap and a drag: the press gives the field the focus and then the press
// with its click count, at the node's own twips; moves and the release go
// to the focused field, which takes them.
TEST_F(TextFieldPointerTest, APressFocusesTheFieldAndItsDragAndReleaseFollow)
{
    SObject* f = field("f", 20, 10, 40);
    draw();
    press(35, 30);
    EXPECT_EQ(list->textFocus(), f);
    EXPECT_TRUE(view().onMouseMove(45, 32, false, false)) << "the field took the move";
    EXPECT_TRUE(view().onMouseUp(45, 32, 1));
    EXPECT_EQ(fieldLog(), "focus+@f press@f#1 300,400 move@f 500,440 release@f 500,440");
    // A second press on the focused field goes straight to it.
    fields.log.clear();
    press(30, 20);
    view().onMouseUp(30, 20, 1);
    EXPECT_EQ(fieldLog(), "press@f#1 200,200 release@f 200,200");
}

// Moves with the button held, and the frame's re-check, pass no click
// count: they never start a selection again.
TEST_F(TextFieldPointerTest, OnlyAPressStartsASelection)
{
    // Not selectable, so that the re-check runs over it.
    field("f", 0, 0, 40, TextFieldNodeHooks::kNoSelect);
    draw();
    press(10, 10);
    view().onMouseUp(10, 10, 1);
    fields.log.clear();
    // The button is held while the pointer is over the field, but the press
    // was released: the field takes no move and the re-check presses nothing.
    mouse().buttonDown = true;
    mouse().mouseButtonState = 1;
    view().onMouseMove(12, 12, false, false);
    view().updatePointer();
    EXPECT_EQ(fieldLog(), "");
}

// Before version 9 a press off the field takes its text focus away, unless
// the field is extending a selection; the field hears it lose the focus.
TEST_F(TextFieldPointerTest, OlderContentLosesTheTextFocusOnAPressElsewhere)
{
    clocked()->setRootMovieVersion(8);
    SObject* f = field("f", 0, 0, 20);
    sprite("s", 60, 0, 20);
    draw();
    press(10, 10);
    view().onMouseMove(70, 10, false, false);
    EXPECT_EQ(list->textFocus(), f) << "a selection drag keeps the focus";
    view().onMouseUp(70, 10, 1);
    fields.log.clear();
    press(70, 10);
    EXPECT_EQ(list->textFocus(), nullptr);
    EXPECT_EQ(fieldLog(), "focus-@f");
}

// The text cursor: over a link, an inline image, a field that cannot be
// selected, and plain selectable text.
TEST_F(TextFieldPointerTest, TheCursorKindFollowsLinksImagesAndSelectability)
{
    const struct {
        const char* name;
        int32_t x, y;
        uint32_t flags;
        int32_t kind;
    } cases[] = {
        { "link", 2, 10, 0, 1 },
        { "image", 20, 38, 0, 0 },
        { "not selectable", 20, 10, TextFieldNodeHooks::kNoSelect, 0 },
        { "text", 20, 10, 0, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* f = field("f", 0, 0, 40, c.flags);
        draw();
        view().onMouseMove(c.x, c.y, true, false);
        EXPECT_EQ(view().textCursorKind(), c.kind);
        f->parent()->removeChild(f);
        view().onMouseMove(100, 100, true, false);
    }
}

// A field that cannot be selected is hit everywhere inside in script
// content, but only over a link when it was static text or belongs to older
// content.
TEST_F(TextFieldPointerTest, AFieldThatCannotBeSelectedIsHitOverItsLinks)
{
    constexpr uint32_t kNoSelect = TextFieldNodeHooks::kNoSelect;
    constexpr uint32_t kStatic = TextFieldNodeHooks::kWasStatic;
    const struct {
        uint32_t flags;
        bool older;
        bool hitOverText, hitOverLink;
    } cases[] = {
        { 0, false, true, true },
        { kNoSelect, false, true, true },
        { kNoSelect | kStatic, false, false, true },
        { 0, true, true, true },
        { kNoSelect, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << (c.older ? " older" : ""));
        SObject* f = field("f", 0, 0, 40, c.flags, c.older);
        draw();
        EXPECT_EQ(list->hitTestMouse(SPOINT { 20, 10 }, 0) == f, c.hitOverText);
        EXPECT_EQ(list->hitTestMouse(SPOINT { 2, 10 }, 0) == f, c.hitOverLink);
        f->parent()->removeChild(f);
    }
}

// A double click on a field reaches the focused field; every move tells
// the fields where the pointer is, in their own twips.
TEST_F(TextFieldPointerTest, DoubleClicksAndHoverReachTheFields)
{
    SObject* f = field("f", 20, 0, 40);
    draw();
    press(30, 10);
    view().onMouseUp(30, 10, 1);
    fields.log.clear();
    EXPECT_TRUE(view().onDoubleClick(30, 10, 2));
    EXPECT_EQ(fieldLog(), "double@f#2");
    fields.hovers.clear();
    view().onMouseMove(25, 5, false, false);
    ASSERT_EQ(fields.hovers.size(), 1u);
    EXPECT_EQ(fields.hovers[0].x, 100);
    EXPECT_EQ(fields.hovers[0].y, 100);
    // Focus moved away by script: the field hears it.
    fields.log.clear();
    list->setFocus(nullptr, false);
    EXPECT_EQ(list->textFocus(), nullptr);
    EXPECT_EQ(fieldLog(), "focus-@f");
    (void)f;
}

// A field its engine marks transparent to the mouse: a press and a move on
// it dispatch no mouse event at all (not to the field, not to the stage
// behind it); a field that is not lets them through.
TEST_F(TextFieldPointerTest, AFieldTransparentToTheMouseEndsTheMouseCall)
{
    static SObject* s_clear = nullptr;
    TextFieldNodeHooks transparent = kDoubleHooks;
    transparent.mouseTransparent = [](SObject* node) { return node == s_clear; };
    setTextFieldNodeHooks(transparent);
    s_clear = field("clear", 0, 0, 30);
    field("solid", 50, 0, 30);
    draw();
    ASSERT_TRUE(isMouseTransparentField(s_clear));

    for (const char* name : { "clear", "solid" }) {
        SCOPED_TRACE(name);
        const int32_t x = std::string(name) == "clear" ? 10 : 60;
        clearLog();
        press(x, 10);
        view().onMouseUp(x, 10, 1);
        if (std::string(name) == "clear")
            EXPECT_EQ(events().find("mouseDown"), std::string::npos) << events();
        else
            EXPECT_NE(events().find("mouseDown@solid"), std::string::npos) << events();
    }
    setTextFieldNodeHooks(kDoubleHooks);
    s_clear = nullptr;
}

// The device's soft keyboard as the tests' client shows it: offered, shown
// until hidden, and every hide counted.
class KeyboardClient final : public ViewClient {
public:
    using ViewClient::ViewClient;
    bool softKeyboardAvailable() override { return available; }
    bool softKeyboardShown() override { return shown; }
    void hideSoftKeyboard() override
    {
        ++hides;
        shown = false;
    }
    bool available = true;
    bool shown = true;
    int hides = 0;
};

// The fields' caret: 5 pixels in, on the top 12 pixels, in node twips.
const TextFieldInputHooks kCaretHooks = [] {
    TextFieldInputHooks h;
    h.caretRect = [](SObject*, SRECT* out) {
        *out = SRECT { 100, 100, 0, 240 };
        return true;
    };
    return h;
}();

class SoftKeyboardTapTest : public TextFieldPointerTest {
protected:
    void SetUp() override
    {
        TextFieldPointerTest::SetUp();
        auto made = std::make_unique<KeyboardClient>(kWidth, kHeight);
        keyboard = made.get();
        view().setClient(std::move(made));
        setTextFieldInputHooks(kCaretHooks);
    }
    void TearDown() override
    {
        setTextFieldInputHooks(TextFieldInputHooks {});
        TextFieldPointerTest::TearDown();
    }
    void tap(int32_t x, int32_t y)
    {
        press(x, y);
        view().onMouseUp(x, y, 1);
    }
    std::string pans() const
    {
        std::string out;
        for (const std::string& pan : const_cast<SoftKeyboardTapTest*>(this)->clocked()->pans)
            out += (out.empty() ? "" : "; ") + pan;
        return out;
    }

    // A sprite that a press gives the focus (it has a tab index).
    SObject* focusable(const char* name, int32_t x, int32_t y, int32_t side)
    {
        SObject* node = sprite(name, 0, 0, side);
        node->matrix.tx = x * 20;
        node->matrix.ty = y * 20;
        node->setTabIndex(1);
        return node;
    }

    KeyboardClient* keyboard = nullptr;
};

// A tap on an editable field that has the focus keeps its caret above the
// keyboard: the field's bounds and its caret on the stage go to the pan, in
// pixels from version 8 on and in twips before; a read-only field and a
// hidden keyboard pan nothing.
TEST_F(SoftKeyboardTapTest, ATapOnTheFocusedFieldPansToItsCaret)
{
    const struct {
        const char* name;
        int version;
        bool readOnly;
        bool shown;
        const char* pans;
    } cases[] = {
        { "pixels", 10, false, true, "20,60,10,50 / 25,25,10,22" },
        { "twips before version 8", 7, false, true, "400,1200,200,1000 / 500,500,200,440" },
        { "read-only field", 10, true, true, "" },
        { "keyboard hidden", 10, false, false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clocked()->setRootMovieVersion(c.version);
        SObject* f = field("f", 20, 10, 40);
        f->readOnlyText = c.readOnly;
        draw();
        list->setFocus(f, false);
        keyboard->shown = c.shown;
        clocked()->pans.clear();
        tap(30, 20);
        EXPECT_EQ(pans(), c.pans);
        EXPECT_EQ(keyboard->hides, 0) << "the field's own release leaves the keyboard";
        list->setFocus(nullptr, false);
        f->parent()->removeChild(f);
    }
}

// Without an editable field in focus, a tap keeps the keyboard only for a
// focused object that needs it and was tapped; the stage then pans to the
// object, or to its area of interest when it has one. A tap elsewhere
// takes the focus away during the press as well, which asks for a second
// hide at the release.
TEST_F(SoftKeyboardTapTest, ATapKeepsTheKeyboardOnlyForAnObjectThatNeedsIt)
{
    const struct {
        const char* name;
        bool needs;
        bool hasArea;
        int32_t x, y;
        int hides;
        const char* pans;
    } cases[] = {
        { "does not need it", false, false, 30, 30, 1, "" },
        { "tapped", true, false, 30, 30, 0, "20,60,20,60 / 20,60,20,60" },
        { "tapped, with an area of interest", true, true, 30, 30, 0, "20,60,20,60 / 25,35,30,34" },
        { "a tap elsewhere", true, false, 85, 10, 2, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* s = focusable("s", 20, 20, 40);
        hooks.settings[s].needsSoftKeyboard = c.needs;
        hooks.settings[s].hasAreaOfInterest = c.hasArea;
        hooks.settings[s].areaOfInterest = SRECT { 5, 15, 10, 14 };
        draw();
        list->setFocus(s, false);
        keyboard->shown = true;
        keyboard->hides = 0;
        clocked()->pans.clear();
        tap(c.x, c.y);
        EXPECT_EQ(keyboard->hides, c.hides);
        EXPECT_EQ(pans(), c.pans);
        list->setFocus(nullptr, false);
        s->parent()->removeChild(s);
    }
    // A device without a soft keyboard is never told to hide one.
    keyboard->available = false;
    keyboard->hides = 0;
    tap(85, 10);
    EXPECT_EQ(keyboard->hides, 0);
}

// The focus moving off an object that needs the keyboard while the button
// is down hides the keyboard at the release, even where the tap itself
// would keep it (a listener of the press focused an editable field). The
// request belongs to its press: one whose release a field took is gone at
// the next press.
TEST_F(SoftKeyboardTapTest, AFocusChangeDuringThePressHidesTheKeyboardAtTheRelease)
{
    SObject* s = focusable("s", 60, 30, 20);
    hooks.settings[s].needsSoftKeyboard = true;
    SObject* f = field("f", 0, 0, 20);
    draw();
    list->setFocus(s, false);
    press(45, 55);
    EXPECT_EQ(list->focusNode(), nullptr) << "a press on nothing takes the focus away";
    EXPECT_TRUE(clocked()->softKeyboardHideDeferred);
    list->setFocus(f, false);
    view().onMouseUp(45, 55, 1);
    EXPECT_EQ(keyboard->hides, 1);
    EXPECT_FALSE(clocked()->softKeyboardHideDeferred);
    // The button up, a change asks nothing.
    list->setFocus(s, false);
    list->setFocus(f, false);
    EXPECT_FALSE(clocked()->softKeyboardHideDeferred);

    // The field takes the focus and its own release: the request stays
    // unanswered, and the next tap, on the object that needs the keyboard,
    // keeps it.
    list->setFocus(s, false);
    keyboard->shown = true;
    keyboard->hides = 0;
    tap(10, 10);
    EXPECT_EQ(list->textFocus(), f);
    EXPECT_EQ(keyboard->hides, 0);
    list->setFocus(s, false);
    clocked()->pans.clear();
    tap(65, 35);
    EXPECT_EQ(keyboard->hides, 0);
    EXPECT_EQ(pans(), "60,80,30,50 / 60,80,30,50");
}

} // namespace
