// game/screens/TextInputScreen.cpp: a native text entry laid over the
// overlay's name box. The typed text, with typographic quotes made plain,
// goes to the owner's close function; the owner destroys the screen.
#include "gen/game/TextInputScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/screens/ScreenGuards.h"
#include "gen/game/GameMembers.h"
#include "player/core/vm/TimerEventObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"

#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

namespace tvmplus {

using namespace game;

// The text entry's own helpers, named apart from the other screens'.
namespace textentry {

// The characters each mode admits, in the entry's restrict syntax.
constexpr const char* kSingleLineSet
    = "0-9A-Za-z "
      "\u2018\u2019'\\-\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD"
      "\u00CE\u00CF\u00D1\u00D2\u00D3\u00D4\u00D5\u00D6\u00D8\u00D9\u00DA\u00DB\u00DC\u00E0\u00E1\u00E2\u00E3"
      "\u00E4\u00E5\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF\u00F1\u00F2\u00F3\u00F4\u00F5\u00F6"
      "\u00F8\u00F9\u00FA\u00FB\u00FC";
// Added after the single-line set in multiline mode. In restrict syntax an unescaped hyphen makes
// a range, so the last three characters admit codes 10 to 13, line feed to carriage return. A
// literal hyphen is written with a backslash, as in the set above.
constexpr const char* kMultiLineExtra = ".!?,\u00A1\u00BF#%$()@\u00A2\u00B0\"\u201C\u201D\n-\r";

// The font names tried, in the order a match is preferred.
constexpr const char* kPreferredFonts[] = { "ZumpaYo Regular", "ZumpaYo", "ZumpaYo-Regular" };

// Reads one of the screen's own properties by name; properties that destroy has cleared come back
// as null.
Atom field(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), self->toAtom(), name);
}

// Tests for the true atom itself, so a property that was never set, such as willDelayClose before
// the first Enter, reads as false.
bool isTrue(Toplevel* t, Atom object, std::string_view name)
{
    return get(t, object, name) == kTrueAtom;
}

// The family for the entry: the first preferred name the device lists,
// else the first preferred name all the same.
Atom fontFamily(Toplevel* t)
{
    // The true argument asks for the device's fonts along with the embedded ones.
    const Atom fonts = call(t, definition(t, "vexa.text.Font"), "enumerateFonts", { kTrueAtom });
    // One mark per preferred name, filled in over the whole list before choosing, so the device's
    // own order has no effect. If it lists "ZumpaYo-Regular" and then "ZumpaYo", the result is
    // "ZumpaYo", which stands earlier in the preferences.
    bool found[std::size(kPreferredFonts)] = {};
    const int count = int(numberOf(t, get(t, fonts, "length")));
    for (int i = 0; i < count; ++i) {
        const Atom name = get(t, get(t, fonts, std::to_string(i)), "fontName");
        if (atomIsNullOrUndefined(name))
            continue;
        // The UTF-8 copy has to outlive the comparisons below, since the string view points into
        // it.
        const StringUtf8Copy copy(t->core()->atomToString(name));
        for (size_t k = 0; k < std::size(kPreferredFonts); ++k)
            found[k] = found[k] || std::string_view(copy.c_str()) == kPreferredFonts[k];
    }
    for (size_t k = 0; k < std::size(kPreferredFonts); ++k)
        if (found[k])
            return textAtom(t, kPreferredFonts[k]);
    return textAtom(t, kPreferredFonts[0]);
}

// Stops the timer held in the named property and clears that property. A null property means there
// is nothing to stop, so it can be called repeatedly. The listener name must be the one given to
// startTimer, or the listener stays attached.
void stopTimer(ScriptObject* self, const char* name, const char* listener)
{
    Toplevel* t = self->toplevel();
    const Atom timer = field(self, name);
    if (atomIsNullOrUndefined(timer))
        return;
    call(t, timer, "stop");
    call(t, timer, "removeEventListener",
        { textAtom(t, "timerComplete"), method(t, self->toAtom(), listener) });
    set(t, self->toAtom(), name, kNullAtom);
}

// Makes a one-shot timer: a repeat count of 1 means timerComplete arrives after a single delay, in
// milliseconds. The caller must store the result in a property, because that is where stopTimer
// looks for it.
Atom startTimer(ScriptObject* self, double delay, const char* listener)
{
    Toplevel* t = self->toplevel();
    const Atom timer = construct(t, "vexa.utils.Timer", { number(t, delay), number(t, 1) });
    call(t, timer, "addEventListener", { textAtom(t, "timerComplete"), method(t, self->toAtom(), listener) });
    call(t, timer, "start");
    return timer;
}

} // namespace textentry

void TextInputScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, String* p_useText,
    FunctionObject* p_closeFunction, bool p_multiline, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::TextInputScreen::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    set(t, me, gamelib::members::TextInputScreen::useText, p_useText ? p_useText->toAtom() : kNullAtom);
    set(t, me, gamelib::members::TextInputScreen::closeFunction,
        p_closeFunction ? p_closeFunction->toAtom() : kNullAtom);
    set(t, me, gamelib::members::TextInputScreen::multiline, p_multiline ? kTrueAtom : kFalseAtom);
    // Comes after all four properties are stored, since setupScreen takes no arguments and reads
    // them back from the object.
    call(t, me, gamelib::members::TextInputScreen::setupScreen);
}

void TextInputScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom game = textentry::field(self, gamelib::members::TextInputScreen::gameObj);
    const bool multiline = textentry::isTrue(t, me, gamelib::members::TextInputScreen::multiline);
    // The screen's clip, closed by a click.
    const Atom clip = construct(t, "textInputScreenMC");
    set(t, me, gamelib::members::TextInputScreen::clip, clip);
    call(t, clip, "addEventListener",
        { textAtom(t, "mouseDown"), method(t, me, gamelib::members::TextInputScreen::clickScreen) });
    // The clip is put on the overlay before any localToGlobal call, so that the position and scale
    // of its parents count in the conversion.
    call(t, get(t, game, gamelib::members::GameModule::gameOverlay), "addChild", { clip });
    // The name box's corners on the stage.
    const Atom box = get(t, clip, "name_txt");
    // Both corners are converted, not just the origin, so scaling reaches the size too. A box at
    // 10, 20 sized 200 by 30 under a scale of 2 gives corners 20, 40 and 420, 100, and from them a
    // viewport of 400 by 60. The box itself is then hidden, as the native field takes its place.
    const double x = numberOf(t, get(t, box, "x"));
    const double y = numberOf(t, get(t, box, "y"));
    const Atom topLeft
        = call(t, clip, "localToGlobal", { construct(t, "vexa.geom.Point", { number(t, x), number(t, y) }) });
    const Atom bottomRight = call(t, clip, "localToGlobal",
        { construct(t, "vexa.geom.Point",
            { number(t, x + numberOf(t, get(t, box, "width"))),
                number(t, y + numberOf(t, get(t, box, "height"))) }) });
    set(t, box, "visible", kFalseAtom);
    set(t, box, "mouseEnabled", kFalseAtom);
    // The native text field.
    const Atom options
        = construct(t, "vexa.text.StageTextInitOptions", { multiline ? kTrueAtom : kFalseAtom });
    // Single or multiple lines is fixed when the entry is constructed, hence the options object.
    // The font size set below is 18 times the upscale amount, rounded to the nearest whole number:
    // 1.25 gives 22.5 and so 23.
    const Atom entry = construct(t, "vexa.text.StageText", { options });
    set(t, me, gamelib::members::TextInputScreen::stageText, entry);
    set(t, entry, "fontFamily", textentry::fontFamily(t));
    set(t, entry, "fontSize",
        number(t,
            std::floor(numberOf(t, get(t, game, gamelib::members::GameModule::upscaleAmount)) * 18 + 0.5)));
    set(t, entry, "stage", get(t, game, "stage"));
    // Its length and the characters it accepts.
    set(t, entry, "maxChars", number(t, multiline ? 128 : 24));
    set(t, entry, "restrict",
        multiline
            ? join(t, { textAtom(t, textentry::kSingleLineSet), textAtom(t, textentry::kMultiLineExtra) })
                  ->toAtom()
            : textAtom(t, textentry::kSingleLineSet));
    set(t, entry, "textAlign", textAtom(t, multiline ? "center" : "left"));
    set(t, entry, "autoCapitalize", textAtom(t, multiline ? "sentence" : "word"));
    if (multiline)
        set(t, entry, "autoCorrect", kTrueAtom);
    // Attached in both modes; onKeyListener itself ignores keys when the entry is multiline.
    call(t, entry, "addEventListener",
        { textAtom(t, "keyUp"), method(t, me, gamelib::members::TextInputScreen::onKeyListener) });
    // The starting text and the field's place on screen.
    set(t, entry, "text", textentry::field(self, gamelib::members::TextInputScreen::useText));
    const double left = numberOf(t, get(t, topLeft, "x"));
    const double top = numberOf(t, get(t, topLeft, "y"));
    set(t, entry, "viewPort",
        construct(t, "vexa.geom.Rectangle",
            { number(t, left), number(t, top), number(t, numberOf(t, get(t, bottomRight, "x")) - left),
                number(t, numberOf(t, get(t, bottomRight, "y")) - top) }));
    // Read back from the entry so the caret position matches the text it actually holds. An equal
    // start and end selects nothing and puts the caret at the end: "Ada" gives 3, 3. Missing text
    // counts as length 0.
    const Atom shown = get(t, entry, "text");
    const Atom length
        = number(t, atomIsNullOrUndefined(shown) ? 0 : t->core()->atomToString(shown)->length());
    call(t, entry, "selectRange", { length, length });
    // Focus is requested here and again by focusTimerComplete 100 milliseconds later.
    call(t, entry, "assignFocus");
    // Focus comes a moment later, once the field is on stage.
    set(t, me, gamelib::members::TextInputScreen::focusTimer,
        textentry::startTimer(self, 100, gamelib::members::TextInputScreen::focusTimerComplete));
}

void TextInputScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // Both timers go first, so neither can fire into a screen whose entry and clip are already
    // cleared.
    textentry::stopTimer(self, gamelib::members::TextInputScreen::focusTimer,
        gamelib::members::TextInputScreen::focusTimerComplete);
    textentry::stopTimer(
        self, gamelib::members::TextInputScreen::closeTimer, gamelib::members::TextInputScreen::delayedClose);
    const Atom entry = textentry::field(self, gamelib::members::TextInputScreen::stageText);
    // The entry is not a child of the clip, so removing the clip would leave it on screen.
    // Clearing its stage is what takes it away.
    if (!atomIsNullOrUndefined(entry)) {
        call(t, entry, "removeEventListener",
            { textAtom(t, "keyUp"), method(t, me, gamelib::members::TextInputScreen::onKeyListener) });
        set(t, entry, "stage", kNullAtom);
    }
    set(t, me, gamelib::members::TextInputScreen::stageText, kNullAtom);
    set(t, me, gamelib::members::TextInputScreen::closeFunction, kNullAtom);
    const Atom clip = textentry::field(self, gamelib::members::TextInputScreen::clip);
    if (!atomIsNullOrUndefined(clip)) {
        call(t, clip, "removeEventListener",
            { textAtom(t, "mouseDown"), method(t, me, gamelib::members::TextInputScreen::clickScreen) });
        // The parent is asked of the clip itself, so removal works wherever the clip now sits and
        // is skipped if it has already been taken off.
        const Atom parent = get(t, clip, "parent");
        if (!atomIsNullOrUndefined(parent))
            call(t, parent, "removeChild", { clip });
    }
    set(t, me, gamelib::members::TextInputScreen::clip, kNullAtom);
    set(t, me, gamelib::members::TextInputScreen::gameObj, kNullAtom);
}

String* TextInputScreen_replaceSmartQuotes(ScriptObject* self, String* p_text, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom source = p_text ? p_text->toAtom() : kNullAtom;
    Atom result = source;
    const struct {
        const char* from;
        const char* to;
    } replacements[] = { { "\u2019", "'" }, { "\u2018", "'" }, { "\u201D", "\"" }, { "\u201C", "\"" } };
    // The "g" flag replaces all occurrences, where a plain string pattern would change just the
    // first. Each pass works on the result of the one before, so text with both single and double
    // curly quotes ends up with none. The curly forms can occur because the entry's character set
    // admits them.
    for (const auto& r : replacements)
        result = call(t, result, "replace",
            { construct(t, "RegExp", { textAtom(t, r.from), textAtom(t, "g") }), textAtom(t, r.to) });
    return t->core()->atomToString(result);
}

// Hands the typed text to the owner. It is reached by a press on the clip, and with a null event
// from onKeyListener and delayedClose, in which case the event handling is skipped.
void TextInputScreen_clickScreen(ScriptObject* self, MouseEventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom entry = textentry::field(self, gamelib::members::TextInputScreen::stageText);
    if (p_event) {
        const Atom event = p_event->toAtom();
        // Keeps the press from travelling on to other listeners, whether or not it ends up closing
        // the screen.
        call(t, event, "stopPropagation");
        call(t, event, "stopImmediatePropagation");
        call(t, event, "preventDefault");
        // A press on the entry itself means the player is editing, so it must not close the
        // screen.
        if (!atomIsNullOrUndefined(entry)
            && (get(t, event, "currentTarget") == entry || get(t, event, "target") == entry))
            return;
    }
    const Atom close = textentry::field(self, gamelib::members::TextInputScreen::closeFunction);
    // destroy clears both properties, so a call that comes after it ends here without reaching the
    // owner a second time.
    if (atomIsNullOrUndefined(close) || atomIsNullOrUndefined(entry))
        return;
    const Atom typed = call(
        t, self->toAtom(), gamelib::members::TextInputScreen::replaceSmartQuotes, { get(t, entry, "text") });
    // Function.call takes the receiver first: null here, then the text as the one argument. This
    // is the last step because the owner may destroy the screen from inside the call.
    call(t, close, "call", { kNullAtom, typed });
}

void TextInputScreen_onKeyListener(ScriptObject* self, KeyboardEventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // Key code 13 is Enter. In multiline mode it belongs to the text as a line break, so there the
    // screen closes by a press on the clip and not by the keyboard.
    if (!p_event || textentry::isTrue(t, me, gamelib::members::TextInputScreen::multiline)
        || numberOf(t, get(t, p_event->toAtom(), "keyCode")) != 13)
        return;
    // On iOS, Enter closes at once. Elsewhere the close waits 500 milliseconds on a timer.
    if (textentry::isTrue(t, textentry::field(self, gamelib::members::TextInputScreen::gameObj),
            gamelib::members::GameModule::isIOS)) {
        call(t, me, gamelib::members::TextInputScreen::clickScreen, { kNullAtom });
        return;
    }
    // A second Enter during the wait is ignored. Without this flag it would start another timer
    // and overwrite closeTimer, and destroy could then no longer stop the first.
    if (textentry::isTrue(t, me, gamelib::members::TextInputScreen::willDelayClose))
        return;
    set(t, me, gamelib::members::TextInputScreen::willDelayClose, kTrueAtom);
    set(t, me, gamelib::members::TextInputScreen::closeTimer,
        textentry::startTimer(self, 500, gamelib::members::TextInputScreen::delayedClose));
}

void TextInputScreen_focusTimerComplete(ScriptObject* self, TimerEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    guarded([&] {
        logDebug(t, text(t, "FOCUS"));
        call(t, textentry::field(self, gamelib::members::TextInputScreen::stageText), "assignFocus");
    });
    // Placed outside the guarded block, so releasing the timer is not part of the focus attempt.
    // It also clears the property, leaving destroy nothing to stop.
    textentry::stopTimer(self, gamelib::members::TextInputScreen::focusTimer,
        gamelib::members::TextInputScreen::focusTimerComplete);
}

void TextInputScreen_delayedClose(ScriptObject* self, TimerEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    guarded(
        [&] {
            // The timer is let go before clickScreen runs, because the owner may call destroy from
            // there and should find closeTimer already null. This cleanup has a guarded block of
            // its own, separate from the close, whose script errors are logged by the outer
            // handler.
            guarded([&] {
                call(t, textentry::field(self, gamelib::members::TextInputScreen::closeTimer),
                    "removeEventListener",
                    { textAtom(t, "timerComplete"),
                        method(t, self->toAtom(), gamelib::members::TextInputScreen::delayedClose) });
                set(t, self->toAtom(), gamelib::members::TextInputScreen::closeTimer, kNullAtom);
            });
            call(t, self->toAtom(), gamelib::members::TextInputScreen::clickScreen, { kNullAtom });
        },
        [&](const ScriptException&) { logError(t, text(t, "Error closing screen...")); });
}

} // namespace tvmplus
