// text/engine/input/CTStageText.h
//
// CTStageText: the platform control of a StageText. It keeps the field's
// settings (StageTextCache), turns them into the native view's values,
// places the view over the stage at the viewport and forwards what the
// user does back to the StageText, each call inside the player's entry.
// CTStageTextCntlr is the view's side: it makes the native view on first
// use, is its delegate (the maximum length and the restrict map decide
// each change; Return sends Enter down and up), and follows the soft
// keyboard's notices (the keyboard's area reported in device pixels; the
// stage panned so the field shows above it, and back when it goes).
#pragma once

#include "text/engine/input/NativeTextView.h"
#include "text/engine/input/PlatformStageText.h"
#include "text/engine/input/RestrictMap.h"

#include <memory>
#include <optional>
#include <string>

class CTStageText;

class CTStageTextCntlr final : public NativeTextViewDelegate {
public:
    CTStageTextCntlr(CTStageText* owner, const PlatformStageText::InitOptions& options);
    ~CTStageTextCntlr() override;

    // The native view, made on first use.
    NativeTextView& textView();
    bool hasTextView() const { return m_textView != nullptr; }

    void setStage(const void* stageView);
    void updateViewPort(const NativeRect& points);
    void setText(std::u16string text);
    std::u16string text() const { return m_textView ? m_textView->text() : std::u16string(); }
    void setClearButton(const std::string& mode);
    static int32_t convertToViewModeEnum(const std::string& mode);
    void setEditable(bool editable);
    bool editable() const;
    void setDisableInteraction(bool disable);
    void beginEditing();
    void endEditing();
    void setRestrictMap(std::unique_ptr<RestrictMap> map) { m_restrictMap = std::move(map); }
    int32_t selectionStartIndex() const;
    int32_t selectionEndIndex() const;
    void setSelection(int32_t from, int32_t to);
    bool willDispatchSoftKeyboardDeactivateEvent() const { return m_dispatchDeactivate; }
    void setSoftKeyboardPanningEnabled(bool enabled) { m_panning = enabled; }
    // False once the controller (and the control that holds it) is gone.
    std::shared_ptr<bool> aliveToken() const { return m_alive; }

    // --- NativeTextViewDelegate ------------------------------------------------------
    bool shouldBeginEditing(NativeTextView&) override;
    void didBeginEditing(NativeTextView&) override;
    void didEndEditing(NativeTextView&) override;
    bool shouldChangeText(NativeTextView&, NativeRange range, const std::u16string& replacement) override;
    void didChangeText(NativeTextView&) override;
    bool shouldReturn(NativeTextView&) override;

private:
    void keyboardNotice(SoftKeyboard::Notice notice, const NativeRect& endFrame);
    void keyboardDidShow(const NativeRect& endFrame);
    void keyboardDidHide();
    void panStageForVisibility(const NativeRect& keyboard);

    CTStageText* m_stageText;
    std::unique_ptr<NativeTextView> m_textView;
    bool m_multiline;
    bool m_editable = true;
    bool m_disableInteraction = false;
    bool m_panning;
    int32_t m_deactivateTriggerType = 0; // 1 after Return closed the keyboard
    bool m_dispatchDeactivate = true;
    std::unique_ptr<RestrictMap> m_restrictMap;
    int32_t m_keyboardObserver = 0;
    // Cleared when the controller goes: script run from one of its
    // callbacks may dispose of the control, and the callback must then
    // touch nothing of it on the way out.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The settings as the script sees them; colours are 0xAARRGGBB.
struct StageTextCache {
    static constexpr uint32_t kAutoCorrect = 1u << 2;
    static constexpr uint32_t kBold = 1u << 5;
    static constexpr uint32_t kItalic = 1u << 6;
    static constexpr uint32_t kVisible = 1u << 7;
    uint32_t flags = kVisible;
    uint32_t maxChars = 0;
    int32_t softKeyboardType = 0;
    int32_t autoCapitalize = 0;
    int32_t returnKeyLabel = 0;
    uint32_t textColor = 0xFF000000;
    int32_t textAlign = 4;
    std::optional<std::string> fontFamily;
    std::string locale;
    int32_t fontSize = 0;
};

class CTStageText final : public PlatformStageText {
public:
    CTStageText(Callback* callback, tvmplus::PlayerTvmCore* core, const InitOptions& options);
    ~CTStageText() override;

    CTStageTextCntlr& controller() { return m_controller; }
    const StageTextCache& cache() const { return m_cache; }
    double contentScale() const { return m_contentScale; }
    const SRECT& viewPort() const { return m_viewPort; }

    // The native view's reports, each inside the player's entry; false
    // when the entry was refused.
    void editingChanged(bool began);
    void textChanged();
    bool softKeyboardActivating();
    void softKeyboardActivated(const SRECT& keyboard);
    void softKeyboardDeactivated(int32_t triggerKind);
    // Enter down and then up; true when either was prevented.
    bool returnKey();
    uint32_t maxCharsLimit() const { return m_cache.maxChars; }

    // --- PlatformStageText -------------------------------------------------------------
    void setDisableInteraction(bool disable) override { m_controller.setDisableInteraction(disable); }
    bool drawViewPortToBitmapData(tvmplus::BitmapDataObject* bitmap) override;
    void setText(const std::string& utf8) override;
    std::string text() const override;
    void setClearButtonMode(const std::string& mode) override { m_controller.setClearButton(mode); }
    void setFontFamily(const std::string& family, bool isNull) override;
    const std::string* fontFamily() const override;
    void setFontSize(int32_t size) override;
    int32_t fontSize() const override { return m_cache.fontSize; }
    void setColor(uint32_t argb) override;
    uint32_t color() const override { return m_cache.textColor; }
    void setBold(bool bold) override;
    bool bold() const override { return m_cache.flags & StageTextCache::kBold; }
    void setItalic(bool italic) override;
    bool italic() const override { return m_cache.flags & StageTextCache::kItalic; }
    void setDisplayAsPassword(bool secure) override { m_controller.textView().secureTextEntry = secure; }
    bool displayAsPassword() const override;
    void setMaxChars(uint32_t maxChars) override { m_cache.maxChars = maxChars; }
    uint32_t maxChars() const override { return m_cache.maxChars; }
    void setRestrict(const std::u16string* pattern) override;
    const std::u16string* restrict() const override { return m_restrict ? &*m_restrict : nullptr; }
    void setReturnKeyLabel(int32_t index) override;
    int32_t returnKeyLabel() const override { return m_cache.returnKeyLabel; }
    void setTextAlign(int32_t index) override;
    int32_t textAlign() const override { return m_cache.textAlign; }
    void setSoftKeyboardType(int32_t index) override;
    int32_t softKeyboardType() const override { return m_cache.softKeyboardType; }
    void setAutoCapitalize(int32_t index) override;
    int32_t autoCapitalize() const override { return m_cache.autoCapitalize; }
    void setLocale(const std::string& locale) override { m_cache.locale = locale; }
    const std::string& locale() const override { return m_cache.locale; }
    void setMouseFocusChangePrevented(bool prevented) override { m_mouseFocusChangePrevented = prevented; }
    bool mouseFocusChangePrevented() const override { return m_mouseFocusChangePrevented; }
    void attachToStage(DisplayList* list) override;
    void detachFromStage(DisplayList* list) override;
    bool editable() const override { return m_controller.editable(); }
    void setEditable(bool editable) override { m_controller.setEditable(editable); }
    bool autoCorrect() const override { return m_cache.flags & StageTextCache::kAutoCorrect; }
    void setAutoCorrect(bool autoCorrect) override;
    bool visible() const override { return m_cache.flags & StageTextCache::kVisible; }
    void setVisible(bool visible) override;
    void updateViewPort(DisplayList* list, const SRECT& viewPort) override;
    void beginEditing() override { m_controller.beginEditing(); }
    void endEditing() override { m_controller.endEditing(); }
    void selectRange(int32_t anchor, int32_t active) override { m_controller.setSelection(anchor, active); }
    int32_t selectionAnchorIndex() const override { return m_controller.selectionStartIndex(); }
    int32_t selectionActiveIndex() const override { return m_controller.selectionEndIndex(); }

private:
    // Runs work inside the player's entry; false when refused.
    template <class Work> bool entered(Work&& work);
    void applyFontAndColor();

    CTStageTextCntlr m_controller;
    std::optional<std::u16string> m_restrict;
    bool m_mouseFocusChangePrevented = false;
    SRECT m_viewPort;
    StageTextCache m_cache;
    double m_contentScale = 1.0;
    DisplayList* m_list = nullptr;
};
