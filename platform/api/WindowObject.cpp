// platform/api/WindowObject.cpp
#include "platform/api/WindowObject.h"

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
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace windowobject {

constexpr int32_t kInvalidParameter = 2004;

// Only the main player has the window; a worker's refuses with 3731 before
// anything is allocated.
ScriptObject* createWindow(ScriptObject* classObject)
{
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
constexpr OptionName kTypeNames[]
    = { { "normal", 0 }, { "lightweight", 1 }, { "utility", 2 }, { "lightweight", 3 } };
constexpr OptionName kChromes[] = { { "standard", 0 }, { "alternate", 1 }, { "utility", 2 }, { "none", 3 } };
constexpr OptionName kRenderModes[] = { { "auto", 0 }, { "cpu", 1 }, { "gpu", 2 }, { "direct", 3 } };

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

template <size_t N> String* optionName(ScriptObject* self, const OptionName (&names)[N], int32_t field)
{
    for (const OptionName& option : names)
        if (option.value == field)
            return self->core()->internStringLatin1(option.name);
    // What no name stands for reads as the first.
    return self->core()->internStringLatin1(names[0].name);
}

} // namespace windowobject

WindowClass::WindowClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    if (VTable* iv = ivtable())
        iv->setCreateInstanceProc(windowobject::createWindow);
}

bool WindowObject::dispatchWindowEvent(const char* type, bool cancelable)
{
    String* name = core()->internStringLatin1(type);
    if (!willTrigger(name))
        return false;
    Atom argv[4] = { kNullObjectAtom, name->toAtom(), kFalseAtom, booleanToAtom(cancelable) };
    auto* event
        = static_cast<EventObject*>(atomPointer<ScriptObject>(platformlib::Event_new(toplevel(), 3, argv)));
    return !dispatchEventFunction(event);
}

void WindowObject::onMoveListenerChange(String* type)
{
    if (!m_platformWindow || !type || !(type->equalsLatin1("move") || type->equalsLatin1("moving")))
        return;
    m_platformWindow->setMoveEventsWanted(
        willTrigger(core()->internStringLatin1("move")) || willTrigger(core()->internStringLatin1("moving")));
}

void WindowObject::setPlatformTitle(String* title)
{
    if (!m_platformWindow)
        return;
    std::u16string text;
    if (title)
        for (int32_t i = 0; i < title->length(); ++i)
            text.push_back(char16_t(title->charCodeAt(i)));
    m_platformWindow->setTitle(text);
}

bool WindowObject::dispatchClosing()
{
    return dispatchWindowEvent("closing", true);
}

void WindowObject::dispatchClose()
{
    dispatchWindowEvent("close", false);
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
    return windowobject::optionName(this, windowobject::kChromes, m_data.systemChrome);
}

void WindowInitOptionsObject::setSystemChrome(String* value)
{
    windowobject::setOption(this, windowobject::kChromes, value, m_data.systemChrome);
}

String* WindowInitOptionsObject::getType()
{
    return windowobject::optionName(this, windowobject::kTypeNames, m_data.type);
}

void WindowInitOptionsObject::setType(String* value)
{
    windowobject::setOption(this, windowobject::kTypes, value, m_data.type);
}

String* WindowInitOptionsObject::getRenderMode()
{
    return windowobject::optionName(this, windowobject::kRenderModes, m_data.renderMode);
}

void WindowInitOptionsObject::setRenderMode(String* value)
{
    windowobject::setOption(this, windowobject::kRenderModes, value, m_data.renderMode);
}

void WindowInitOptionsObject::setOwner(WindowObject* value)
{
    storeCountedField(gc(), this, &m_owner, value);
}

// public function NativeWindow(initOptions:NativeWindowInitOptions)
void NativeWindow_construct(WindowObject* self, WindowInitOptionsObject*, MethodEnv* env)
{
    // The initial window is the shell's; one a script makes stays unbound
    // (no stage, no platform window) and is never listed.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// public function NativeWindowInitOptions()
void NativeWindowInitOptions_construct(WindowInitOptionsObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // As the property setters would: standard chrome, opaque, and every
    // control of the frame.
    WindowInitOptionsData& data = self->data();
    data.systemChrome = 0;
    data.transparent = false;
    data.resizable = true;
    data.maximizable = true;
    data.minimizable = true;
}

} // namespace tvmplus
