// text/classic/tests/EditingSupport.h
//
// Doubles for the services a field consults while it is edited: a
// clipboard that holds what a test puts on it, a text-input controller
// whose answers a test sets, and a script side that records "textInput"
// and "link" events (and may cancel the former). Installed for the scope's
// life; the previous hooks come back afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "player/core/CorePlayer.h"
#include "runtime/gc/tests/CollectorHost.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/TextInputController.h"

namespace fieldtest {

// Replaces several text-field hooks with lambdas that capture nothing and reach the doubles
// through static pointers, so a field under test talks to objects the test owns. A test builds its
// doubles, opens a scope over them, acts on a field and then reads what was recorded. The pointers
// are shared by all scopes, so the scope opened last decides which doubles the lambdas see. A
// scope does not own its doubles, which must outlive it.
class ClipboardDouble : public TextClipboard {
public:
    std::string text;
    // Separate from text, so an empty string can count as held: clearing text alone leaves
    // hasText() true.
    bool holdsText = false;
    std::string richText;
    bool holdsRichText = false;
    bool hasText() override { return holdsText; }
    bool getText(std::string* out) override
    {
        *out = text;
        return holdsText;
    }
    bool getRichText(std::string* out) override
    {
        *out = richText;
        return holdsRichText;
    }
    void putText(const std::string& utf8) override
    {
        text = utf8;
        holdsText = true;
    }
    void putRichText(const std::string& rich) override
    {
        richText = rich;
        holdsRichText = true;
    }
};

class ControllerDouble : public TextInputController {
public:
    bool native = false;
    bool releases = true;
    // Calls in the order they arrived, by kind only; the arguments are dropped.
    std::vector<std::string> notices;
    bool nativeEditing() override { return native; }
    void keyPressed(bool) override { notices.push_back("key"); }
    bool acceptsRelease() override { return releases; }
    bool acceptsSelectAll() override { return false; }
    void endComposition() override { notices.push_back("end composition"); }
    void compositionRangeSelected(int64_t, int64_t) override { notices.push_back("composition range"); }
    void editBoundsChanged(int32_t, int32_t, int32_t, int32_t) override { notices.push_back("bounds"); }
};

// What the script side saw.
struct ScriptSide {
    bool hasScriptObject = true;
    bool cancelTextInput = false;
    std::vector<std::string> textInputs;
    std::vector<std::string> links;
    std::vector<std::string> events;
};

class EditingHooksScope {
public:
    explicit EditingHooksScope(
        ScriptSide* script, ClipboardDouble* clipboard = nullptr, ControllerDouble* controller = nullptr)
        : m_saved(textFieldHooks())
    {
        s_script = script;
        s_clipboard = clipboard;
        s_controller = controller;
        // Starts from a copy of the saved hooks, so the ones not replaced below keep working as
        // before.
        TextFieldHooks hooks = m_saved;
        hooks.hasScriptObject = [](RichEdit*) { return s_script && s_script->hasScriptObject; };
        // The text is recorded before the verdict, so a cancelled event shows up in textInputs
        // too. The pointer is not tested here: script must be set when a field dispatches.
        hooks.dispatchTextInput = [](RichEdit*, const char* text) {
            s_script->textInputs.push_back(text);
            return !s_script->cancelTextInput;
        };
        hooks.dispatchLink = [](RichEdit*, const char* text) { s_script->links.push_back(text); };
        hooks.dispatchScriptEvent
            = [](RichEdit*, const char* type, const char*) { s_script->events.push_back(type); };
        hooks.clipboard = []() -> TextClipboard* { return s_clipboard; };
        hooks.textInputController = [](RichEdit*) -> TextInputController* { return s_controller; };
        setTextFieldHooks(hooks);
    }
    ~EditingHooksScope()
    {
        setTextFieldHooks(m_saved);
        s_script = nullptr;
        s_clipboard = nullptr;
        s_controller = nullptr;
    }

private:
    TextFieldHooks m_saved;
    static inline ScriptSide* s_script = nullptr;
    static inline ClipboardDouble* s_clipboard = nullptr;
    static inline ControllerDouble* s_controller = nullptr;
};

// A player whose clock the test sets.
class ClockedPlayer : public CorePlayer {
public:
    using CorePlayer::CorePlayer;
    int32_t now = 0;
    int32_t clock() override { return now; }
};

struct ClockedPlayerHost {
    // Declared before player, whose initializer calls host.gc(); the player is also destroyed
    // first, while the collector still exists.
    VHgc::CollectorHost host;
    std::unique_ptr<ClockedPlayer> player = std::make_unique<ClockedPlayer>(host.gc());
    ~ClockedPlayerHost() { player.reset(); }
};

} // namespace fieldtest
