// text/engine/input/NativeTextView.h
//
// NativeTextView: the Linux host's stand-in for the device's native text
// controls, a single-line text field or a multi-line text view, holding
// what the device's control holds (text, selection, secure entry, keyboard
// and return-key types, capitalisation, correction, alignment, font,
// colours, frame, visibility, editability, clear-button mode) and asking
// and telling its delegate what the device's control asks and tells.
//
// One view at a time is first responder. Becoming first responder raises
// the soft keyboard (SoftKeyboard posts did-show with its configured
// frame); resigning it with no other responder lowers the keyboard
// (will-hide, then did-hide). What the user types goes to the first
// responder: typeText inserts at the selection through the delegate's
// change test, deleteBackward removes before the caret, pressReturn is the
// Return key (a line break in a multi-line view).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct NativeRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const NativeRect&) const = default;
};

// A selection: location and length in UTF-16 units; kNotFound for none.
struct NativeRange {
    static constexpr int64_t kNotFound = INT64_MAX;
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const NativeRange&) const = default;
};

class NativeTextView;

// Pixels a view's layer is rendered into: 32-bit premultiplied words, rows
// rowBytes apart from the top; a view point (x, y) lands on the pixel
// (scaleX x, scaleY y).
struct NativeViewCanvas {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    double scaleX = 1;
    double scaleY = 1;
};

// What a view asks and tells its owner; every answer defaults to yes.
class NativeTextViewDelegate {
public:
    virtual ~NativeTextViewDelegate() = default;
    virtual bool shouldBeginEditing(NativeTextView&) { return true; }
    virtual void didBeginEditing(NativeTextView&) { }
    virtual void didEndEditing(NativeTextView&) { }
    virtual bool shouldChangeText(NativeTextView&, NativeRange, const std::u16string&) { return true; }
    virtual void didChangeText(NativeTextView&) { }
    virtual void didChangeSelection(NativeTextView&) { }
    // Single-line Return; true lets the view go on (it does nothing more).
    virtual bool shouldReturn(NativeTextView&) { return true; }
    // A multi-line view's content offset moved.
    virtual void didScroll(NativeTextView&) { }
};

// A point of a view's content, and the margins around it.
struct NativePoint {
    double x = 0;
    double y = 0;
    bool operator==(const NativePoint&) const = default;
};
struct NativeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const NativeInsets&) const = default;
};

class NativeTextView {
public:
    explicit NativeTextView(bool multiline);
    ~NativeTextView();
    NativeTextView(const NativeTextView&) = delete;
    NativeTextView& operator=(const NativeTextView&) = delete;

    bool multiline() const { return m_multiline; }
    void setDelegate(NativeTextViewDelegate* delegate) { m_delegate = delegate; }

    const std::u16string& text() const { return m_text; }
    // Replaces the text; the caret goes to its end.
    void setText(std::u16string text);
    NativeRange selectedRange() const { return m_selection; }
    void setSelectedRange(NativeRange range);
    void selectAll();

    bool secureTextEntry = false;
    int32_t keyboardType = 0;
    int32_t returnKeyType = 0;
    int32_t autocapitalizationType = 0;
    int32_t autocorrectionType = 0;
    int32_t textAlignment = 0;
    int32_t clearButtonMode = 0;
    bool editable = true;
    bool hidden = false;
    std::string fontName;
    double fontSize = 12;
    uint32_t textColor = 0xFF000000;
    uint32_t backgroundColor = 0; // 0: clear
    double borderWidth = 0;
    uint32_t borderColor = 0xFF808080;
    NativeRect frame;
    // The view it is a subview of (an opaque stage view), or null.
    const void* superview = nullptr;

    // A multi-line view scrolls its text: the content offset is the point
    // of the content at the view's top left, the insets widen what it may
    // scroll over. At rest (offset -left, -top) the content's own top left
    // shows there; the text is drawn moved by how far the offset is past
    // that. Scrolling the caret into view while typing needs scrollEnabled.
    const NativePoint& contentOffset() const { return m_contentOffset; }
    void setContentOffset(NativePoint offset);
    NativeInsets contentInset;
    bool scrollEnabled = false;
    // Content points the text is moved by (zero for a single-line view).
    NativePoint scrolledBy() const;
    // The height of one line of the view's font.
    double lineHeight() const;
    // Scrolls the fewest points that show the line of range's start.
    void scrollRangeToVisible(NativeRange range);

    bool isFirstResponder() const { return first() == this; }
    // Asks the delegate; on yes, takes the keyboard from the current
    // responder and begins editing. False when refused.
    bool becomeFirstResponder();
    void resignFirstResponder();

    // The user's typing, as the device's keyboard delivers it.
    void typeText(const std::u16string& units);
    void deleteBackward();
    void pressReturn();

    // The first responder, or null.
    static NativeTextView* first();
    // The player that owns the views is going without telling them: no
    // first responder any more and the keyboard down, with no notices.
    static void abandonFirstResponder();
    // Every view added to a stage view, oldest first (the compositor's list).
    static const std::vector<NativeTextView*>& views();

    // What draws a view's layer: the platform's device fonts register it.
    using Renderer = bool (*)(const NativeTextView& view, const NativeViewCanvas& canvas);
    static void setRenderer(Renderer renderer);
    // What measures a font's line: the same platform registers it; without
    // one a line is 1.2 times the font's size.
    using LineHeightSource = double (*)(const NativeTextView& view);
    static void setLineHeightSource(LineHeightSource source);
    // The view's layer into canvas, shown while it is drawn even when
    // hidden; false without a renderer or when it cannot draw.
    bool renderInContext(const NativeViewCanvas& canvas);

private:
    void replaceSelection(const std::u16string& units);

    bool m_multiline;
    NativeTextViewDelegate* m_delegate = nullptr;
    std::u16string m_text;
    NativeRange m_selection;
    NativePoint m_contentOffset;
};

// The device's soft keyboard: its frame when shown (screen points), and
// the observers of its notifications, called in the order they came.
// Showing posts will-show, then did-show.
class SoftKeyboard {
public:
    enum class Notice { WillShow, DidShow, WillHide, DidHide };
    using Observer = std::function<void(Notice, const NativeRect& endFrame)>;

    static SoftKeyboard& shared();
    void setFrame(const NativeRect& frame) { m_frame = frame; }
    const NativeRect& frame() const { return m_frame; }
    bool shown() const { return m_shown; }

    // A handle to remove the observer with.
    int32_t addObserver(Observer observer);
    void removeObserver(int32_t handle);

    void show();
    // Down at once, no one told.
    void dropSilently() { m_shown = m_hiding = false; }
    // Both notices in turn; a responder that resigns posts them around
    // giving the keyboard up.
    void hide();
    void willHide();
    void didHide();

private:
    void post(Notice notice);

    NativeRect m_frame { 0, 264, 320, 216 };
    bool m_shown = false;
    bool m_hiding = false;
    int32_t m_nextHandle = 1;
    std::vector<std::pair<int32_t, Observer>> m_observers;
};
