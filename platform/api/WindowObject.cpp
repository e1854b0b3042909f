// platform/api/WindowObject.cpp
#include "platform/api/WindowObject.h"

#include "gen/platform/Stage.h"
#include "platform/api/ApplicationObject.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/ScriptErrorReport.h"

#include "gen/platform/Event.h"
#include "gen/platform/NativeWindow.h"
#include "gen/platform/NativeWindowInitOptions.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/VTable.h"

#include <optional>
#include <string>

namespace tvmplus {

namespace windowobject {

// Binds at most one window per application to the stage and the platform window. The first
// NativeWindow whose _init runs to its end is registered with the application object; _init
// returns early for later ones. The shell and the Stage getter come in through makeInitialWindow,
// while a script's constructor reaches _init directly and has the initial window made first when a
// factory is set. Factory, initial options, title, option namer and the making flag are
// process-wide, so the setters affect only windows made after them. Closing travels the other way,
// from the platform window through dispatchWindowEvent to the listeners.
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kNullParameter = 2007;

// Only the main player has the window; a worker's refuses with 3731 before
// anything is allocated.
ScriptObject* createWindow(ScriptObject* classObject)
{
    // The refusal needs a core that has a player and is not the main one; with no core, or a core
    // without a player, creation goes ahead.
    PlayerTvmCore* core = PlayerTvmCore::of(classObject->core());
    if (core && !core->isMainPlayer() && core->player())
        core->player()->throwScriptError3731();
    return ClassClosure::createNativeInstance<WindowObject>(classObject);
}

// Names and values of an option; the first name of a value is what it reads
// back as.
struct OptionName {
    const char* name;
    int32_t value;
};
constexpr OptionName kTypes[] = { { "normal", 0 }, { "lightweight", 1 }, { "utility", 2 }, { "modal", 3 } };
// Kept apart from kTypes because reading is not the inverse of writing: "modal" stores 3, 3 reads
// as "lightweight", and setting that text on another options object stores 1 there.
constexpr OptionName kTypeNames[]
    = { { "normal", 0 }, { "lightweight", 1 }, { "utility", 2 }, { "lightweight", 3 } };
constexpr OptionName kChromes[] = { { "standard", 0 }, { "alternate", 1 }, { "utility", 2 }, { "none", 3 } };
constexpr OptionName kRenderModes[] = { { "auto", 0 }, { "cpu", 1 }, { "gpu", 2 }, { "direct", 3 } };

// Writes the field only on an exact match with a table name. A null value skips the loop and ends
// in the same ArgumentError as an unknown name, so the old value survives both.
template <size_t N>
void setOption(ScriptObject* self, const OptionName (&names)[N], String* value, int32_t& field)
{
    if (value)
        for (const OptionName& option : names)
            if (value->equalsLatin1(option.name)) {
                field = option.value;
                return;
            }
    self->toplevel()->throwArgumentError(kInvalidParameter);
}

WindowInitOptionsObject::OptionNamer g_optionNamer = nullptr;

// Without a namer, the field is looked up in the table: for kRenderModes 2 gives "gpu", while 9,
// which no row has, gives "auto".
template <size_t N>
String* optionName(ScriptObject* self, WindowOption option, const OptionName (&names)[N], int32_t field)
{
    // An installed namer decides alone: its null becomes a null String, and the table is not
    // consulted as a fallback.
    if (g_optionNamer) {
        const char* name = g_optionNamer(option, field);
        return name ? self->core()->internStringLatin1(name) : nullptr;
    }
    for (const OptionName& option : names)
        if (option.value == field)
            return self->core()->internStringLatin1(option.name);
    // What no name stands for reads as the first.
    return self->core()->internStringLatin1(names[0].name);
}

// Held without ownership: nothing here deletes it, so it has to stay alive as long as windows can
// be made.
WindowFactory* g_factory = nullptr;
// The runtime's options and title of the initial window.
std::optional<WindowInitOptionsData> g_initialOptions;
// Empty stands for no title; makeInitialWindow then leaves the platform window's title alone.
std::string g_initialTitle;
// Set while the shell's initial window is being made.
bool g_makingInitialWindow = false;

} // namespace windowobject

// Gives back the counted stage link that setStage took. The platform window is not owned and is
// left untouched.
WindowObject::~WindowObject()
{
    releaseFieldOfDying(this, &m_stage);
}

// The platform window is a plain C++ object outside the collector, so the stage is the only
// pointer to report beyond the base's.
bool WindowObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_stage);
    return false;
}

void WindowObject::setFactory(WindowFactory* factory)
{
    windowobject::g_factory = factory;
}

// Both values are copied and read when the initial window is made; a window that already exists is
// not changed. Options of none leave the defaults that NativeWindowInitOptions_construct sets.
void WindowObject::setInitialWindowOptions(
    const std::optional<WindowInitOptionsData>& options, const std::string& title)
{
    windowobject::g_initialOptions = options;
    windowobject::g_initialTitle = title;
}

void WindowObject::setStage(ScriptObject* stage)
{
    storeCountedField(gc(), this, &m_stage, stage);
}

// Errors while making the window are reported, not passed to the caller. The answer is therefore
// null when there is no application object, when construction failed before _init registered the
// window, or when the call comes again from inside the making.
WindowObject* WindowObject::makeInitialWindow(PlayerToplevel* toplevel)
{
    ApplicationObject* application = ApplicationObject::of(toplevel);
    if (!application)
        return nullptr;
    if (!application->initialWindow() && !windowobject::g_makingInitialWindow) {
        // The flag has to be up before NativeWindow_new runs, because _init reads it and would
        // otherwise call back into makeInitialWindow. The destructor lowers it on each way out of
        // the block.
        struct Making {
            Making() { windowobject::g_makingInitialWindow = true; }
            ~Making() { windowobject::g_makingInitialWindow = false; }
        } making;
        PlayerTvmCore* core = PlayerTvmCore::of(toplevel->core());
        CodeContextFrameGuard frame(core, toplevel->codeContext());
        runReportingErrors(core, toplevel, application, [&] {
            // Slot 0 belongs to the receiver and is not counted: one atom goes with a count of 0
            // here, two atoms with a count of 1 below.
            Atom none[1] = { kNullObjectAtom };
            const Atom options = platformlib::NativeWindowInitOptions_new(toplevel, 0, none);
            // Replaces the whole struct, so the constructor's defaults are not merged in: a false
            // resizable from the shell stays false.
            if (windowobject::g_initialOptions)
                atomPointer<WindowInitOptionsObject>(options)->data() = *windowobject::g_initialOptions;
            Atom withOptions[2] = { kNullObjectAtom, options };
            auto* window = atomPointer<WindowObject>(platformlib::NativeWindow_new(toplevel, 1, withOptions));
            // Only the window that _init registered is titled, and without a factory
            // setPlatformTitle has nowhere to put the text and returns.
            if (window && window == application->initialWindow() && !windowobject::g_initialTitle.empty())
                window->setPlatformTitle(core->newStringUTF8OrEmpty(windowobject::g_initialTitle.c_str()));
        });
    }
    return application->initialWindow();
}

void WindowObject::_init(WindowInitOptionsObject* initOptions, bool)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    ApplicationObject* application = ApplicationObject::of(toplevel);
    if (!application)
        return;
    // With a shell, its window is the initial one, even when a script's
    // window comes before the launch has made it.
    if (!application->initialWindow() && windowobject::g_factory && !windowobject::g_makingInitialWindow)
        makeInitialWindow(toplevel);
    // For a script's window that came first, the nested makeInitialWindow has registered the
    // shell's window by now, so this one leaves with no stage and no platform window. If that
    // making failed, the initial window is still null and this one goes on to be bound in its
    // place.
    if (application->initialWindow())
        return;
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    setStage(core ? core->stage() : nullptr);
    if (!initOptions)
        toplevel->throwTypeError(windowobject::kNullParameter, "initOptions");
    // data() is the options object's own storage, not a copy, so a render mode the factory writes
    // is what getRenderMode reads afterwards.
    if (windowobject::g_factory)
        m_platformWindow = windowobject::g_factory->makePlatformWindow(this, initOptions->data());
    // Registered last: if the null check or the factory throws, the application still has no
    // initial window and a later one can take the place.
    application->setInitialWindow(this);
}

WindowClass::WindowClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // Routes instance creation through createWindow, so that the worker check comes before
    // allocation.
    if (VTable* iv = ivtable())
        iv->setCreateInstanceProc(windowobject::createWindow);
}

// Answers true only when a listener prevented the event. With no listener for the type, no event
// object is made and the answer is false.
bool WindowObject::dispatchWindowEvent(const char* type, bool cancelable)
{
    String* name = core()->internStringLatin1(type);
    if (!willTrigger(name))
        return false;
    // A listener's error is reported, and prevents nothing.
    bool prevented = false;
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    runReportingErrors(core, toplevel, this, [&] {
        // After the receiver slot come the type, bubbles (false) and cancelable, hence the count
        // of 3.
        Atom argv[4] = { kNullObjectAtom, name->toAtom(), kFalseAtom, booleanToAtom(cancelable) };
        auto* event
            = static_cast<EventObject*>(atomPointer<ScriptObject>(platformlib::Event_new(toplevel, 3, argv)));
        prevented = !dispatchEventFunction(event);
    });
    return prevented;
}

void WindowObject::onMoveListenerChange(String* type)
{
    if (!m_platformWindow || !type || !(type->equalsLatin1("move") || type->equalsLatin1("moving")))
        return;
    // Both names are asked whichever one changed: removing the last "move" listener while a
    // "moving" one remains still sends true.
    m_platformWindow->setMoveEventsWanted(
        willTrigger(core()->internStringLatin1("move")) || willTrigger(core()->internStringLatin1("moving")));
}

void WindowObject::setPlatformTitle(String* title)
{
    if (!m_platformWindow)
        return;
    // Copies UTF-16 code units one by one, so a surrogate pair arrives as the same two units.
    std::u16string text;
    if (title)
        for (int32_t i = 0; i < title->length(); ++i)
            text.push_back(char16_t(title->charCodeAt(i)));
    m_platformWindow->setTitle(text);
}

bool WindowObject::dispatchClosing(bool cancelable)
{
    return dispatchWindowEvent("closing", cancelable);
}

void WindowObject::dispatchClose()
{
    dispatchWindowEvent("close", false);
}

void WindowInitOptionsObject::setOptionNamer(OptionNamer namer)
{
    windowobject::g_optionNamer = namer;
}

WindowInitOptionsObject::OptionNamer WindowInitOptionsObject::optionNamer()
{
    return windowobject::g_optionNamer;
}

WindowInitOptionsObject::~WindowInitOptionsObject()
{
    releaseFieldOfDying(this, &m_owner);
}

bool WindowInitOptionsObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_owner);
    return false;
}

String* WindowInitOptionsObject::getSystemChrome()
{
    return windowobject::optionName(
        this, WindowOption::SystemChrome, windowobject::kChromes, m_data.systemChrome);
}

void WindowInitOptionsObject::setSystemChrome(String* value)
{
    windowobject::setOption(this, windowobject::kChromes, value, m_data.systemChrome);
}

String* WindowInitOptionsObject::getType()
{
    return windowobject::optionName(this, WindowOption::Type, windowobject::kTypeNames, m_data.type);
}

void WindowInitOptionsObject::setType(String* value)
{
    windowobject::setOption(this, windowobject::kTypes, value, m_data.type);
}

String* WindowInitOptionsObject::getRenderMode()
{
    return windowobject::optionName(
        this, WindowOption::RenderMode, windowobject::kRenderModes, m_data.renderMode);
}

void WindowInitOptionsObject::setRenderMode(String* value)
{
    windowobject::setOption(this, windowobject::kRenderModes, value, m_data.renderMode);
}

// The counted store pairs with the release in the destructor; a plain assignment would upset the
// owner's count.
void WindowInitOptionsObject::setOwner(WindowObject* value)
{
    storeCountedField(gc(), this, &m_owner, value);
}

// public function NativeWindow(initOptions:NativeWindowInitOptions)
void NativeWindow_construct(WindowObject* self, WindowInitOptionsObject* p_initOptions, MethodEnv* env)
{
    // The initial window is the shell's; one a script makes after it stays
    // unbound (no stage, no platform window) and is never listed.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->_init(p_initOptions, true);
}

// public function get nativeWindow():NativeWindow
WindowObject* Stage_get_nativeWindow(StageObject* self, MethodEnv* env)
{
    BodyScope s(env);
    PlayerTvmCore* core = PlayerTvmCore::of(s.core());
    if (!core)
        return nullptr;
    // Reading the property makes the window on demand, so script that asks before the launch has
    // made it still gets one. Without a factory nothing is made here, and only a window a script
    // has already bound can be answered.
    if (windowobject::g_factory)
        WindowObject::makeInitialWindow(static_cast<PlayerToplevel*>(s.toplevel()));
    auto* application = static_cast<ApplicationObject*>(core->getApplicationRootObject());
    // The Stage is a display object below this library: compared by address.
    if (!application || static_cast<void*>(self) != static_cast<void*>(core->stage()))
        return nullptr;
    WindowObject* window = application->initialWindow();
    // The window has to be linked to this very stage; one whose link is null or was changed by
    // setStage reads as null.
    return window && window->stage() == core->stage() ? window : nullptr;
}

// public function NativeWindowInitOptions()
void NativeWindowInitOptions_construct(WindowInitOptionsObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // As the property setters would: standard chrome, opaque, and every
    // control of the frame.
    WindowInitOptionsData& data = self->data();
    // The type and render mode are not set here and keep what the data struct starts with.
    data.systemChrome = 0;
    data.transparent = false;
    data.resizable = true;
    data.maximizable = true;
    data.minimizable = true;
}

} // namespace tvmplus
