// text/engine/input/tests/StageTextTest.cpp: StageText through the booted
// platform library and the host's native text views: its properties and
// their checks, the viewport, restrict patterns and the maximum length
// while the user types, the Return key and the soft keyboard's events; and
// the soft-keyboard editing of classic input fields over the same views.
#include "gen/platform/StageText.h"
#include "gen/platform/DisplayObject.h"
#include "gen/platform/DisplayObjectContainer.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Rectangle.h"
#include "gen/platform/Stage.h"
#include "gen/platform/StageTextImpl.h"
#include "gen/platform/TextField.h"
#include "platform/ios/text/CTDeviceTextContext.h"
#include "platform/ios/text/DeviceUIFonts.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/StageObject.h"
#include "player/input/natives/MouseEventDelivery.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/EDevice.h"
#include "text/classic/EFont.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/natives/TextFieldObject.h"
#include "text/engine/input/CTStageText.h"
#include "text/engine/input/RestrictMap.h"
#include "text/engine/input/StageViewPan.h"
#include "text/engine/input/TextEditController.h"
#include "text/engine/input/natives/StageTextObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tvmplus::player_vm_test {
namespace {

class StageTextTest : public BitmapDataFixture {
protected:
    StageTextTest()
        : frame(core(), toplevel->codeContext())
    {
        core()->setApiVersion(68);
        stage = dynamic_cast<StageObject*>(core()->stage());
        StageViewPan::shared() = StageViewPan();
        SoftKeyboard::shared().setFrame({ 0, 264, 320, 216 });
    }
    ~StageTextTest() override
    {
        if (NativeTextView* first = NativeTextView::first())
            first->resignFirstResponder();
    }

    StageTextObject* make(bool multiline = false)
    {
        ClassClosure* type = platformClass(platformlib::classes::StageText);
        Atom argv[2] = { type->toAtom(), kNullObjectAtom };
        int32_t argc = 0;
        if (multiline) {
            ClassClosure* options = platformClass(platformlib::classes::StageTextInitOptions);
            Atom optionArgs[2] = { options->toAtom(), kTrueAtom };
            argv[1] = options->construct(1, optionArgs);
            argc = 1;
        }
        return hold(static_cast<StageTextObject*>(atomPointer<ScriptObject>(type->construct(argc, argv))));
    }
    static CTStageText& control(StageTextObject* field)
    {
        return *static_cast<CTStageText*>(field->nativeControl());
    }
    static NativeTextView& view(StageTextObject* field) { return control(field).controller().textView(); }
    ScriptObject* port(double x, double y, double w, double h)
    {
        ClassClosure* type = platformClass(platformlib::classes::Rectangle);
        Atom argv[5] = { type->toAtom(), core()->doubleToAtom(x), core()->doubleToAtom(y),
            core()->doubleToAtom(w), core()->doubleToAtom(h) };
        return hold(atomPointer<ScriptObject>(type->construct(4, argv)));
    }
    static std::string textOf(String* s) { return s ? std::string(StringUtf8Copy(s).c_str()) : "(null)"; }
    // Logs each listed event's type (and a soft-keyboard event's trigger,
    // a key event's key code) on field; prevent: a keyDown's or a
    // softKeyboardActivating's default is prevented.
    void trace(EventDispatcherObject* field, std::initializer_list<const char*> types, bool prevent = false)
    {
        for (const char* type : types) {
            TestListener* heard = hold(listener([this, prevent](EventObject* event) {
                std::string line = textOf(event->getType());
                if (line.rfind("softKeyboard", 0) == 0) {
                    const Atom trigger = toplevel->getPublicProperty(event->toAtom(), str("triggerType"));
                    if (atomIsString(trigger))
                        line += " " + textOf(atomPointer<String>(trigger));
                }
                if (line.rfind("key", 0) == 0) {
                    const Atom keyCode = toplevel->getPublicProperty(event->toAtom(), str("keyCode"));
                    if (atomIsInt(keyCode))
                        line += " " + std::to_string(atomIntValue(keyCode));
                }
                if (prevent
                    && (line.rfind("keyDown", 0) == 0 || line.rfind("softKeyboardActivating", 0) == 0))
                    event->preventDefault();
                log += line + ";";
            }));
            field->addEventListener(str(type), heard, false, 0, false);
        }
    }

    CodeContextFrameGuard frame;
    StageObject* stage = nullptr;
};

// What a field without options answers, and the properties' own checks.
TEST_F(StageTextTest, PropertiesStartAtTheirDefaultsAndCheckTheirValues)
{
    StageTextObject* field = make();
    EXPECT_FALSE(field->getMultiline());
    EXPECT_TRUE(field->getEditable());
    EXPECT_EQ(field->getFontSize(), 12);
    EXPECT_EQ(field->getColor(), 0u);
    EXPECT_EQ(textOf(field->getLocale()), "en");
    EXPECT_EQ(textOf(field->getTextAlign()), "start");
    EXPECT_EQ(textOf(field->getReturnKeyLabel()), "default");
    EXPECT_EQ(textOf(field->getSoftKeyboardType()), "default");
    EXPECT_EQ(textOf(field->getAutoCapitalize()), "none");
    EXPECT_EQ(field->getMaxChars(), 0);
    EXPECT_EQ(field->getRestrict(), nullptr);
    platformlib::RectangleSlotsAccess<> shown(field->getViewPort());
    EXPECT_EQ(shown.x() + shown.y() + shown.width() + shown.height(), 0);

    field->setColor(0x12336699);
    EXPECT_EQ(field->getColor(), 0x336699u);
    EXPECT_EQ(raised([&] { field->setFontWeight(str("Bold")); }), 2008);
    field->setFontWeight(str("bold"));
    EXPECT_EQ(textOf(field->getFontWeight()), "bold");
    field->setText(str("a\tb"));
    EXPECT_EQ(textOf(field->getText()), "a b");

    core()->setApiVersion(67);
    EXPECT_EQ(raised([&] { field->setSoftKeyboardType(str("phone")); }), 2008);
    core()->setApiVersion(68);
    field->setSoftKeyboardType(str("phone"));
    EXPECT_EQ(textOf(field->getSoftKeyboardType()), "phone");
    EXPECT_EQ(view(field).keyboardType, 5);

    StageTextObject* lines = make(true);
    EXPECT_TRUE(lines->getMultiline());

    // The clear button: from API 56, never on a field that is not editable,
    // while editing for an unknown mode.
    core()->setApiVersion(55);
    field->setClearButtonMode(str("always"));
    EXPECT_EQ(view(field).clearButtonMode, 1);
    core()->setApiVersion(68);
    field->setClearButtonMode(str("always"));
    EXPECT_EQ(view(field).clearButtonMode, 3);
    field->setClearButtonMode(str("sometimes"));
    EXPECT_EQ(view(field).clearButtonMode, 1);
    field->setEditable(false);
    field->setClearButtonMode(str("always"));
    EXPECT_EQ(view(field).clearButtonMode, 0);
    EXPECT_FALSE(field->getEditable());
}

TEST_F(StageTextTest, AWorkersPlayerMakesNoStageText)
{
    CorePlayer mainPlayer(core()->gc());
    player()->setPrimordialPlayer(&mainPlayer);
    EXPECT_EQ(raised([&] { make(); }), 3731);
    player()->setPrimordialPlayer(nullptr);
}

TEST_F(StageTextTest, DisposeLeavesOnlyTheStageAndViewPort)
{
    StageTextObject* field = make();
    field->setStage(stage);
    field->setViewPort(port(1, 2, 30, 40));
    field->dispose();
    EXPECT_EQ(raised([&] { field->getText(); }), 3694);
    EXPECT_EQ(field->getStage(), nullptr);
    platformlib::RectangleSlotsAccess<> shown(field->getViewPort());
    EXPECT_EQ(shown.width(), 30);
    EXPECT_EQ(raised([&] { field->dispose(); }), 3694);
}

TEST_F(StageTextTest, ViewPortIsCheckedAppliedOnceAndTruncated)
{
    StageTextObject* field = make();
    field->setStage(stage);
    trace(field, { "complete" });
    log.clear();
    EXPECT_EQ(raised([&] { field->setViewPort(port(0, 0, 8191, 10)); }), 0);
    EXPECT_EQ(raised([&] { field->setViewPort(port(1, 0, 8191, 10)); }), 2006);
    EXPECT_EQ(raised([&] { field->setViewPort(port(0, 0, -1, 10)); }), 2004);
    EXPECT_EQ(raised([&] { field->setViewPort(port(0, 0, 0, 10)); }), 0);
    EXPECT_EQ(raised([&] { field->setViewPort(nullptr); }), 2007);
    log.clear();
    field->setViewPort(port(10.9, 0, 5.5, 10));
    field->setViewPort(port(10.9, 0, 5.5, 10));
    EXPECT_EQ(log, "complete;");
    EXPECT_EQ(control(field).viewPort().xmin, 10);
    EXPECT_EQ(control(field).viewPort().xmax, 16);
    // A resize of the display applies it again.
    log.clear();
    core()->dispatchResize(stage, nullptr);
    EXPECT_EQ(log, "complete;");

    // The bitmap matches the viewport, or the viewport at the content scale.
    field->setViewPort(port(0, 0, 100, 30));
    EXPECT_EQ(raised([&] { field->drawViewPortToBitmapData(bitmap(100, 30)); }), 0);
    EXPECT_EQ(raised([&] { field->drawViewPortToBitmapData(bitmap(101, 30)); }), 2004);
    EXPECT_EQ(raised([&] { field->drawViewPortToBitmapData(bitmap(200, 60)); }), 2004);
    player()->mainDisplayList()->contentScales[0].set(0, 2);
    EXPECT_EQ(raised([&] { field->drawViewPortToBitmapData(bitmap(200, 60)); }), 0);
    EXPECT_EQ(raised([&] { field->drawViewPortToBitmapData(nullptr); }), 2007);
}

// Each pattern by what it lets through.
TEST(RestrictMapTest, PatternsAllowWhatTheirRulesSay)
{
    const struct {
        const char16_t* pattern;
        const char16_t* allowed;
        const char16_t* refused;
    } cases[] = {
        { u"0-9", u"0579", u"a-" },
        { u"A-Za-z", u"aZq", u"0 " },
        { u"A-Z", u"AZ", u"a" },
        { u"^0-9", u"a -", u"05" },
        { u"a-z^aeiou", u"bcz", u"aeA" },
        { u"\\-0-9", u"-5", u"a" },
        { u"0-9-", u"5", u"-a" },
        { u"-9", u"\x01 09", u":a" },
        { u"a-c-e", u"a\x01e", u"f" },
        { u"z-a", u"", u"azm" },
        { u"", u"", u"a0" },
    };
    for (const auto& c : cases) {
        const RestrictMap map(c.pattern, true);
        for (const char16_t* p = c.allowed; *p; ++p)
            EXPECT_TRUE(map.isCharAvailable(*p, false))
                << "pattern index " << (&c - cases) << " unit " << int(*p);
        for (const char16_t* p = c.refused; *p; ++p)
            EXPECT_FALSE(map.isCharAvailable(*p, false))
                << "pattern index " << (&c - cases) << " unit " << int(*p);
    }
    EXPECT_TRUE(RestrictMap(u"", false).isCharAvailable(u'x', false));
    EXPECT_TRUE(RestrictMap(u"A-Z", true).isCharAvailable(u'q', true));
    const RestrictMap top(u"\xFFF0-\xFFFF", true);
    EXPECT_TRUE(top.isCharAvailable(u'\xFFFF', false));
}

TEST_F(StageTextTest, TypingKeepsToTheLimitAndThePattern)
{
    StageTextObject* field = make();
    field->setStage(stage);
    field->setMaxChars(3);
    field->setText(str("abc"));
    NativeTextView& native = view(field);
    field->assignFocus();
    ASSERT_TRUE(native.isFirstResponder());
    native.typeText(u"d");
    EXPECT_EQ(textOf(field->getText()), "abc");
    native.deleteBackward();
    EXPECT_EQ(textOf(field->getText()), "ab");

    field->setMaxChars(0);
    field->setRestrict(str("0-9"));
    native.typeText(u"12x");
    EXPECT_EQ(textOf(field->getText()), "ab");
    native.typeText(u"123");
    EXPECT_EQ(textOf(field->getText()), "ab123");
    field->setRestrict(nullptr);
    native.typeText(u"z");
    EXPECT_EQ(textOf(field->getText()), "ab123z");

    StageTextObject* lines = make(true);
    lines->setText(str("abcde"));
    lines->selectRange(-1, -1);
    EXPECT_EQ(lines->getSelectionAnchorIndex(), 5);
    EXPECT_EQ(lines->getSelectionActiveIndex(), 5);
    EXPECT_EQ(field->getSelectionAnchorIndex(), -1);
}

// A full editing pass: focus, changes, Return and the keyboard's events.
TEST_F(StageTextTest, ReturnSendsEnterAndTheKeyboardReportsItsArea)
{
    StageTextObject* field = make();
    field->setStage(stage);
    field->setViewPort(port(10, 400, 100, 30));
    trace(field,
        { "focusIn", "change", "keyDown", "keyUp", "softKeyboardActivating", "softKeyboardActivate",
            "softKeyboardDeactivate" });
    log.clear();
    field->assignFocus();
    NativeTextView& native = view(field);
    native.typeText(u"V");
    native.typeText(u"i");
    EXPECT_EQ(log,
        "softKeyboardActivating contentTriggered;focusIn;softKeyboardActivate "
        "contentTriggered;change;change;");
    platformlib::RectangleSlotsAccess<> keyboard(stage->getSoftKeyboardRect());
    EXPECT_EQ(keyboard.y(), 264);
    EXPECT_EQ(keyboard.height(), 216);
    // The field moves up to show above the keyboard's top.
    EXPECT_LT(StageViewPan::shared().offset(), 0);

    log.clear();
    native.pressReturn();
    EXPECT_EQ(log, "keyDown 13;keyUp 13;softKeyboardDeactivate userTriggered;");
    EXPECT_FALSE(native.isFirstResponder());
    EXPECT_EQ(StageViewPan::shared().offset(), 0);
    EXPECT_EQ(textOf(field->getText()), "Vi");
}

TEST_F(StageTextTest, APreventedKeyDownKeepsTheKeyboard)
{
    StageTextObject* field = make();
    field->setStage(stage);
    trace(field, { "keyDown", "softKeyboardDeactivate" }, true);
    field->assignFocus();
    log.clear();
    view(field).pressReturn();
    EXPECT_EQ(log, "keyDown 13;");
    EXPECT_TRUE(view(field).isFirstResponder());
}

// A listener of the return key may dispose of the field, native view and
// all, inside the view's own return handling: nothing of it is touched
// afterwards, and the keyboard is gone with it.
TEST_F(StageTextTest, AFieldDisposedByItsReturnKeyListenerEndsQuietly)
{
    StageTextObject* field = make();
    field->setStage(stage);
    TestListener* disposer = hold(listener([field](EventObject*) { field->dispose(); }));
    field->addEventListener(str("keyDown"), disposer, false, 0, false);
    field->assignFocus();
    NativeTextView* native = &view(field);
    ASSERT_EQ(NativeTextView::first(), native);
    native->pressReturn();
    EXPECT_EQ(NativeTextView::first(), nullptr);
    EXPECT_FALSE(SoftKeyboard::shared().shown());
}

TEST_F(StageTextTest, PanningOffNeverMovesTheStage)
{
    StageViewPan::shared().setPanningEnabled(false);
    StageTextObject* field = make();
    field->setStage(stage);
    field->setViewPort(port(10, 400, 100, 30));
    field->assignFocus();
    EXPECT_EQ(StageViewPan::shared().offset(), 0);
}

TEST_F(StageTextTest, FontPointsDivideByTheScreenFirst)
{
    StageViewPan::shared().setScreenScale(2);
    StageTextObject* field = make();
    field->setFontSize(13);
    // At content scale 1: trunc(13 / 2) = 6 points.
    EXPECT_EQ(view(field).fontSize, 6);
    // The stage shown at twice its size: trunc(2 * trunc(13 / 2) + 0.5).
    DisplayList* list = player()->mainDisplayList();
    list->updateStageMatrix(SRECT { 0, 4000, 0, 3000 }, SRECT { 0, 400, 0, 300 }, 0, 0);
    list->applyStageMatrix();
    field->setStage(stage);
    EXPECT_NEAR(control(field).contentScale(), 2, 1e-3);
    EXPECT_EQ(view(field).fontSize, 12);
}

// A script-level editing control's events reach the StageText, copied
// without bubbling; the control keeps its shortcuts, and a keyDown the
// StageText's listener prevents is prevented on the control too.
TEST_F(StageTextTest, AScriptLevelControlsEventsReachTheStageText)
{
    StageTextObject* field = make();
    EventDispatcherObject* control = newDispatcher();
    callByDispatchId(toplevel, field->companion(), platformlib::StageTextImplDispatch::addListenersForASImpl,
        field->toAtom(), control->toAtom());
    trace(field, { "change", "keyDown", "softKeyboardActivating" }, true);
    log.clear();
    EXPECT_TRUE(dispatchEvent(control, newEvent("change", true)));
    ClassClosure* keyClass = platformClass(platformlib::classes::KeyboardEvent);
    const auto key = [&](uint32_t code, bool ctrl) {
        Atom argv[8] = { keyClass->toAtom(), str("keyDown")->toAtom(), kTrueAtom, kTrueAtom, intToAtom(0),
            intToAtom(int32_t(code)), intToAtom(0), ctrl ? kTrueAtom : kFalseAtom };
        return static_cast<EventObject*>(atomPointer<ScriptObject>(keyClass->construct(7, argv)));
    };
    EXPECT_TRUE(dispatchEvent(control, key(67, true)));
    EXPECT_FALSE(dispatchEvent(control, key(13, false)));
    EXPECT_EQ(log, "change;keyDown 13;");
}

// A classic input field on the stage, focused, edited through the
// soft keyboard's native editor.
class TextEditControllerTest : public StageTextTest {
protected:
    TextEditControllerTest()
        : delivery(core())
        , controller(player(), stage)
    {
    }
    TextFieldObject* field(const char* text, bool multiline = false)
    {
        Toplevel* top = toplevel;
        Atom noArgs[1] = { kUndefinedAtom };
        auto* made = hold(static_cast<TextFieldObject*>(
            atomPointer<ScriptObject>(platformClass(platformlib::classes::TextField)->construct(0, noArgs))));
        using platformlib::TextFieldDispatch;
        callByDispatchId(top, made, TextFieldDispatch::type_set, str("input")->toAtom());
        callByDispatchId(top, made, TextFieldDispatch::multiline_set, multiline ? kTrueAtom : kFalseAtom);
        callByDispatchId(top, made, TextFieldDispatch::text_set, str(text)->toAtom());
        callByDispatchId(top, stage, platformlib::DisplayObjectContainerDispatch::addChild, made->toAtom());
        callByDispatchId(top, stage, platformlib::StageDispatch::focus_set, made->toAtom());
        return made;
    }
    static RichEdit& edit(TextFieldObject* made) { return *made->node()->editText(); }
    std::string fieldText(TextFieldObject* made)
    {
        const std::u16string units = edit(made).getText(0, edit(made).textLength, u'\n');
        return std::string(units.begin(), units.end());
    }

    // The player's events reach script through it.
    MouseEventDelivery delivery;
    TextEditController controller;
};

TEST_F(TextEditControllerTest, ASessionEditsTheFieldThroughTheEditor)
{
    TextFieldObject* made = field("abcd");
    edit(made).maxChars = 5;
    trace(made, { "change" });
    ASSERT_TRUE(controller.showSoftKeyboard(true));
    NativeTextView& editor = controller.textInputField();
    ASSERT_TRUE(editor.isFirstResponder());
    EXPECT_FALSE(editor.hidden);
    EXPECT_EQ(std::string(editor.text().begin(), editor.text().end()), "abcd");
    EXPECT_TRUE(edit(made).flags & RichEdit::kNativeEditing) << "the editor draws the text meanwhile";
    EXPECT_TRUE(controller.isKeyboardActive());

    // 4 + 2 > 5: the paste goes whole; one more character fits.
    log.clear();
    editor.typeText(u"xy");
    EXPECT_EQ(fieldText(made), "abcd");
    editor.typeText(u"x");
    EXPECT_EQ(fieldText(made), "abcdx");
    EXPECT_EQ(log, "change;");
    // A pattern refuses a paste with one character it does not allow (the
    // limit is the one the session began with).
    controller.showSoftKeyboard(false);
    edit(made).maxChars = 0;
    callByDispatchId(toplevel, made, platformlib::TextFieldDispatch::restrict_set, str("0-9")->toAtom());
    controller.showSoftKeyboard(true);
    editor.typeText(u"12a");
    EXPECT_EQ(fieldText(made), "abcdx");
    editor.typeText(u"12");
    EXPECT_EQ(fieldText(made), "abcdx12");

    // Editing ends when the keyboard is taken away: the field draws again.
    controller.showSoftKeyboard(false);
    EXPECT_TRUE(editor.hidden);
    EXPECT_FALSE(edit(made).flags & RichEdit::kNativeEditing);
    EXPECT_EQ(controller.editedField(), nullptr);
}

TEST_F(TextEditControllerTest, APasswordFieldChangesOnlyWhenItsTextDoes)
{
    TextFieldObject* made = field("ab");
    callByDispatchId(toplevel, made, platformlib::TextFieldDispatch::displayAsPassword_set, kTrueAtom);
    trace(made, { "change" });
    controller.showSoftKeyboard(true);
    NativeTextView& editor = controller.textInputField();
    EXPECT_TRUE(editor.secureTextEntry);
    log.clear();
    // The last character typed over with itself: no change.
    editor.setSelectedRange({ 1, 1 });
    editor.typeText(u"b");
    EXPECT_EQ(log, "");
    editor.typeText(u"c");
    EXPECT_EQ(log, "change;");
    EXPECT_EQ(fieldText(made), "abc");
}

TEST_F(TextEditControllerTest, ReturnIsEnterThenTheFocusAndTheKeyboardGo)
{
    TextFieldObject* made = field("Vidur");
    trace(made, { "keyDown", "keyUp", "focusOut", "softKeyboardDeactivate" });
    controller.showSoftKeyboard(true);
    NativeTextView& editor = controller.textInputField();
    log.clear();
    editor.pressReturn();
    EXPECT_EQ(log, "keyDown 13;keyUp 13;focusOut;softKeyboardDeactivate userTriggered;");
    EXPECT_FALSE(editor.isFirstResponder());
    EXPECT_TRUE(editor.hidden);
    EXPECT_FALSE(edit(made).flags & RichEdit::kNativeEditing) << "the field draws its text again";
    EXPECT_FALSE(controller.isKeyboardActive());
    EXPECT_EQ(fieldText(made), "Vidur");
    EXPECT_EQ(StageViewPan::shared().offset(), 0);
}

TEST_F(TextEditControllerTest, APreventedActivatingKeepsTheEditorHidden)
{
    TextFieldObject* made = field("ab");
    trace(made, { "softKeyboardActivating" }, true);
    log.clear();
    EXPECT_TRUE(controller.showSoftKeyboard(true));
    EXPECT_EQ(log, "softKeyboardActivating contentTriggered;");
    EXPECT_TRUE(controller.textInputField().hidden);
    EXPECT_FALSE(controller.textInputField().isFirstResponder());
    EXPECT_EQ(controller.editedField(), nullptr);
    EXPECT_FALSE(edit(made).flags & RichEdit::kNativeEditing);
}

// The editor sits on the field; the stage pans it above the keyboard
// unless the descriptor turned panning off; a narrow editor has no clear
// button.
TEST_F(TextEditControllerTest, TheEditorLiesOverTheFieldAboveTheKeyboard)
{
    TextFieldObject* made = field("ab");
    callByDispatchId(toplevel, made, platformlib::DisplayObjectDispatch::y_set, intToAtom(400));
    callByDispatchId(toplevel, made, platformlib::DisplayObjectDispatch::width_set, intToAtom(60));
    controller.showSoftKeyboard(true);
    const NativeRect frame = controller.textInputField().frame;
    EXPECT_NEAR(frame.y, 400, 2);
    EXPECT_NEAR(frame.width, 60, 3);
    EXPECT_EQ(controller.textInputField().clearButtonMode, 0);
    EXPECT_LT(StageViewPan::shared().offset(), 0);
    EXPECT_TRUE(controller.isTouchPointInsideSoftKeyboardViewArea(10, 470));
    EXPECT_FALSE(controller.isTouchPointInsideSoftKeyboardViewArea(10, 100));
    // The field moved while edited: the editor follows.
    EXPECT_TRUE(controller.editTextNeedsNewGlobalBounds(&edit(made)));
    EXPECT_FALSE(controller.editTextNeedsNewGlobalBounds(nullptr));
    controller.onEditTextGlobalBoundsChanged(&edit(made), SRECT { 200, 1400, 1000, 1400 });
    EXPECT_NEAR(controller.textInputField().frame.y, 50, 2);
    // The field reports its own move through its text-input controller,
    // which it has only while the editor edits it.
    TextInputController* input = textFieldHooks().textInputController(&edit(made));
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->nativeEditing());
    input->editBoundsChanged(0, 6000, 1200, 6400);
    EXPECT_NEAR(controller.textInputField().frame.y, 300, 2);
    controller.showSoftKeyboard(false);
    EXPECT_EQ(StageViewPan::shared().offset(), 0);
    EXPECT_EQ(textFieldHooks().textInputController(&edit(made)), nullptr);

    StageViewPan::shared().setPanningEnabled(false);
    controller.showSoftKeyboard(true);
    EXPECT_EQ(StageViewPan::shared().offset(), 0);
}

// A multiline field edits in the text view; selections go both ways.
TEST_F(TextEditControllerTest, AMultilineFieldsSelectionGoesBothWays)
{
    TextFieldObject* made = field("abcde", true);
    edit(made).setSelection(1, 3, false);
    controller.showSoftKeyboard(true);
    NativeTextView& editor = controller.textInputView();
    ASSERT_TRUE(editor.isFirstResponder());
    EXPECT_TRUE(controller.textInputField().hidden);
    EXPECT_EQ(editor.selectedRange(), (NativeRange { 1, 2 }));
    editor.setSelectedRange({ 4, 1 });
    EXPECT_EQ(edit(made).selectionBegin, 4);
    EXPECT_EQ(edit(made).selectionEnd, 5);
    // The field's own selection reaches the editor through its caret report.
    edit(made).setSelection(0, 2, false, false, true, false);
    EXPECT_EQ(editor.selectedRange(), (NativeRange { 0, 2 }));
    // Return is a line break here, written back.
    editor.pressReturn();
    EXPECT_EQ(fieldText(made), "\ncde");
    EXPECT_TRUE(editor.isFirstResponder());
}

// The fields measure and the editors draw with the device's fonts, set up
// once in a process (the suite runs a process per test: fonts opened under
// one player's heap measure nothing under the next one's).
struct DeviceFonts {
    DeviceFonts()
    {
        setenv("FONTCONFIG_FILE", VH_FONT_CONFIG, 1);
        installPlatformTextRenderer();
    }
    ~DeviceFonts()
    {
        EFont::setFactory(nullptr);
        EDevice::setFactory(nullptr);
        NativeTextView::setRenderer(nullptr);
        NativeTextView::setLineHeightSource(nullptr);
    }
};

// The fonts first in and last out: the fields go before them.
class MeasuredEditTest : private DeviceFonts, public TextEditControllerTest {
protected:
    // The fonts close while the player's heap they were opened in stands.
    ~MeasuredEditTest() override { releaseDeviceFonts(); }
    // The field's text again in the device's sans font of 12 pixels, laid
    // out where the field stands, as its first drawing would.
    void measured(TextFieldObject* made)
    {
        RichEdit& e = edit(made);
        const std::u16string units = e.getText(0, e.textLength, u'\n');
        e.currentCharFormat.setFace("_sans", e.movieVersion());
        e.currentCharFormat.size = -12 * 20;
        e.currentCharFormat.flags &= ~ECharFormat::kMetricsValid;
        e.setTextUtf8("");
        e.insertText(reinterpret_cast<const uint16_t*>(units.data()), int32_t(units.size()), false, false);
        e.updateDeviceMatrix();
    }
};

// The multi-line editor opens at the field's first visible line, its text
// over the field's (its margins and insets); it scrolls up and down only,
// keeps the caret in sight while typed into, and its scroll, in whole
// lines, is the field's when editing ends.
TEST_F(MeasuredEditTest, AMultilineEditorScrollsAsTheFieldAndGivesItsScrollBack)
{
    TextFieldObject* made = field("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", true);
    callByDispatchId(toplevel, made, platformlib::DisplayObjectDispatch::height_set, intToAtom(40));
    measured(made);
    edit(made).setScrollV(3);
    ASSERT_EQ(edit(made).scrollV, 3);
    // The caret at the start of the first line shown ("4").
    edit(made).setSelection(6, 6, false);
    controller.showSoftKeyboard(true);
    NativeTextView& editor = controller.textInputView();
    const double line = editor.lineHeight();
    ASSERT_GE(line, 1);
    // An unscaled field at screen scale 1: 7 points down, 1 to the left.
    EXPECT_EQ(editor.contentInset, (NativeInsets { -7, 1, 0, 0 }));
    EXPECT_DOUBLE_EQ(editor.contentOffset().x, -1);
    EXPECT_DOUBLE_EQ(editor.contentOffset().y, 7 + 3 * line);
    EXPECT_DOUBLE_EQ(editor.scrolledBy().y, 3 * line);
    EXPECT_TRUE(editor.scrollEnabled);
    editor.setContentOffset({ 30, 7 + 3 * line });
    EXPECT_DOUBLE_EQ(editor.contentOffset().x, -1) << "no sideways scroll";

    // A thirteenth line typed at the end: its bottom at the editor's.
    const int64_t end = int64_t(editor.text().size());
    editor.setSelectedRange({ end, 0 });
    editor.typeText(u"\n13");
    EXPECT_DOUBLE_EQ(editor.contentOffset().y, 7 + 13 * line - editor.frame.height);
    controller.showSoftKeyboard(false);
    EXPECT_FALSE(editor.scrollEnabled);
    const int32_t lines = int32_t(std::lround((editor.contentOffset().y - 7) / line));
    EXPECT_EQ(edit(made).scrollV, std::min(lines, edit(made).getMaxScrollV()));
    EXPECT_GT(edit(made).scrollV, 3);
}

// Far down a long field in a font whose line is not a whole number of
// points, an editor opened and closed unscrolled hands back the scroll it
// was given.
TEST_F(MeasuredEditTest, AnUnscrolledEditorHandsBackAFarScroll)
{
    std::string many;
    for (int i = 1; i <= 60; ++i)
        many += std::to_string(i) + "\n";
    TextFieldObject* made = field(many.c_str(), true);
    callByDispatchId(toplevel, made, platformlib::DisplayObjectDispatch::height_set, intToAtom(40));
    measured(made);
    edit(made).setScrollV(40);
    ASSERT_EQ(edit(made).scrollV, 40);
    const int64_t line41 = int64_t(many.find("41\n"));
    edit(made).setSelection(line41, line41, false);
    NativeTextView::setLineHeightSource([](const NativeTextView&) { return 14.4; });
    controller.showSoftKeyboard(true);
    ASSERT_DOUBLE_EQ(controller.textInputView().contentOffset().y, 7 + 40 * 14.4);
    controller.showSoftKeyboard(false);
    EXPECT_EQ(edit(made).scrollV, 40);
}

// Editing ends with the editor's scroll, in whole lines, as the field's,
// wherever the field was scrolled meanwhile (a held pointer scrolls it
// under the editor); a scroll that brings a new first line is heard once.
TEST_F(MeasuredEditTest, TheScrollEditingEndsWithIsHeard)
{
    struct Case {
        const char* what;
        int32_t editorLine;
        int32_t fieldLineMeanwhile;
        int32_t scrollV;
        const char* heard;
    } cases[] = {
        { "the editor scrolled", 5, -1, 5, "scroll;" },
        { "the field scrolled under an unmoved editor", 0, 6, 0, "scroll;scroll;" },
        { "both to the same line", 6, 6, 6, "scroll;" },
        { "nothing moved", 0, -1, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextFieldObject* made = field("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", true);
        callByDispatchId(toplevel, made, platformlib::DisplayObjectDispatch::height_set, intToAtom(40));
        measured(made);
        ASSERT_GE(edit(made).getMaxScrollV(), 6);
        edit(made).setSelection(0, 0, false);
        trace(made, { "scroll" });
        controller.showSoftKeyboard(true);
        NativeTextView& editor = controller.textInputView();
        const double line = editor.lineHeight();
        ASSERT_GE(line, 1);
        log.clear();
        editor.setContentOffset({ editor.contentOffset().x, 7 + c.editorLine * line });
        if (c.fieldLineMeanwhile >= 0) {
            edit(made).setScrollV(c.fieldLineMeanwhile);
            made->node()->invalidate();
        }
        controller.showSoftKeyboard(false);
        EXPECT_EQ(edit(made).scrollV, c.scrollV);
        EXPECT_EQ(log, c.heard);
        callByDispatchId(
            toplevel, stage, platformlib::DisplayObjectContainerDispatch::removeChild, made->toAtom());
    }
}

// A platform that shows something at the caret hears where it is on the
// stage as it moves: the focused field's caret, inside its text.
TEST_F(MeasuredEditTest, ACaretRectangleGoesToAControllerThatAsks)
{
    class Asking final : public TextInputController {
    public:
        bool nativeEditing() override { return false; }
        void keyPressed(bool) override { }
        bool acceptsRelease() override { return true; }
        bool acceptsSelectAll() override { return true; }
        void endComposition() override { }
        void compositionRangeSelected(int64_t, int64_t) override { }
        void editBoundsChanged(int32_t, int32_t, int32_t, int32_t) override { }
        void caretMoved(bool noScroll) override { moves += noScroll ? "n" : "s"; }
        bool wantsCaretRect() override { return true; }
        void caretRectChanged(const SRECT& stage) override { caret = stage; }
        std::string moves;
        SRECT caret {};
    };
    static Asking asking;
    asking = Asking();
    const TextFieldHooks saved = textFieldHooks();
    TextFieldHooks hooks = saved;
    hooks.textInputController = [](RichEdit*) -> TextInputController* { return &asking; };
    setTextFieldHooks(hooks);
    TextFieldObject* made = field("abcd");
    callByDispatchId(toplevel, made, platformlib::DisplayObjectDispatch::x_set, intToAtom(50));
    measured(made);
    asking.moves.clear();
    edit(made).setSelection(0, 0, false, false, true, true);
    const SRECT atStart = asking.caret;
    edit(made).setSelection(4, 4, true, false, true, false);
    const SRECT atEnd = asking.caret;
    setTextFieldHooks(saved);
    EXPECT_EQ(asking.moves, "sn");
    // On the stage: the field stands 50 pixels in.
    EXPECT_GE(atStart.xmin, 50 * 20);
    EXPECT_GT(atEnd.xmin, atStart.xmin) << "after the fourth character";
    EXPECT_GT(atEnd.ymax, atEnd.ymin);
    EXPECT_LE(atEnd.xmax, 50 * 20 + 100 * 20) << "inside the field's text";
}

} // namespace
} // namespace tvmplus::player_vm_test
