// text/engine/input/natives/StageTextObjects.cpp
#include "text/engine/input/natives/StageTextObjects.h"

#include "gen/platform/Rectangle.h"
#include "gen/platform/StageTextImpl.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/StageObject.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/ExceptionFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tvmplus {

namespace {

// Raised by control() when the platform control is null, which is how a disposed StageText is
// recognised.
constexpr int32_t kDisposed = 3694;
constexpr int32_t kNotAccepted = 2008;
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kIndexOutOfBounds = 2006;
constexpr int32_t kNullParameter = 2007;
// clearButtonMode applies from this API version, the phone and decimal
// keyboards above the other.
constexpr int32_t kClearButtonFromApi = 56;
constexpr int32_t kPhoneKeyboardsAboveApi = 67;
// Both limits are inclusive and apply to the far edges as well: a rectangle at 0 with width 8191
// is accepted, one at 1 with the same width ends at 8192 and raises 2006.
constexpr double kMostCoordinate = 8191;
constexpr double kLeastCoordinate = -8192;

// The accepted strings of each enumerated property, by index.
constexpr const char* kReturnKeyLabels[] = { "default", "done", "go", "next", "search" };
// The position in each table is the number given to the platform control, so reordering entries
// changes what a stored index means.
constexpr const char* kTextAligns[] = { "left", "right", "center", "justify", "start", "end" };
// The last two entries must stay last: setSoftKeyboardType hides them from older content by
// searching only the first six.
constexpr const char* kSoftKeyboardTypes[]
    = { "default", "punctuation", "url", "number", "contact", "email", "phone", "decimalpad" };
constexpr const char* kAutoCapitalizes[] = { "none", "word", "sentence", "all" };

// Runs a companion method, dropping a script exception it raises.
void callDropping(Toplevel* toplevel, ScriptObject* companion, uint32_t dispatchId)
{
    // The frame is opened before the C++ try block and closed on either way out: endTry after a
    // normal return, beginCatch once an exception has arrived.
    ExceptionFrame frame;
    frame.beginTry(toplevel->core(), ExceptionFrame::kNativeHandler);
    try {
        callByDispatchId(toplevel, companion, dispatchId);
        frame.endTry();
    } catch (const ScriptException& e) {
        // An ordinary script exception ends here, so the caller's remaining steps still run; an
        // uncatchable one is passed on.
        frame.beginCatch();
        if (e.isUncatchable())
            throw;
    }
}

PlayerTvmCore* playerCoreOf(ScriptObject* object)
{
    return PlayerTvmCore::of(object->core());
}

PlayerToplevel* toplevelOf(ScriptObject* object)
{
    return static_cast<PlayerToplevel*>(object->toplevel());
}

// The index of value among names; ArgumentError 2008 naming property
// for anything else (exact, case-sensitive).
template <size_t N>
int32_t indexOf(
    ScriptObject* self, const char* const (&names)[N], String* value, const char* property, size_t count = N)
{
    // A null string skips the search and is refused with 2008, just like an unknown name.
    if (value) {
        const StringUtf8Copy text(value);
        // Entries at or beyond count are not compared, so a caller can shorten the table and have
        // its tail refused as unknown.
        for (size_t i = 0; i < count; ++i)
            if (std::strcmp(text.c_str(), names[i]) == 0)
                return int32_t(i);
    }
    // This call must not return, as no index follows it. Setters therefore leave the control's
    // property unchanged when the value is refused.
    self->toplevel()->throwArgumentErrorName(kNotAccepted, property);
}

template <size_t N> const char* nameOf(const char* const (&names)[N], int32_t index)
{
    // An index outside the table reads as its first entry, so a getter built on this answers a
    // valid name whatever number the control holds.
    return index >= 0 && size_t(index) < N ? names[index] : names[0];
}

// The StageTexts on a stage, which follow its resizes.
std::vector<StageTextObject*>& onStage()
{
    // One list for the whole process, holding plain pointers that keep nothing alive. A field must
    // be taken out before it is destroyed, which setStage and the destructor both see to.
    static std::vector<StageTextObject*> fields;
    return fields;
}

void leaveStage(StageTextObject* field)
{
    // Does nothing when the field is not in the list, so the destructor can call it without asking
    // whether the field was on a stage.
    std::erase(onStage(), field);
}

ScriptObject* createStageText(ScriptObject* classObject)
{
    // Only the process's main player makes native text fields.
    PlayerTvmCore* core = PlayerTvmCore::of(classObject->core());
    // The check runs before the instance is made, so a refused construction leaves no half-built
    // field behind. A core without a player passes.
    if (core && !core->isMainPlayer() && core->player())
        core->player()->throwScriptError3731();
    return ClassClosure::createNativeInstance<StageTextObject>(classObject);
}

} // namespace

StageTextClass::StageTextClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    if (VTable* iv = ivtable())
        iv->setCreateInstanceProc(createStageText);
}

// --- StageTextObject ------------------------------------------------------------------------

StageTextObject::StageTextObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

StageTextObject::~StageTextObject()
{
    // Collected without dispose: the native view leaves the stage view and
    // goes. No script runs from a finaliser, so the companion is left to
    // the collector rather than taken off the stage by script calls.
    leaveStage(this);
    if (m_control)
        m_control->detachFromStage(nullptr);
    m_control.reset();
    // Gives up the counted reference that init stored; the companion may live on if something else
    // still holds it.
    releaseFieldOfDying(this, &m_companion);
}

bool StageTextObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // The field and its companion hold counted references to each other, a cycle that counting
    // alone cannot free, so each side reports its pointer to the collector.
    gc->traceObjectPointer(m_companion);
    return false;
}

// Members fetch the control through here before they look at their arguments. A disposed field
// given a bad value therefore raises 3694 rather than the argument's own error. The reference is
// good only until tearDown destroys the control.
PlatformStageText& StageTextObject::control()
{
    if (!m_control)
        toplevel()->throwError(kDisposed);
    return *m_control;
}

String* StageTextObject::interned(const char* name)
{
    return core()->internStringLatin1(name);
}

String* StageTextObject::text(const char* utf8)
{
    return core()->newStringUTF8OrEmpty(utf8);
}

// Builds the pair in order: the companion first, stored and bound both ways, then the platform
// control. Once control() succeeds, the companion is therefore known to exist, which setStage
// relies on.
void StageTextObject::init(StageTextInitOptionsObject* initOptions)
{
    ClassClosure* implClass = platformlib::StageTextImpl_class(toplevel());
    // Slot 0 carries the class itself and is not counted, hence an argument count of 0 below.
    Atom argv[1] = { implClass->toAtom() };
    auto* companion
        = static_cast<StageTextImplObject*>(atomPointer<ScriptObject>(implClass->construct(0, argv)));
    storeCountedField(gc(), this, &m_companion, companion);
    companion->setStageText(this);
    companion->setWidth(0);
    companion->setHeight(0);
    // Copied into the field so that it can still be read after dispose; without options the field
    // is single-line.
    m_multiline = initOptions && initOptions->getMultiline();
    PlatformStageText::InitOptions options;
    options.multiline = m_multiline;
    // The control receives this object as its callback, and whether it is multiline is settled at
    // creation.
    m_control = PlatformStageText::create(this, playerCoreOf(this), options);
    m_control->setLocale("en");
    m_control->setFontSize(12);
    control().setEditable(true);
    companion->setNeedsSoftKeyboard(true);
}

bool StageTextObject::getEditable()
{
    return control().editable();
}

void StageTextObject::setEditable(bool value)
{
    // The control comes first, so a disposed field raises before the companion is touched. The
    // companion's soft-keyboard need then follows the editable state.
    control().setEditable(value);
    if (m_companion)
        m_companion->setNeedsSoftKeyboard(value);
}

String* StageTextObject::getText()
{
    return text(control().text().c_str());
}

void StageTextObject::setText(String* value)
{
    PlatformStageText& field = control();
    // The UTF-8 copy is a temporary that lasts until the end of this statement, so its pointer is
    // valid only during the call. Null is set as empty text.
    field.setText(value ? StringUtf8Copy(value).c_str() : "");
}

void StageTextObject::setClearButtonMode(String* value)
{
    // Tested before the control is fetched: for content below API 56 the call is a silent no-op,
    // even on a disposed field.
    if (core()->getDefaultApiVersion() < kClearButtonFromApi)
        return;
    PlatformStageText& field = control();
    field.setClearButtonMode(value ? StringUtf8Copy(value).c_str() : "null");
}

String* StageTextObject::getFontFamily()
{
    const std::string* family = control().fontFamily();
    return family ? text(family->c_str()) : nullptr;
}

void StageTextObject::setFontFamily(String* value)
{
    PlatformStageText& field = control();
    // The flag tells a null family from an empty string, since both arrive as "". The getter
    // answers null when the control reports no family.
    field.setFontFamily(value ? StringUtf8Copy(value).c_str() : "", value == nullptr);
}

int32_t StageTextObject::getFontSize()
{
    return control().fontSize();
}

void StageTextObject::setFontSize(int32_t value)
{
    control().setFontSize(value);
}

uint32_t StageTextObject::getColor()
{
    // The alpha byte forced on by setColor is hidden again: 0x12336699 is stored as 0xFF336699 and
    // read back as 0x336699.
    return control().color() & 0xFFFFFF;
}

void StageTextObject::setColor(uint32_t value)
{
    // Always opaque.
    control().setColor(value | 0xFF000000);
}

String* StageTextObject::getFontWeight()
{
    return text(control().bold() ? "bold" : "normal");
}

void StageTextObject::setFontWeight(String* value)
{
    PlatformStageText& field = control();
    static constexpr const char* kWeights[] = { "normal", "bold" };
    // Index 1 is "bold". The lookup throws for other strings before setBold is reached, so the old
    // weight stays.
    field.setBold(indexOf(this, kWeights, value, "fontWeight") == 1);
}

String* StageTextObject::getFontPosture()
{
    return text(control().italic() ? "italic" : "normal");
}

void StageTextObject::setFontPosture(String* value)
{
    PlatformStageText& field = control();
    static constexpr const char* kPostures[] = { "normal", "italic" };
    field.setItalic(indexOf(this, kPostures, value, "fontPosture") == 1);
}

bool StageTextObject::getDisplayAsPassword()
{
    return control().displayAsPassword();
}

void StageTextObject::setDisplayAsPassword(bool value)
{
    control().setDisplayAsPassword(value);
}

int32_t StageTextObject::getMaxChars()
{
    return int32_t(control().maxChars());
}

void StageTextObject::setMaxChars(int32_t value)
{
    // The limit is unsigned in the control, so a negative number arrives as a very large one: -1
    // becomes 4294967295.
    control().setMaxChars(uint32_t(value));
}

String* StageTextObject::getRestrict()
{
    const std::u16string* pattern = control().restrict();
    // The length is passed along with the data, so a pattern is not cut at a zero unit. Null means
    // no pattern, which differs from an empty one.
    return pattern ? core()->newStringUTF16(pattern->data(), int32_t(pattern->size())) : nullptr;
}

void StageTextObject::setRestrict(String* value)
{
    PlatformStageText& field = control();
    // Null removes the restriction, while an empty string goes on as a pattern of length zero; the
    // two must not be merged.
    if (!value) {
        field.setRestrict(nullptr);
        return;
    }
    const StringUtf16Copy units(value);
    const std::u16string pattern(units.units(), size_t(units.length()));
    field.setRestrict(&pattern);
}

String* StageTextObject::getReturnKeyLabel()
{
    return text(nameOf(kReturnKeyLabels, control().returnKeyLabel()));
}

void StageTextObject::setReturnKeyLabel(String* value)
{
    PlatformStageText& field = control();
    field.setReturnKeyLabel(indexOf(this, kReturnKeyLabels, value, "returnKeyLabel"));
}

String* StageTextObject::getTextAlign()
{
    const int32_t index = control().textAlign();
    // An unknown index reads as "start", not as the table's first entry "left", which is why
    // nameOf is not used here.
    return text(index >= 0 && index <= 5 ? kTextAligns[index] : "start");
}

void StageTextObject::setTextAlign(String* value)
{
    PlatformStageText& field = control();
    field.setTextAlign(indexOf(this, kTextAligns, value, "textAlign"));
}

String* StageTextObject::getSoftKeyboardType()
{
    return text(nameOf(kSoftKeyboardTypes, control().softKeyboardType()));
}

void StageTextObject::setSoftKeyboardType(String* value)
{
    PlatformStageText& field = control();
    // The phone pads are the last two, known only to later content.
    const size_t known = core()->getDefaultApiVersion() > kPhoneKeyboardsAboveApi ? 8 : 6;
    // At API 67 only six names are searched, so "phone" raises 2008; at 68 all eight are, and it
    // gives index 6.
    field.setSoftKeyboardType(indexOf(this, kSoftKeyboardTypes, value, "softKeyboardType", known));
}

String* StageTextObject::getAutoCapitalize()
{
    return text(nameOf(kAutoCapitalizes, control().autoCapitalize()));
}

void StageTextObject::setAutoCapitalize(String* value)
{
    PlatformStageText& field = control();
    field.setAutoCapitalize(indexOf(this, kAutoCapitalizes, value, "autoCapitalize"));
}

bool StageTextObject::getAutoCorrect()
{
    return control().autoCorrect();
}

void StageTextObject::setAutoCorrect(bool value)
{
    control().setAutoCorrect(value);
}

String* StageTextObject::getLocale()
{
    return text(control().locale().c_str());
}

void StageTextObject::setLocale(String* value)
{
    PlatformStageText& field = control();
    field.setLocale(value ? StringUtf8Copy(value).c_str() : "");
}

bool StageTextObject::getVisible()
{
    return control().visible();
}

void StageTextObject::setVisible(bool value)
{
    control().setVisible(value);
}

int32_t StageTextObject::getSelectionAnchorIndex()
{
    return control().selectionAnchorIndex();
}

int32_t StageTextObject::getSelectionActiveIndex()
{
    return control().selectionActiveIndex();
}

void StageTextObject::selectRange(int32_t anchorIndex, int32_t activeIndex)
{
    control().selectRange(anchorIndex, activeIndex);
}

void StageTextObject::assignFocus()
{
    PlatformStageText& field = control();
    StageObject* stage = m_companion ? m_companion->getStage() : nullptr;
    // A field that is read-only or off the stage ignores the request without an error.
    if (!field.editable() || !stage)
        return;
    // The companion takes the player's focus before native editing starts, so focusChanged finds
    // it already focused and does not assign it a second time.
    stage->_assignFocus(m_companion, nullptr);
    field.beginEditing();
}

StageObject* StageTextObject::getStage()
{
    return m_companion ? m_companion->getStage() : nullptr;
}

// Handles three moves: onto a stage, off it, and from one stage straight to another, which runs
// the leaving steps and then the joining ones. The companion's own stage is the record of where
// the field is.
void StageTextObject::setStage(StageObject* value)
{
    PlatformStageText& field = control();
    StageTextImplObject* companion = m_companion;
    StageObject* old = companion->getStage();
    // Also covers null to null, so taking a field off twice does no work.
    if (value == old)
        return;
    if (old) {
        // Script errors in the listener calls are dropped, so they cannot stop the move halfway
        // and leave the sprite and the native view on different stages.
        callDropping(toplevel(), companion, platformlib::StageTextImplDispatch::removeFullScreenListeners);
        // Done while the old stage is still at hand, as the native view is detached from that
        // stage's display list.
        field.detachFromStage(old->displayList());
        leaveStage(this);
        old->removeChild(companion);
        if (!value) {
            // Off the stage the companion no longer holds the field, which breaks the reference
            // cycle between them. Joining a stage from none binds it again; a direct move between
            // stages keeps the binding.
            companion->setStageText(nullptr);
            return;
        }
    } else {
        if (!value)
            return;
        companion->setStageText(this);
    }
    // The companion joins first, so anything that asks it for its stage while the native view is
    // being attached finds the new one.
    value->addChild(companion);
    onStage().push_back(this);
    field.attachToStage(value->displayList());
    callDropping(toplevel(), companion, platformlib::StageTextImplDispatch::addFullScreenListeners);
}

ScriptObject* StageTextObject::getViewPort()
{
    PlayerToplevel* top = toplevelOf(this);
    // Testing the left edge is enough: setViewPort writes all four edges together and accepts no
    // marker value. The caller gets a new Rectangle, so changing it does not move the field.
    if (m_left == kNoViewPort)
        return atomPointer<ScriptObject>(top->newRectangle(0, 0, 0, 0));
    const BoundsRecord bounds { m_left, m_top, m_right, m_bottom };
    return atomPointer<ScriptObject>(top->newRectangleFromBounds(bounds));
}

void StageTextObject::setViewPort(ScriptObject* value)
{
    // Called only for its disposed check, which thereby comes ahead of the null check.
    control();
    if (!value)
        toplevel()->throwTypeError(kNullParameter, "rect");
    platformlib::RectangleSlotsAccess<> rect(value);
    const double x = rect.x();
    const double y = rect.y();
    const double width = rect.width();
    const double height = rect.height();
    // Must precede the range tests, because comparisons with NaN are false and would let it
    // through.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
        toplevel()->throwArgumentError(kInvalidParameter);
    const double right = x + width;
    const double bottom = y + height;
    // Far edges are tested only against the upper limit here. With x 0 and width -1 the right edge
    // of -1 passes, and the next check refuses it with 2004 because it lies left of x.
    if (y > kMostCoordinate || x < kLeastCoordinate || x > kMostCoordinate || y < kLeastCoordinate
        || right > kMostCoordinate || bottom > kMostCoordinate)
        toplevel()->throwArgumentError(kIndexOutOfBounds);
    // Negative sizes are refused, but a width or height of zero is accepted since the edges may be
    // equal.
    if (x == kNoViewPort || y == kNoViewPort || right == kNoViewPort || right < x || bottom == kNoViewPort
        || bottom < y)
        toplevel()->throwArgumentError(kInvalidParameter);
    // Setting the same rectangle again stops here, so it causes no second "complete". The
    // unrounded values are compared.
    if (x == m_left && y == m_top && right == m_right && bottom == m_bottom)
        return;
    // Fractions are kept for the getter and only the control's rectangle is truncated. An x of
    // 10.9 with width 5.5 has its right edge at 16.4, giving pixels 10 to 16. The edges are
    // truncated, not the width.
    m_left = x;
    m_top = y;
    m_right = right;
    m_bottom = bottom;
    // Whole stage pixels, truncated toward zero.
    const SRECT pixels { int32_t(x), int32_t(right), int32_t(y), int32_t(bottom) };
    StageObject* stage = m_companion ? m_companion->getStage() : nullptr;
    control().updateViewPort(stage ? stage->displayList() : nullptr, pixels);
}

void StageTextObject::refreshViewPort()
{
    // Called on resizes, so a disposed field is passed over quietly instead of raising 3694.
    if (!m_control || !m_companion)
        return;
    StageObject* stage = m_companion->getStage();
    const bool set = m_left != kNoViewPort;
    const SRECT pixels = set ? SRECT { int32_t(m_left), int32_t(m_right), int32_t(m_top), int32_t(m_bottom) }
                             : SRECT { 0, 0, 0, 0 };
    // There is no test for an unchanged rectangle, unlike in setViewPort: the edges are the same,
    // but the stage around them may have changed.
    m_control->updateViewPort(stage ? stage->displayList() : nullptr, pixels);
}

void StageTextObject::drawViewPortToBitmapData(BitmapDataObject* bitmap)
{
    if (!bitmap)
        toplevel()->throwTypeError(kNullParameter, "bitmap");
    PlatformStageText& field = control();
    const double width = bitmap->getWidth();
    const double height = bitmap->getHeight();
    // Before a viewport is set the edges all hold the same marker, so both differences are 0.
    const double viewWidth = m_right - m_left;
    const double viewHeight = m_bottom - m_top;
    bool fits = viewWidth == width && viewHeight == height;
    if (!fits && m_companion) {
        if (StageObject* stage = m_companion->getStage()) {
            // The second chance is a bitmap in device pixels: a 100 by 30 viewport at scale 2
            // takes 200 by 60. Both sides must match in the same way, and exactly.
            const double scale = stage->getContentsScaleFactor();
            fits = viewWidth * scale == width && viewHeight * scale == height;
        }
    }
    if (!fits)
        toplevel()->throwArgumentError(kInvalidParameter);
    field.drawViewPortToBitmapData(bitmap);
}

void StageTextObject::dispose()
{
    // Makes a second dispose raise 3694; tearDown itself would accept the repeat.
    control();
    tearDown();
}

void StageTextObject::tearDown()
{
    // Has to come before the control is destroyed, because setStage fetches it through control()
    // and would raise.
    if (m_companion && m_companion->getStage())
        setStage(nullptr);
    m_control.reset();
    if (m_companion) {
        // Still needed for a field that was never on a stage: init bound the companion and no
        // setStage has undone that.
        m_companion->setStageText(nullptr);
        storeCountedField<StageTextImplObject>(gc(), this, &m_companion, nullptr);
    }
}

void StageTextObject::displayStateChanged()
{
    if (!m_control)
        return;
    StageObject* stage = m_companion ? m_companion->getStage() : nullptr;
    DisplayList* list = stage ? stage->displayList() : nullptr;
    const ViewClient* client = list ? &list->view().client() : nullptr;
    // Interaction is switched back on in every other case, including off the stage, where there is
    // no view client to ask.
    m_control->setDisableInteraction(client && client->isFullScreen() && !client->isFullScreenInteractive());
}

void StageTextObject::setStageRect(double x, double y, double width, double height)
{
    // This is the rectangle that onNativeSoftKeyboardActivate later reads back. Off the stage
    // there is nowhere to keep it and the call does nothing.
    if (StageObject* stage = m_companion ? m_companion->getStage() : nullptr)
        stage->setSoftKeyboardRect(x, y, width, height);
}

// --- Callback ---------------------------------------------------------------------------------

void StageTextObject::focusChanged(bool gained)
{
    // A loss sends nothing from here; "focusOut" is dispatched by the companion's
    // onNativeFocusOut.
    if (!gained)
        return;
    if (StageObject* stage = m_companion ? m_companion->getStage() : nullptr) {
        // True when the native view gained focus without assignFocus, so the player's focus has to
        // catch up. The area of interest is set first, ready when the focus is assigned.
        if (stage->getFocus() != m_companion) {
            m_companion->setSoftKeyboardInputAreaOfInterest(getViewPort());
            stage->_assignFocus(m_companion, nullptr);
        }
    }
    dispatchFocusEvent(interned("focusIn"), false, false, nullptr);
}

void StageTextObject::textChanged()
{
    dispatchEventOfType(interned("change"), false, false);
}

bool StageTextObject::softKeyboardActivating()
{
    // The stage's keyboard area is emptied before the event, so listeners do not read one left
    // from earlier. This event is cancelable and its result goes back to the control.
    setStageRect(0, 0, 0, 0);
    return dispatchSoftKeyboardEvent(
        interned("softKeyboardActivating"), false, true, nullptr, interned("contentTriggered"));
}

void StageTextObject::softKeyboardActivated(const SRECT& keyboard)
{
    // Stored before the event so that listeners see the new area. Edges become position and size:
    // x 0 to 320 and y 264 to 480 give 0, 264, 320, 216. Subtracting as doubles avoids integer
    // overflow.
    setStageRect(keyboard.xmin, keyboard.ymin, double(keyboard.xmax) - keyboard.xmin,
        double(keyboard.ymax) - keyboard.ymin);
    dispatchSoftKeyboardEvent(
        interned("softKeyboardActivate"), false, false, nullptr, interned("contentTriggered"));
}

void StageTextObject::softKeyboardDeactivated(const char* triggerType)
{
    setStageRect(0, 0, 0, 0);
    // Without a trigger the event says "contentTriggered".
    dispatchSoftKeyboardEvent(interned("softKeyboardDeactivate"), false, false, nullptr,
        interned(triggerType ? triggerType : "contentTriggered"));
}

DisplayObjectObject* StageTextObject::displayObject()
{
    return m_companion;
}

bool StageTextObject::keyEvent(const VexaKey& key, bool down)
{
    // The Enter key: char code and key code 13.
    (void)key;
    constexpr uint32_t kEnter = 13;
    bool delivered = false;
    // Only the key press is cancelable, as down is passed for that argument too; a release cannot
    // be prevented.
    const bool prevented = dispatchKeyboardEvent(
        interned(down ? "keyDown" : "keyUp"), false, down, kEnter, kEnter, 0, &delivered);
    // A prevented result counts only if the event was also reported as delivered.
    return delivered && prevented;
}

void StageTextObject::viewPortApplied()
{
    dispatchEventOfType(interned("complete"), false, false);
}

void refreshStageTextOverlays(ScriptObject* stage)
{
    // A "complete" listener may move fields on or off: a copy is walked.
    const std::vector<StageTextObject*> fields = onStage();
    // An earlier field's listener may have removed or destroyed a later one, so each copied
    // pointer is looked up in the live list before it is used.
    for (StageTextObject* field : fields)
        if (std::find(onStage().begin(), onStage().end(), field) != onStage().end() && field->companion()
            && field->companion()->getStage() == stage)
            field->refreshViewPort();
}

// --- StageTextImplObject --------------------------------------------------------------------

StageTextImplObject::StageTextImplObject(VTable* vtable, ScriptObject* delegate)
    : SpriteObject(vtable, delegate)
{
    // It hosts the native text input (flag 0x100): never the stage's focus;
    // it has no stage relayout of its own to hear.
    setDisplayObjectFlags(displayObjectFlags() | kStageLayoutFlag);
}

StageTextImplObject::~StageTextImplObject()
{
    // Both are counted references held by the sprite, so each is given up when it dies.
    releaseFieldOfDying(this, &m_stageText);
    releaseFieldOfDying(this, &m_slots.m_asImplTarget);
}

bool StageTextImplObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    SpriteObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_stageText);
    return false;
}

void StageTextImplObject::setStageText(StageTextObject* owner)
{
    // Null unbinds the companion; its native handlers then do nothing or answer false.
    storeCountedField(gc(), this, &m_stageText, owner);
}

void StageTextImplObject::refreshViewPort()
{
    if (m_stageText)
        m_stageText->refreshViewPort();
}

void StageTextImplObject::onNativeFocusOut()
{
    if (!m_stageText)
        return;
    // Asked for through nativeControl(), which answers null after dispose where control() would
    // raise. Native editing ends before script hears "focusOut".
    if (PlatformStageText* control = m_stageText->nativeControl())
        control->endEditing();
    m_stageText->dispatchFocusEvent(core()->internStringLatin1("focusOut"), false, false, nullptr);
}

void StageTextImplObject::onNativeSoftKeyboardActivate()
{
    if (!m_stageText)
        return;
    // An empty area is reported when the companion is off the stage or the stage has no keyboard
    // rectangle.
    SRECT keyboard { 0, 0, 0, 0 };
    if (StageObject* stage = getStage()) {
        if (ScriptObject* rect = stage->getSoftKeyboardRect()) {
            platformlib::RectangleSlotsAccess<> r(rect);
            // Rounds to whole pixels and turns non-finite values into 0. The limit of 1073741823
            // keeps the distance between any two edges at 2147483646 or less, which still fits 32
            // bits.
            const auto edge = [](double v) {
                return std::isfinite(v) ? int32_t(std::clamp(std::round(v), -1073741823.0, 1073741823.0)) : 0;
            };
            // SRECT takes both x edges before the y edges: a rectangle at 0, 264 sized 320 by 216
            // becomes 0, 320, 264, 480.
            keyboard = { edge(r.x()), edge(r.x() + r.width()), edge(r.y()), edge(r.y() + r.height()) };
        }
    }
    m_stageText->softKeyboardActivated(keyboard);
}

bool StageTextImplObject::onNativeSoftKeyboardActivating()
{
    return m_stageText && m_stageText->softKeyboardActivating();
}

void StageTextImplObject::onNativeSoftKeyboardDeactivate(String* triggerType)
{
    if (!m_stageText)
        return;
    const StringUtf8Copy trigger(triggerType);
    // A null trigger is passed on as null rather than as the copy's text, so that
    // softKeyboardDeactivated picks its default.
    m_stageText->softKeyboardDeactivated(triggerType ? trigger.c_str() : nullptr);
}

void StageTextImplObject::onNativeDisplayStateChangeForStage()
{
    if (m_stageText)
        m_stageText->displayStateChanged();
}

} // namespace tvmplus
