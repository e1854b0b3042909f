// text/engine/input/PlatformStageText.h
//
// PlatformStageText: the native control every StageText owns, behind which
// the platform keeps the field's settings and its native text view; and
// Callback, what the control tells its StageText of the user's doing. A
// StageText talks to its control only through this interface, so the
// script side knows nothing of the platform's views.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/input/VexaKey.h"

#include <cstdint>
#include <memory>
#include <string>

class DisplayList;

namespace tvmplus {
class BitmapDataObject;
class DisplayObjectObject;
class PlayerTvmCore;
} // namespace tvmplus

class PlatformStageText {
public:
    // What the native control reports; the StageText dispatches the
    // matching events.
    class Callback {
    public:
        virtual ~Callback() = default;
        virtual void focusChanged(bool gained) = 0;
        virtual void textChanged() = 0;
        // True when content refused the editing.
        virtual bool softKeyboardActivating() = 0;
        // The keyboard's area in device pixels.
        virtual void softKeyboardActivated(const SRECT& keyboard) = 0;
        virtual void softKeyboardDeactivated(const char* triggerType) = 0;
        virtual tvmplus::DisplayObjectObject* displayObject() = 0;
        // True when the event went out and a listener prevented it.
        virtual bool keyEvent(const VexaKey& key, bool down) = 0;
        virtual void viewPortApplied() = 0;
    };

    // The field's creation-time choices.
    struct InitOptions {
        bool multiline = false;
    };

    // The platform's control (the Linux host's over NativeTextView).
    static std::unique_ptr<PlatformStageText> create(
        Callback* callback, tvmplus::PlayerTvmCore* core, const InitOptions& options);

    virtual ~PlatformStageText() = default;

    virtual void setDisableInteraction(bool disable) = 0;
    virtual bool drawViewPortToBitmapData(tvmplus::BitmapDataObject* bitmap) = 0;
    virtual void setText(const std::string& utf8) = 0;
    virtual std::string text() const = 0;
    virtual void setClearButtonMode(const std::string& mode) = 0;
    virtual void setFontFamily(const std::string& family, bool isNull) = 0;
    virtual const std::string* fontFamily() const = 0; // null when none
    virtual void setFontSize(int32_t size) = 0;
    virtual int32_t fontSize() const = 0;
    virtual void setColor(uint32_t argb) = 0;
    virtual uint32_t color() const = 0;
    virtual void setBold(bool bold) = 0;
    virtual bool bold() const = 0;
    virtual void setItalic(bool italic) = 0;
    virtual bool italic() const = 0;
    virtual void setDisplayAsPassword(bool secure) = 0;
    virtual bool displayAsPassword() const = 0;
    virtual void setMaxChars(uint32_t maxChars) = 0;
    virtual uint32_t maxChars() const = 0;
    // Null removes the filter.
    virtual void setRestrict(const std::u16string* pattern) = 0;
    virtual const std::u16string* restrict() const = 0;
    virtual void setReturnKeyLabel(int32_t index) = 0;
    virtual int32_t returnKeyLabel() const = 0;
    virtual void setTextAlign(int32_t index) = 0;
    virtual int32_t textAlign() const = 0;
    virtual void setSoftKeyboardType(int32_t index) = 0;
    virtual int32_t softKeyboardType() const = 0;
    virtual void setAutoCapitalize(int32_t index) = 0;
    virtual int32_t autoCapitalize() const = 0;
    virtual void setLocale(const std::string& locale) = 0;
    virtual const std::string& locale() const = 0;
    virtual void setMouseFocusChangePrevented(bool prevented) = 0;
    virtual bool mouseFocusChangePrevented() const = 0;
    // The stage's display list (null for none): the native view joins or
    // leaves the stage's view.
    virtual void attachToStage(DisplayList* list) = 0;
    virtual void detachFromStage(DisplayList* list) = 0;
    virtual bool editable() const = 0;
    virtual void setEditable(bool editable) = 0;
    virtual bool autoCorrect() const = 0;
    virtual void setAutoCorrect(bool autoCorrect) = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    // The viewport in whole stage pixels, applied on list when given.
    virtual void updateViewPort(DisplayList* list, const SRECT& viewPort) = 0;
    virtual void beginEditing() = 0;
    virtual void endEditing() = 0;
    virtual void selectRange(int32_t anchor, int32_t active) = 0;
    virtual int32_t selectionAnchorIndex() const = 0;
    virtual int32_t selectionActiveIndex() const = 0;

protected:
    PlatformStageText(Callback* callback, tvmplus::PlayerTvmCore* core)
        : m_callback(callback)
        , m_core(core)
    {
    }
    Callback* m_callback;
    tvmplus::PlayerTvmCore* m_core;
};
