// text/engine/input/natives/StageTextObjects.h
//
// The native halves of vexa.text's StageText, its companion sprite
// StageTextImpl and StageTextInitOptions. A StageText owns its platform
// control (PlatformStageText) and forwards every property to it; it is the
// control's Callback, turning what the native view reports into the
// StageText's events. The companion is the sprite on the stage that holds
// the focus for it. The viewport is kept here as left, top, right and
// bottom in stage pixels, the 0x7FFFFFF marker in all four until one is
// accepted. After dispose the control is gone: every member but the stage
// and viewPort getters and multiline raises 3694.
#pragma once

#include "gen/platform/StageText.h"
#include "gen/platform/StageTextImpl.h"
#include "player/display/natives/SpriteObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "text/engine/input/PlatformStageText.h"

#include <memory>

namespace tvmplus {

class BitmapDataObject;
class StageObject;
class StageTextImplObject;

class StageTextInitOptionsObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    bool getMultiline() const { return m_multiline; }
    void setMultiline(bool value) { m_multiline = value; }

private:
    bool m_multiline = false;
};

class StageTextInitOptionsClass final : public ClassClosure {
public:
    using InstanceType = StageTextInitOptionsObject;
    explicit StageTextInitOptionsClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class StageTextObject final : public EventDispatcherObject, public PlatformStageText::Callback {
public:
    static constexpr double kNoViewPort = 134217727; // 0x7FFFFFF
    StageTextObject(VTable* vtable, ScriptObject* delegate);
    ~StageTextObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    PlatformStageText* nativeControl() const { return m_control.get(); }
    StageTextImplObject* companion() const { return m_companion; }
    // The stage's view is full screen and not interactive: no editing.
    void displayStateChanged();
    // The viewport as it is now, on the companion's stage ("complete").
    void refreshViewPort();

    // --- Natives ------------------------------------------------------------------------
    void init(StageTextInitOptionsObject* initOptions);
    bool getEditable();
    void setEditable(bool value);
    String* getText();
    void setText(String* value);
    void setClearButtonMode(String* value);
    String* getFontFamily();
    void setFontFamily(String* value);
    int32_t getFontSize();
    void setFontSize(int32_t value);
    uint32_t getColor();
    void setColor(uint32_t value);
    String* getFontWeight();
    void setFontWeight(String* value);
    String* getFontPosture();
    void setFontPosture(String* value);
    bool getDisplayAsPassword();
    void setDisplayAsPassword(bool value);
    int32_t getMaxChars();
    void setMaxChars(int32_t value);
    bool getMultiline() { return m_multiline; }
    String* getRestrict();
    void setRestrict(String* value);
    String* getReturnKeyLabel();
    void setReturnKeyLabel(String* value);
    String* getTextAlign();
    void setTextAlign(String* value);
    String* getSoftKeyboardType();
    void setSoftKeyboardType(String* value);
    String* getAutoCapitalize();
    void setAutoCapitalize(String* value);
    bool getAutoCorrect();
    void setAutoCorrect(bool value);
    String* getLocale();
    void setLocale(String* value);
    bool getVisible();
    void setVisible(bool value);
    int32_t getSelectionAnchorIndex();
    int32_t getSelectionActiveIndex();
    void selectRange(int32_t anchorIndex, int32_t activeIndex);
    void assignFocus();
    StageObject* getStage();
    void setStage(StageObject* value);
    ScriptObject* getViewPort();
    void setViewPort(ScriptObject* value);
    void drawViewPortToBitmapData(BitmapDataObject* bitmap);
    void dispose();

    // --- PlatformStageText::Callback ------------------------------------------------------
    void focusChanged(bool gained) override;
    void textChanged() override;
    bool softKeyboardActivating() override;
    void softKeyboardActivated(const SRECT& keyboard) override;
    void softKeyboardDeactivated(const char* triggerType) override;
    DisplayObjectObject* displayObject() override;
    bool keyEvent(const VexaKey& key, bool down) override;
    void viewPortApplied() override;

private:
    // Error 3694 once disposed.
    PlatformStageText& control();
    String* text(const char* utf8);
    // Event types and triggers: listeners are found by interned name.
    String* interned(const char* name);
    // The stage null, the control destroyed, the companion let go.
    void tearDown();
    void setStageRect(double x, double y, double width, double height);

    StageTextImplObject* m_companion = nullptr; // counted
    std::unique_ptr<PlatformStageText> m_control;
    double m_left = kNoViewPort;
    double m_top = kNoViewPort;
    double m_right = kNoViewPort;
    double m_bottom = kNoViewPort;
    bool m_multiline = false;
};

// The viewports of the StageTexts on stage applied again (a resize).
void refreshStageTextOverlays(ScriptObject* stage);

class StageTextClass final : public ClassClosure {
public:
    using InstanceType = StageTextObject;
    explicit StageTextClass(VTable* cvtable);
};

class StageTextImplObject final : public SpriteObject {
public:
    StageTextImplObject(VTable* vtable, ScriptObject* delegate);
    ~StageTextImplObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    StageTextObject* stageText() const { return m_stageText; }
    void setStageText(StageTextObject* owner);
    // The bound StageText's viewport applied again (a display resize).
    void refreshViewPort();

    // --- Natives ------------------------------------------------------------------------
    void onNativeFocusOut();
    void onNativeSoftKeyboardActivate();
    bool onNativeSoftKeyboardActivating();
    void onNativeSoftKeyboardDeactivate(String* triggerType);
    void onNativeDisplayStateChangeForStage();

private:
    StageTextObject* m_stageText = nullptr; // counted

public:
    // The script-level control's StageText (addListenersForASImpl).
    platformlib::StageTextImplSlots m_slots {};
};

class StageTextImplClass final : public SpriteClass {
public:
    using InstanceType = StageTextImplObject;
    explicit StageTextImplClass(VTable* cvtable)
        : SpriteClass(cvtable)
    {
    }
};

} // namespace tvmplus
