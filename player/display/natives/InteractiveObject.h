// player/display/natives/InteractiveObject.h
//
// InteractiveObject: the native half of vexa.display.InteractiveObject,
// between DisplayObjectObject and the containers (ContainerObject derives
// from it). It keeps the object's input flags in one word shared with the
// containers and sprites; tab order and the focus rectangle live in the
// node's auxiliary record. The context menu is script state (m_slots) that
// the compiled members (InteractiveObjectBodies.cpp) keep.
//
// Flags word (m_flags): bit 0 mouseEnabled, 1 mouseChildren (containers),
// 2 buttonMode (sprites), 3 children constructed (sprites), 6
// doubleClickEnabled, 7 needsSoftKeyboard; a new object has bits 0 and 1.
//
// Invariant: accessibilityImplementation and the area of interest are
// counted references, stored through the barriers and released when the
// object dies.
#pragma once

#include "gen/platform/InteractiveObject.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/input/IMEClient.h"

class View;

namespace tvmplus {

class MouseEventObject;
class String;

class InteractiveObject : public DisplayObjectObject, public IIMEClientInterface {
public:
    static constexpr uint32_t kMouseEnabled = 0x1;
    static constexpr uint32_t kMouseChildren = 0x2;
    static constexpr uint32_t kButtonMode = 0x4;
    static constexpr uint32_t kChildrenConstructed = 0x8;
    static constexpr uint32_t kDoubleClickEnabled = 0x40;
    static constexpr uint32_t kNeedsSoftKeyboard = 0x80;

    InteractiveObject(VTable* vtable, ScriptObject* delegate);
    ~InteractiveObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    uint32_t flags() const { return m_flags; }

    // --- Natives (declaration order) ----------------------------------------------
    bool getMouseEnabled() const { return (m_flags & kMouseEnabled) != 0; }
    void setMouseEnabled(bool enabled);
    bool getDoubleClickEnabled() const { return (m_flags & kDoubleClickEnabled) != 0; }
    void setDoubleClickEnabled(bool enabled) { setFlag(kDoubleClickEnabled, enabled); }
    bool getNeedsSoftKeyboard() const { return (m_flags & kNeedsSoftKeyboard) != 0; }
    void setNeedsSoftKeyboard(bool value);
    bool getTabEnabled();
    void setTabEnabled(bool enabled);
    int32_t getTabIndex();
    void setTabIndex(int32_t index);
    Atom getFocusRect();
    void setFocusRect(Atom focusRect);
    Atom getAccessibilityImplementation() const { return m_accessibilityImplementation; }
    void setAccessibilityImplementation(Atom value);
    ScriptObject* getSoftKeyboardInputAreaOfInterest() const { return m_areaOfInterest; }
    void setSoftKeyboardInputAreaOfInterest(ScriptObject* value);
    bool requestSoftKeyboard();
    String* getSoftKeyboard();
    void setSoftKeyboard(String* type);
    void _setContextMenuOwner();
    bool _isRichTextEditor();
    String* _getTextLinkAtMouse(MouseEventObject* event);
    bool _textCanCut();
    bool _textCanCopy();
    bool _textCanPaste();
    bool _textCanClear();
    String* _getEditString(String* key);
    void _doCommand(String* command);

    // --- The input method's bridge (InteractiveObjectIME.cpp) ---------------------
    // While the platform composes text for this object, its edits go to the
    // script client a listener of "imeStartComposition" gave (asked for on
    // the first update, let go at confirmation). Text fields override all
    // of it with their own editing. A script error ends the call with its
    // failure answer and is reported as uncaught.
    bool insertText(std::u16string_view text) override;
    bool setMarkedText(std::u16string_view text, int32_t selectionBegin, int32_t selectionEnd) override;
    bool unmarkText(std::u16string_view text) override;
    bool getCharacterRect(int32_t index, SRECT* out) override;
    bool getMarkedRange(int32_t* begin, int32_t* end) override;
    bool getSelectedRange(int32_t* begin, int32_t* end, bool* editable) override;
    bool setSelectedRange(int32_t begin, int32_t end) override;
    bool getTextInRange(int32_t begin, int32_t end, std::u16string* out) override;
    ScriptObject* imeScriptClient() const { return m_imeClient; }

    platformlib::InteractiveObjectSlots m_slots {};

protected:
    void setFlag(uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
    // Resets the cached mouse target and the button tracking of the node's
    // display list, so the next input event finds its targets afresh.
    void resetMouseTracking();

    uint32_t m_flags = kMouseEnabled | kMouseChildren;

private:
    bool isInstanceOf(int32_t classNumber);

    // The view whose composition this object takes (its display list's,
    // else the main list's), null when neither has a platform view.
    View* imeView();
    // The script client, asked for when there is none; null without one.
    ScriptObject* imeClientAskingFirst();
    void releaseIMEClient();

    Atom m_accessibilityImplementation = kNullObjectAtom;
    ScriptObject* m_areaOfInterest = nullptr;
    ScriptObject* m_imeClient = nullptr; // counted
};

} // namespace tvmplus
