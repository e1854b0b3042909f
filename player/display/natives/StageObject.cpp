// player/display/natives/StageObject.cpp
#include "player/display/natives/StageObject.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Rectangle.h"
#include "gen/platform/Stage3D.h"
#include "gen/platform/StageVideo.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/StageHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/SObject.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/ScriptPlayer.h"
#include "render/software/surfaces/DisplayContext.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

namespace {

// Implements the script-visible Stage on top of a DisplayList, its View, the CorePlayer and
// optional platform services. Many members first run requireOwnerPermissions, which raises a
// SecurityError when the calling code may not access the root movie's stage, and then read or
// change the list. A missing list, player or service mostly gives a default answer or no effect.
// Availability events take two steps: addEventListener sets a pending flag, and the hooks at the
// end let the player core have the notice delivered later. Script objects the stage hands out
// repeatedly are held in counted fields, which the destructor and gcTrace must both cover.
constexpr uint32_t kStageSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kNotImplementedOnStage = 2071;
constexpr int32_t kStageOwnerViolation = 2070;
constexpr int32_t kChildAccessViolation = 2047;
constexpr int32_t kNotAcceptedValue = 2008;
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kNotOnThisPlatform = 3708;
constexpr int32_t kOperationFailed = 3699;
constexpr int32_t kNotSufficientlyLoaded = 2099;
constexpr int32_t kFullScreenNotAllowed = 2152;
constexpr int32_t kClosedWindow = 3200;
// Content up to this version may set the full-screen source rectangle.
constexpr int kLastVersionWithSourceRect = 16;
// The size getters answer the stored size for content above this version.
constexpr int kLastVersionWithWindowSize = 9;

// The scale-mode names and their values in the low bits of the stage flags.
struct ScaleModeName {
    const char* name;
    uint32_t mode;
};
constexpr ScaleModeName kScaleModes[] = {
    { "noBorder", DisplayList::kNoBorder },
    { "exactFit", DisplayList::kExactFit },
    { "noScale", DisplayList::kNoScale },
    { "showAll", DisplayList::kShowAll },
};

// The align letters, in the order the getter writes them.
struct AlignLetter {
    char letter;
    uint32_t bit;
};
constexpr AlignLetter kAlignLetters[] = {
    { 'T', DisplayList::kAlignTop },
    { 'B', DisplayList::kAlignBottom },
    { 'L', DisplayList::kAlignLeft },
    { 'R', DisplayList::kAlignRight },
};
// The four bits setAlign replaces as a group. They share viewFlags with the scale mode, so both
// setters clear only their own mask before storing.
constexpr uint32_t kAlignMask
    = DisplayList::kAlignTop | DisplayList::kAlignBottom | DisplayList::kAlignLeft | DisplayList::kAlignRight;

// The index is the platform's state number: getDisplayState indexes with the number it receives
// and setDisplayState passes the matching index on, so the order must not change.
const char* const kDisplayStates[] = { "normal", "fullScreen", "fullScreenInteractive" };

// The texts setOrientation, setAspectRatio and assignFocus accept, in the
// order they are tested.
const char* const kSettableOrientations[] = { "default", "rotatedLeft", "rotatedRight", "upsideDown" };
const char* const kAspectRatios[] = { "portrait", "landscape", "any" };
const char* const kFocusDirections[] = { "top", "bottom", "none" };

// Matches the whole text exactly, case included. N is deduced from the array, so a table can grow
// without a separate count.
template <size_t N> bool isOneOf(const String* value, const char* const (&texts)[N])
{
    // Null matches nothing, so callers that raise on a false result reject null by the same path
    // as an unknown text.
    if (!value)
        return false;
    for (const char* text : texts)
        if (value->equalsLatin1(text))
            return true;
    return false;
}

// The security context of the script code now running, or null when no code context is current.
// Both reaches and requireOwnerPermissions treat null as permitted.
SecurityContext* callerContext(PlayerTvmCore* core)
{
    auto* context = core ? static_cast<PlayerCodeContext*>(core->currentCodeContext()) : nullptr;
    return context ? context->securityContext() : nullptr;
}

// The security context an object's dispatcher was created under, or null when the object is no
// event dispatcher or has no code context.
SecurityContext* contextOf(ScriptObject* object)
{
    EventDispatcherObject* dispatcher = EventDispatcherObject::of(object);
    auto* context = dispatcher ? static_cast<PlayerCodeContext*>(dispatcher->getCodeContext()) : nullptr;
    return context ? context->securityContext() : nullptr;
}

// Whether caller may reach the content of target; code without a context
// (the player's own calls) reaches everything.
bool reaches(SecurityContext* caller, SecurityContext* target)
{
    return !caller || !target || caller->canAccess(target);
}

} // namespace

StageObject::StageObject(VTable* vtable, ScriptObject* delegate)
    : ContainerObject(vtable, delegate)
{
    // An object without a node starts with no list; createFor stores its list explicitly after
    // construction.
    if (node())
        m_list = node()->displayList();
    // Without a toplevel the rectangle stays null, and setSoftKeyboardRect then does nothing.
    if (PlayerToplevel* toplevel = playerToplevel())
        // Counted: the stage holds the one Rectangle it hands out.
        storeCountedField(
            gc(), this, &m_softKeyboardRect, atomPointer<ScriptObject>(toplevel->newRectangle(0, 0, 0, 0)));
}

StageObject::~StageObject()
{
    // These fields are filled through storeCountedField, so each reference has to be given back
    // here. The list must match the one in gcTrace.
    releaseFieldOfDying(this, &m_softKeyboardRect);
    releaseFieldOfDying(this, &m_stageVideos);
    releaseFieldOfDying(this, &m_stage3Ds);
    releaseFieldOfDying(this, &m_stage3D);
}

bool StageObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ContainerObject::gcTrace(gc, cursor);
    // The collector learns of these four references only from here. A new counted field needs a
    // line both here and in the destructor, or its object could be collected while still in use.
    gc->traceObjectPointer(m_softKeyboardRect);
    gc->traceObjectPointer(m_stageVideos);
    gc->traceObjectPointer(m_stage3Ds);
    gc->traceObjectPointer(m_stage3D);
    return false;
}

// Builds the script object for a display list's root node. The node is published through the core
// while the constructor runs, then the list and the platform services are attached.
StageObject* StageObject::createFor(ClassClosure* stageClass, DisplayList* list)
{
    auto* core = static_cast<PlayerTvmCore*>(stageClass->core());
    // A timeline node waiting for its object keeps waiting meanwhile.
    struct Restore {
        // The destructor puts the waiting node back on whichever way the scope is left, including
        // an exception thrown during construction.
        PlayerTvmCore* core;
        SObject* waiting;
        ~Restore() { core->setNodeBeingConstructed(waiting); }
    } restore { core, core->nodeBeingConstructed() };
    // Must come before constructNative, because the core's node being constructed is the only way
    // the root node is passed along: the call itself has no arguments.
    core->setNodeBeingConstructed(list ? list->top() : nullptr);
    Atom receiver = kUndefinedAtom;
    const Atom made
        = stageClass->constructNative(ClassClosure::createNativeInstance<StageObject>, 0, &receiver);
    auto* stage = static_cast<StageObject*>(atomPointer<ScriptObject>(made));
    // Stored from the argument, so the stage has its list even if the constructor found no node to
    // take it from.
    stage->m_list = list;
    if (PlatformObjectFactory* factory
        = static_cast<PlayerToplevel*>(stageClass->toplevel())->platformFactory())
        stage->m_services = factory->newStagePlatform(list);
    return stage;
}

// --- The owner check ------------------------------------------------------------------

void StageObject::requireOwnerPermissions()
{
    SecurityContext* caller = callerContext(playerCore());
    CorePlayer* player = corePlayer();
    // The list's own root movie decides when there is a list; the player's root movie is used only
    // without one.
    ScriptPlayer* root = m_list ? m_list->rootMovie() : (player ? player->rootMovie() : nullptr);
    SecurityContext* owner = root ? root->securityContext() : nullptr;
    // Either context missing counts as permitted, which lets the player's own calls through. Past
    // this line both pointers are non-null, as the error text needs.
    if (!caller || !owner || caller->canAccessStage(owner))
        return;
    toplevel()->raiseBuiltinError(
        kStageSecurityErrorClass, kStageOwnerViolation, text(caller->getUrl()), text(owner->getUrl()));
}

// Guards one child instead of the whole stage: the caller must reach the content that owns the
// child. The api name goes into the error text.
void StageObject::checkChildAccess(DisplayObjectObject* child, const char* api)
{
    SecurityContext* caller = callerContext(playerCore());
    SecurityContext* owner = contextOf(child);
    // reaches is true when either context is null, so the getUrl calls below have two valid
    // contexts.
    if (reaches(caller, owner))
        return;
    toplevel()->raiseBuiltinError(kStageSecurityErrorClass, kChildAccessViolation, text(api),
        text(caller->getUrl()), text(owner->getUrl()));
}

void StageObject::refuse()
{
    toplevel()->throwIllegalOperationError(kNotImplementedOnStage);
}

// Turns a null pointer into an empty string, so callers can pass URLs and names without testing
// them. A getter that must answer null has to test first, as getQuality does.
String* StageObject::text(const char* value)
{
    return core()->newStringUTF8OrEmpty(value ? value : "");
}

// --- Size -----------------------------------------------------------------------------

int32_t StageObject::windowExtent(int axis)
{
    // Axis 0 asks for the width and 1 for the height. Without a platform view there is no window
    // to measure, so the answer is 0.
    if (!m_list || !m_list->platformView())
        return 0;
    SRECT r = m_list->view().client().getClientRect();
    // The base scale applies only outside full screen. Edges are scaled and rounded one by one
    // before the subtraction: with a scale of 1.5, a left edge of 0 and a right edge of 801 become
    // 0 and 1202, since lround takes 1201.5 away from zero.
    if (!m_list->view().isFullScreen() && m_list->baseStageScale != 1) {
        const double scale = m_list->baseStageScale;
        r = { int32_t(std::lround(r.xmin * scale)), int32_t(std::lround(r.xmax * scale)),
            int32_t(std::lround(r.ymin * scale)), int32_t(std::lround(r.ymax * scale)) };
    }
    // The device rectangle is converted to stage units as a whole, and the extent is taken from
    // the converted edges.
    const SRECT stage = m_list->contentScales[0].rectFromDevice(r);
    return axis == 0 ? stage.xmax - stage.xmin : stage.ymax - stage.ymin;
}

int32_t StageObject::getStageWidth()
{
    requireOwnerPermissions();
    CorePlayer* player = corePlayer();
    // A stored width of 0 means there is none to report, so newer content then gets the measured
    // window width, as older content does.
    if (m_list && player && player->currentQMVVersion() > kLastVersionWithWindowSize
        && m_list->stageWidth != 0)
        return m_list->stageWidth;
    return windowExtent(0);
}

int32_t StageObject::getStageHeight()
{
    requireOwnerPermissions();
    CorePlayer* player = corePlayer();
    if (m_list && player && player->currentQMVVersion() > kLastVersionWithWindowSize
        && m_list->stageHeight != 0)
        return m_list->stageHeight;
    return windowExtent(1);
}

void StageObject::setStageWidth(int32_t value)
{
    // Values of 0 or less and requests in full screen are dropped silently, before the owner check
    // and before the view is touched.
    if (value <= 0 || !m_list || m_list->view().isFullScreen())
        return;
    requireOwnerPermissions();
    // The platform resizes the window, or keeps it; either way the stored
    // size follows the view again.
    if (CorePlayer* player = corePlayer())
        player->setStageSize(m_list, value, getStageHeight(), 0);
    // Run even without a player, so the stored size is taken from the view again instead of being
    // assumed equal to the requested value.
    View::updateStageSize(*m_list);
}

void StageObject::setStageHeight(int32_t value)
{
    if (value <= 0 || !m_list || m_list->view().isFullScreen())
        return;
    requireOwnerPermissions();
    // The platform takes both sides at once, so the current width is read and passed with the new
    // height. The last argument is 1 here and 0 in the width setter.
    if (CorePlayer* player = corePlayer())
        player->setStageSize(m_list, getStageWidth(), value, 1);
    View::updateStageSize(*m_list);
}

// --- Scale mode, alignment, quality ---------------------------------------------------

String* StageObject::getScaleMode()
{
    requireOwnerPermissions();
    // No list reads as showAll. The return after the loop gives the same answer for a mode that
    // has no entry in the table.
    const uint32_t mode = m_list ? m_list->scaleMode() : DisplayList::kShowAll;
    for (const ScaleModeName& entry : kScaleModes)
        if (entry.mode == mode)
            return text(entry.name);
    return text("showAll");
}

void StageObject::setScaleMode(String* value)
{
    requireOwnerPermissions();
    // The error call must not return: the loop below uses value without another test.
    if (!value)
        toplevel()->throwNullParameterError("scaleMode");
    const ScaleModeName* found = nullptr;
    for (const ScaleModeName& entry : kScaleModes)
        if (value->equalsLatin1(entry.name))
            found = &entry;
    // The name is checked before the list, so an unknown mode raises even on a stage without one.
    if (!found)
        toplevel()->throwArgumentErrorName(kNotAcceptedValue, "scaleMode");
    // Setting the current mode again stops here, which avoids a needless resize and redraw.
    if (!m_list || m_list->scaleMode() == found->mode)
        return;
    // Clearing the mode bits first matters because a plain OR would mix the old mode with the new
    // one; the alignment bits in the same word survive.
    m_list->viewFlags = (m_list->viewFlags & ~DisplayList::kScaleModeMask) | found->mode;
    View::resize(*m_list, View::kScheduleRedraw);
}

String* StageObject::getAlign()
{
    requireOwnerPermissions();
    std::string letters;
    // Letters come out in table order, whatever order was set: \"RT\" sets the right and top bits
    // and reads back as \"TR\".
    for (const AlignLetter& entry : kAlignLetters)
        if (m_list && (m_list->viewFlags & entry.bit))
            letters += entry.letter;
    return text(letters.c_str());
}

void StageObject::setAlign(String* value)
{
    requireOwnerPermissions();
    if (!value)
        toplevel()->throwNullParameterError("align");
    // Starts from no alignment, so an empty text, or one without a known letter, clears all four
    // bits.
    uint32_t bits = 0;
    for (int32_t i = 0; i < value->length(); ++i) {
        uint32_t c = value->charCodeAt(i);
        // Folds lower case to upper: 't' is 116 and becomes 84, which is 'T'. Characters that
        // match no table entry afterwards are ignored, and repeated letters set the same bit
        // again.
        if (c > 96)
            c -= 32;
        for (const AlignLetter& entry : kAlignLetters)
            if (c == uint32_t(uint8_t(entry.letter)))
                bits |= entry.bit;
    }
    if (!m_list || (m_list->viewFlags & kAlignMask) == bits)
        return;
    m_list->viewFlags = (m_list->viewFlags & ~kAlignMask) | bits;
    View::resize(*m_list, View::kScheduleRedraw);
}

String* StageObject::getQuality()
{
    requireOwnerPermissions();
    CorePlayer* player = corePlayer();
    const char* name = player ? player->qualityName() : nullptr;
    // A missing player or name gives script null here, not the empty string that text would make
    // of it.
    return name ? text(name) : nullptr;
}

void StageObject::setQuality(String* value)
{
    requireOwnerPermissions();
    if (!value)
        toplevel()->throwNullParameterError("quality");
    if (CorePlayer* player = corePlayer())
        player->setQualityByName(textOf(value).c_str());
}

// --- Frame rate and colour ------------------------------------------------------------

double StageObject::getFrameRate()
{
    CorePlayer* player = corePlayer();
    ScriptPlayer* root = player ? player->rootMovie() : nullptr;
    return root ? root->frameRate() : 0;
}

void StageObject::setFrameRate(double value)
{
    requireOwnerPermissions();
    // A rate that is not a number leaves the timer alone.
    if (std::isnan(value))
        return;
    const double rate = value <= 0 ? 0.01 : (value >= 1000 ? 1000 : value);
    CorePlayer* player = corePlayer();
    ScriptPlayer* root = player ? player->rootMovie() : nullptr;
    if (!root)
        return;
    // The player's frame timer restarts for the new interval, and with it
    // the frame grid: a grid laid at 0.01 frames a second would otherwise
    // hold the next frame 100 seconds away once the rate is raised again.
    player->stopTimer();
    // The new rate is set between stopping and starting the timer, because startTimer below takes
    // its interval from the root movie and would otherwise get the old one.
    root->setFrameRate(rate);
    if (VHgc::TelemetrySession* telemetry = gc()->telemetry(); VHgc::isRecording(telemetry))
        telemetry->emitValue(".tx.framerate", rate);
    // The interval is at most 100000 ms (a rate of 0.01), so it fits.
    player->startTimer(int32_t(std::lround(root->frameInterval())));
}

uint32_t StageObject::getColor()
{
    return m_list ? uint32_t(m_list->backgroundColor()) : 0;
}

void StageObject::setColor(uint32_t value)
{
    requireOwnerPermissions();
    // The top byte is forced to full, so the background is opaque whatever script passes: 0x336699
    // is stored as 0xFF336699.
    if (m_list)
        m_list->setBackgroundColor(int32_t(value | 0xFF000000u), -1);
}

// --- Focus ------------------------------------------------------------------------------

bool StageObject::getStageFocusRect()
{
    return m_list && m_list->focusRectSetting;
}

void StageObject::setStageFocusRect(bool value)
{
    requireOwnerPermissions();
    if (m_list)
        m_list->focusRectSetting = value;
}

bool StageObject::getShowDefaultContextMenu()
{
    requireOwnerPermissions();
    // Without a list the menu counts as shown, the opposite of the focus rectangle's default.
    return !m_list || m_list->showDefaultContextMenu;
}

void StageObject::setShowDefaultContextMenu(bool value)
{
    requireOwnerPermissions();
    // Stopping on an unchanged value keeps the host from receiving a command for each repeated
    // assignment.
    if (!m_list || m_list->showDefaultContextMenu == value)
        return;
    m_list->showDefaultContextMenu = value;
    if (CorePlayer* player = corePlayer())
        player->hostCommand("VSCommand:showmenu", value ? "true" : "false", false);
}

InteractiveObject* StageObject::getFocus()
{
    // The focused node is turned into its script object in steps, and each test below answers null
    // instead of raising. Script that needs to tell a hidden focus from no focus can ask
    // isFocusInaccessible.
    SObject* focused = m_list ? m_list->focusNode() : nullptr;
    DisplayObjectObject* object = focused ? DisplayObjectObject::of(focused->scriptObject()) : nullptr;
    if (!object || !reaches(callerContext(playerCore()), contextOf(object)))
        return nullptr;
    // Flag 0x100 also marks an internal display object that hosts a native
    // control (the stage web view's, the native text input's): it holds the
    // focus for the control out of content's sight.
    if (object->displayObjectFlags() & DisplayObjectObject::kStageLayoutFlag)
        return nullptr;
    // Only interactive objects take the focus.
    if (!playerToplevel()
             ->platformClass(platformlib::classes::InteractiveObject)
             ->isInstance(object->toAtom()))
        return nullptr;
    // The cast is unchecked and relies on the isInstance test just above.
    return static_cast<InteractiveObject*>(object);
}

void StageObject::setFocus(InteractiveObject* value)
{
    _assignFocus(value, nullptr);
}

void StageObject::assignFocus(InteractiveObject* object, String* direction)
{
    // A null direction is refused too, since isOneOf matches nothing for null. setFocus goes
    // straight to _assignFocus and so may pass null.
    if (!isOneOf(direction, kFocusDirections))
        toplevel()->throwArgumentError(kInvalidParameter);
    _assignFocus(object, direction);
}

void StageObject::_assignFocus(InteractiveObject* object, String*)
{
    // A null object passes a null node on to the list, so there is no separate path for giving up
    // the focus.
    if (m_list)
        m_list->setFocus(object ? object->node() : nullptr, true);
}

bool StageObject::isFocusInaccessible()
{
    SObject* focused = m_list ? m_list->focusNode() : nullptr;
    // With nothing focused there is nothing to be kept from, so the answer is false. True means a
    // focus exists but belongs to content the caller cannot reach.
    if (!focused)
        return false;
    return !reaches(callerContext(playerCore()), contextOf(focused->scriptObject()));
}

void StageObject::invalidate()
{
    // The request is recorded under the caller's security context, not as one flag for the whole
    // stage.
    if (m_list)
        m_list->events().renderRequests.add(callerContext(playerCore()));
}

// --- Display state and full screen ------------------------------------------------------

String* StageObject::getDisplayState()
{
    requireOwnerPermissions();
    const int32_t state = m_services ? m_services->displayState() : 0;
    // The range test guards the table: a state outside 0 to 2 reads as \"normal\".
    return text(kDisplayStates[state >= 0 && state <= 2 ? state : 0]);
}

void StageObject::setDisplayState(String* value)
{
    requireOwnerPermissions();
    // Tested before the value, so a closed window gives this error even when the value is null or
    // unknown.
    if (m_services && m_services->windowClosed())
        toplevel()->raiseBuiltinError(kClassIllegalOperationError, kClosedWindow);
    if (!value)
        toplevel()->throwNullParameterError("displayState");
    // -1 marks no match. A match stores the table index, so \"fullScreen\" gives 1 and that number
    // goes to the platform.
    int32_t state = -1;
    for (int32_t i = 0; i < 3; ++i)
        if (value->equalsLatin1(kDisplayStates[i]))
            state = i;
    if (state < 0)
        toplevel()->throwArgumentErrorName(kNotAcceptedValue, "displayState");
    // Without a platform nothing can leave the normal state.
    const int32_t refused
        = m_services ? m_services->setDisplayState(state) : (state == 0 ? 0 : kFullScreenNotAllowed);
    // A closed window is an operation refused; the rest are the sandbox's.
    if (refused == kClosedWindow)
        toplevel()->raiseBuiltinError(kClassIllegalOperationError, refused);
    // Zero means the change was accepted. Another code is raised with the number the platform
    // returned, so its reason reaches script.
    if (refused)
        toplevel()->raiseBuiltinError(kStageSecurityErrorClass, refused);
}

ScriptObject* StageObject::getFullScreenSourceRect()
{
    requireOwnerPermissions();
    CorePlayer* player = corePlayer();
    // Null tells script that no source rectangle is in force. An override with no positive width
    // or height is reported the same way below.
    if (!player || !player->hasStageSizeOverride())
        return nullptr;
    const SRECT& r = player->stageSizeOverride();
    if (r.xmax <= r.xmin || r.ymax <= r.ymin)
        return nullptr;
    // The override is kept in twentieths, so the edges are divided by 20.0 to keep fractions: an
    // edge of 205 reads as 10.25.
    return atomPointer<ScriptObject>(playerToplevel()->newRectangleFromBounds(
        { r.xmin / 20.0, r.ymin / 20.0, r.xmax / 20.0, r.ymax / 20.0 }));
}

void StageObject::setFullScreenSourceRect(ScriptObject* value)
{
    requireOwnerPermissions();
    CorePlayer* player = corePlayer();
    // Newer content gets no error here; the assignment is ignored.
    if (!player || player->currentQMVVersion() > kLastVersionWithSourceRect)
        return;
    if (!value) {
        // All four edges take the same value, so the rectangle has no extent and the getter's test
        // answers null.
        player->setStageSizeOverride(SRECT::kEmpty, SRECT::kEmpty, SRECT::kEmpty, SRECT::kEmpty);
        return;
    }
    platformlib::RectangleSlotsAccess<> r(value);
    // Position and size become edges in twentieths, passed as left, right, top, bottom. With x 10
    // and width 100 the horizontal edges are 200 and 2200. Truncation saturates, so huge values
    // stop at the integer limits.
    player->setStageSizeOverride(truncateSaturated(r.x() * 20), truncateSaturated((r.x() + r.width()) * 20),
        truncateSaturated(r.y() * 20), truncateSaturated((r.y() + r.height()) * 20));
}

void StageObject::fullScreenSides(uint32_t sides[2])
{
    // Both sides are zeroed first, so the width and height getters can pass an uninitialised array
    // and still read 0 without a list.
    sides[0] = sides[1] = 0;
    if (!m_list)
        return;
    int32_t size[2] = { 0, 0 };
    m_list->view().viewPixelSize(size);
    const int32_t w = std::max(0, m_list->contentScales[0].fromDevice(size[0]));
    const int32_t h = std::max(0, m_list->contentScales[0].fromDevice(size[1]));
    // The host's window is of the landscape kind: the width is the longer side.
    sides[0] = uint32_t(std::max(w, h));
    sides[1] = uint32_t(std::min(w, h));
}

uint32_t StageObject::getFullScreenWidth()
{
    requireOwnerPermissions();
    uint32_t sides[2];
    fullScreenSides(sides);
    return sides[0];
}

uint32_t StageObject::getFullScreenHeight()
{
    requireOwnerPermissions();
    uint32_t sides[2];
    fullScreenSides(sides);
    return sides[1];
}

bool StageObject::getAllowsFullScreen()
{
    CorePlayer* player = corePlayer();
    return player && player->isFullScreenAllowed();
}

bool StageObject::getAllowsFullScreenInteractive()
{
    CorePlayer* player = corePlayer();
    // Interactive full screen needs both permissions; the plain one being refused refuses this
    // too.
    return player && player->isFullScreenInteractiveAllowed() && player->isFullScreenAllowed();
}

bool StageObject::getWmodeGPU()
{
    return m_services && m_services->wmodeGPU();
}

// --- Orientation ----------------------------------------------------------------------

String* StageObject::getOrientation()
{
    return text(m_services ? m_services->orientation() : "default");
}

String* StageObject::getDeviceOrientation()
{
    return text(m_services ? m_services->deviceOrientation() : "default");
}

void StageObject::setOrientation(String* orientation)
{
    // Validation happens here, with or without services, so a bad text raises even where the
    // orientation cannot change.
    if (!isOneOf(orientation, kSettableOrientations))
        toplevel()->throwArgumentError(kInvalidParameter);
    set_orientation(orientation);
}

void StageObject::setAspectRatio(String* aspectRatio)
{
    if (!isOneOf(aspectRatio, kAspectRatios))
        toplevel()->throwArgumentError(kInvalidParameter);
    set_aspectRatio(aspectRatio);
}

void StageObject::set_orientation(String* value)
{
    // Null is tested again because this method does not rely on the public setter's validation.
    if (m_services && value)
        m_services->setOrientation(textOf(value).c_str());
}

void StageObject::set_aspectRatio(String* value)
{
    if (m_services && value)
        m_services->setAspectRatio(textOf(value).c_str());
}

bool StageObject::getAutoOrients()
{
    return m_services && m_services->autoOrients();
}

void StageObject::setAutoOrients(bool value)
{
    if (m_services)
        m_services->setAutoOrients(value);
}

ScriptObject* StageObject::getSupportedOrientations()
{
    const char* const* names = m_services ? m_services->supportedOrientations() : nullptr;
    // Services that give no list answer null, whereas a stage without services gets an empty
    // vector from the code below.
    if (m_services && !names)
        return nullptr;
    auto* vectors = static_cast<VectorClass*>(toplevel()->builtinClass(builtinlib::classes::Vector));
    auto* list = static_cast<ObjectVectorObject*>(
        vectors->newTypedVector(toplevel()->builtinClass(builtinlib::classes::String), 0));
    // The names form an array ended by a null pointer, so the loop needs no count.
    for (; names && *names; ++names) {
        const Atom name = text(*names)->toAtom();
        list->push(&name, 1);
    }
    return list;
}

// --- Scale factors, keyboard, pointer, vsync, display context ------------------------

double StageObject::getContentsScaleFactor()
{
    return m_list ? m_list->contentScales[0].get(0) : 1;
}

double StageObject::getBrowserZoomFactor()
{
    return m_list ? m_list->contentScales[0].get(1) : 1;
}

ScriptObject* StageObject::getSoftKeyboardRect()
{
    return m_softKeyboardRect;
}

ScriptObject* StageObject::getStageVideos()
{
    // One vector is made on the first read and kept. Later reads refill that same object, so a
    // reference script saved earlier changes with them.
    if (!m_stageVideos) {
        auto* vectors = static_cast<VectorClass*>(toplevel()->builtinClass(builtinlib::classes::Vector));
        storeCountedField(gc(), this, &m_stageVideos,
            vectors->newTypedVector(platformlib::StageVideo_class(toplevel()), 0));
    }
    auto* videos = static_cast<ObjectVectorObject*>(m_stageVideos);
    // Emptied before refilling, or entries from the previous read would be listed twice.
    videos->setLength(0);
    if (m_list)
        for (StageVideoEntry* e = m_list->view().stageVideo().head; e; e = e->next)
            if (e->object) {
                const Atom video = e->object->toAtom();
                videos->push(&video, 1);
            }
    return videos;
}

namespace {
// Shared by all stages and null until setStage3DMaker is called.
StageObject::Stage3DMaker g_stage3DMaker = nullptr;
} // namespace

void StageObject::setStage3DMaker(Stage3DMaker maker)
{
    g_stage3DMaker = maker;
}

ScriptObject* StageObject::getStage3Ds()
{
    // The vector and its single element are made together on the first read only. The maker must
    // be set before that: if it is null then, the vector stays empty on later reads as well.
    if (!m_stage3Ds) {
        auto* vectors = static_cast<VectorClass*>(toplevel()->builtinClass(builtinlib::classes::Vector));
        storeCountedField(
            gc(), this, &m_stage3Ds, vectors->newTypedVector(platformlib::Stage3D_class(toplevel()), 0));
        if (g_stage3DMaker)
            storeCountedField(gc(), this, &m_stage3D, g_stage3DMaker(this, 0));
        if (m_stage3D) {
            const Atom element = m_stage3D->toAtom();
            static_cast<ObjectVectorObject*>(m_stage3Ds)->push(&element, 1);
        }
    }
    return m_stage3Ds;
}

void StageObject::setSoftKeyboardRect(double x, double y, double width, double height)
{
    // The one Rectangle the stage hands out takes the new area.
    PlayerToplevel* toplevel = playerToplevel();
    if (!toplevel || !m_softKeyboardRect)
        return;
    const Atom rect = m_softKeyboardRect->toAtom();
    const std::pair<const char*, double> fields[]
        = { { "x", x }, { "y", y }, { "width", width }, { "height", height } };
    // Values are written through the public property names, so script holding the rectangle sees
    // the new area in the same object.
    for (const auto& [name, value] : fields)
        toplevel->setPublicProperty(rect, core()->internStringLatin1(name), core()->doubleToAtom(value));
}

bool StageObject::getMouseLock()
{
    requireOwnerPermissions();
    return m_list && m_list->view().isMouseLocked();
}

void StageObject::setMouseLock(bool)
{
    requireOwnerPermissions();
    // Raised for either value, which is why the parameter has no name.
    toplevel()->throwError(kNotOnThisPlatform);
}

bool StageObject::getVsyncEnabled()
{
    requireOwnerPermissions();
    return m_list && m_list->view().vsyncEnabled();
}

void StageObject::setVsyncEnabled(bool value)
{
    requireOwnerPermissions();
    DisplayContext* context = m_list ? m_list->view().displayContext() : nullptr;
    // The request is ignored when there is no context or it reports no vsync control; script gets
    // no error.
    if (context && context->getVSyncAvailability() > 0)
        m_list->view().setVsyncEnabled(value);
}

String* StageObject::getDisplayContextInfo()
{
    CorePlayer* player = corePlayer();
    ScriptPlayer* root = player ? player->rootMovie() : nullptr;
    SecurityContext* owner = root ? root->securityContext() : nullptr;
    const char* host = owner ? owner->domainName() : nullptr;
    const std::string suffix = player ? player->privilegedDomainSuffix() : std::string();
    // A missing host or a suffix that does not start with a dot ends the call with null before the
    // display context is looked at.
    if (!host || suffix.empty() || suffix[0] != '.')
        return nullptr;
    const std::string name(host);
    // The suffix starts with '.', so a match ends on a label boundary.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return nullptr;
    DisplayContext* context = m_list ? m_list->view().displayContext() : nullptr;
    // Only a matching host gets this far, so other callers see null and not these errors.
    if (!context)
        toplevel()->throwError(kNotSufficientlyLoaded);
    std::string description;
    if (!context->appendDriverInfo(description) || description.empty())
        toplevel()->throwError(kOperationFailed);
    return text(description.c_str());
}

String* StageObject::getColorCorrectionSupport()
{
    return text("notSupported");
}

// --- Inherited members behind the owner check ----------------------------------------

double StageObject::getWidth()
{
    // Runs before the inherited getter, so a refused caller gets the error and no value.
    requireOwnerPermissions();
    return ContainerObject::getWidth();
}

double StageObject::getHeight()
{
    requireOwnerPermissions();
    return ContainerObject::getHeight();
}

DisplayObjectObject* StageObject::addChild(DisplayObjectObject* child)
{
    requireOwnerPermissions();
    return ContainerObject::addChild(child);
}

DisplayObjectObject* StageObject::addChildAt(DisplayObjectObject* child, int32_t index)
{
    requireOwnerPermissions();
    return ContainerObject::addChildAt(child, index);
}

DisplayObjectObject* StageObject::removeChildAt(int32_t index)
{
    // Uses the inherited count, because the override in this class would demand owner permission,
    // while here access to the child decides. A bad index leaves child null and is passed on to
    // the inherited method.
    DisplayObjectObject* child
        = index >= 0 && index < ContainerObject::getNumChildren() ? childObjectAt(index) : nullptr;
    if (child)
        checkChildAccess(child, "Stage.removeChildAt");
    return ContainerObject::removeChildAt(index);
}

void StageObject::swapChildrenAt(int32_t index1, int32_t index2)
{
    const int32_t count = ContainerObject::getNumChildren();
    // An index outside the range makes the call do nothing, and it guarantees that both lookups
    // below are in range.
    if (index1 < 0 || index1 >= count || index2 < 0 || index2 >= count)
        return;
    checkChildAccess(childObjectAt(index1), "Stage.swapChildrenAt");
    // Both children are checked before the swap, so a refusal on the second leaves the order
    // unchanged.
    checkChildAccess(childObjectAt(index2), "Stage.swapChildrenAt");
    ContainerObject::swapChildrenAt(index1, index2);
}

void StageObject::setChildIndex(DisplayObjectObject* child, int32_t index)
{
    requireOwnerPermissions();
    ContainerObject::setChildIndex(child, index);
}

int32_t StageObject::getNumChildren()
{
    requireOwnerPermissions();
    return ContainerObject::getNumChildren();
}

bool StageObject::getMouseChildren()
{
    requireOwnerPermissions();
    return ContainerObject::getMouseChildren();
}

void StageObject::setMouseChildren(bool value)
{
    requireOwnerPermissions();
    ContainerObject::setMouseChildren(value);
}

bool StageObject::getTabChildren()
{
    requireOwnerPermissions();
    return ContainerObject::getTabChildren();
}

void StageObject::setTabChildren(bool value)
{
    requireOwnerPermissions();
    ContainerObject::setTabChildren(value);
}

void StageObject::addEventListener(
    String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference)
{
    requireOwnerPermissions();
    // The listener is registered before a flag is set, so it is in place when the pending notice
    // goes out.
    ContainerObject::addEventListener(type, listener, useCapture, priority, useWeakReference);
    if (!type)
        return;
    if (type->equalsLatin1("stageVideoAvailability")) {
        // The platform's stage videos exist before their availability is told.
        if (m_list)
            m_list->view().syncStageVideos();
        // Only marks the notice. Several registrations before the next delivery still give one
        // event, and a later registration asks for another.
        m_stageVideoPending = true;
    } else if (type->equalsLatin1("vSyncStateChangeAvailability"))
        m_vsyncPending = true;
}

bool StageObject::hasEventListener(String* type)
{
    requireOwnerPermissions();
    return ContainerObject::hasEventListener(type);
}

bool StageObject::willTrigger(String* type)
{
    requireOwnerPermissions();
    return ContainerObject::willTrigger(type);
}

// --- The network step ------------------------------------------------------------------

void StageObject::dispatchPendingStageVideoAvailability()
{
    if (!m_stageVideoPending)
        return;
    // Cleared before dispatching, so a listener that registers again from inside the event sets
    // the flag anew and is told next time. It is cleared even when no context exists and nothing
    // is sent.
    m_stageVideoPending = false;
    if (m_list && m_list->view().displayContext())
        reportStageVideoAvailability();
}

void StageObject::reportStageVideoAvailability()
{
    // Needs a non-null list; both callers in this file make sure of one first.
    View& view = m_list->view();
    DisplayContext* context = view.displayContext();
    if (!context)
        return;
    // The context decides when it answers; 0 leaves it to the view.
    const int32_t answer = context->getStageVideoAvailability();
    // A positive answer means yes and a negative one no, whatever the view holds. Only 0 looks at
    // the view: with a capacity of 1 it becomes available, with 0 it does not.
    const bool available = answer > 0 || (answer == 0 && view.stageVideoCapacity() > 0);
    const char* reason = "noError";
    // Kept only for the unavailable case, since every available branch below replaces it.
    std::string driver = "unknown";
    if (!available) {
        // Nothing on this platform records a reason of its own: a view that
        // may use the GPU reports the mode as incompatible.
        reason = view.allowGPU ? "wModeIncompatible" : "userDisabled";
    } else if (answer == 0 || m_list->player()->gpuCompositingDisabled()
        || context->getContextKind() == DisplayContext::kSoftware) {
        driver = "software";
    } else if (!context->appendDriverInfo(driver = std::string())) {
        // The test above empties the text before asking for driver details, so \"unknown\" is not
        // left in front of them. This word is used when the context supplies none.
        driver = "hardware";
    }
    dispatchStageVideoAvailabilityEvent(text("stageVideoAvailability"), false, false,
        text(available ? "available" : "unavailable"), text(reason), text(driver.c_str()));
}

void StageObject::dispatchPendingVSyncAvailability()
{
    if (!m_vsyncPending)
        return;
    m_vsyncPending = false;
    DisplayContext* context = m_list ? m_list->view().displayContext() : nullptr;
    // Forced, because the newly added listener has to learn the current state even if it has not
    // changed since the last report.
    if (context)
        reportVSyncAvailability(context->getVSyncAvailability() > 0, true);
}

void StageObject::reportVSyncAvailability(bool available, bool force)
{
    const int32_t value = available ? 1 : 0;
    const bool changed = value != m_lastVSyncAvailability;
    // Stored before the event goes out, so a report made from inside a listener compares against
    // the new value and does not repeat it.
    m_lastVSyncAvailability = value;
    if (force || changed)
        dispatchVsyncAvailabilityEvent(text("vSyncStateChangeAvailability"), false, false, available);
}

// --- The player core's hooks -------------------------------------------------------------

namespace {

ScriptObject* createStage(ClassClosure* stageClass, DisplayList* list)
{
    return StageObject::createFor(stageClass, list);
}

void dispatchPendingStageNotices(ScriptObject* stage)
{
    // A null or an object that is not a Stage gives null here and the call does nothing.
    auto* object = dynamic_cast<StageObject*>(stage);
    if (!object)
        return;
    // Each call tests its own flag, so this may run at every step at little cost. Stage video is
    // told before vsync.
    object->dispatchPendingStageVideoAvailability();
    object->dispatchPendingVSyncAvailability();
}

void announceDisplayContext(ScriptObject* stage, bool forStageVideo)
{
    auto* object = dynamic_cast<StageObject*>(stage);
    DisplayContext* context
        = object && object->displayList() ? object->displayList()->view().displayContext() : nullptr;
    // A non-null context also proves that object and its list exist, which the calls below depend
    // on.
    if (!context)
        return;
    if (!forStageVideo)
        object->reportStageVideoAvailability();
    // Not forced, so listeners hear of the new context only when its availability differs from the
    // last one reported.
    object->reportVSyncAvailability(context->getVSyncAvailability() > 0, false);
}

// Filled by position, so the functions must stay in the order in which StageHooks declares its
// members.
constexpr StageHooks kStageHooks { createStage, dispatchPendingStageNotices, announceDisplayContext };

} // namespace

const StageHooks* StageObject::hooks()
{
    // The table has static storage, so the pointer stays valid and the receiver must not free it.
    return &kStageHooks;
}

} // namespace tvmplus
