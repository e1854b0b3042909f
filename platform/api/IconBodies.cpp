// platform/api/IconBodies.cpp: the script halves of the application's icons.
// The device has no dock, notification area or platform icon: only the
// runtime would make a dock or tray icon, and it makes none, so their
// members answer as icons without a platform icon do.
#include "gen/platform/DockIcon.h"
#include "gen/platform/Icon.h"
#include "gen/platform/InteractiveIcon.h"
#include "gen/platform/NativeWindowIcon.h"
#include "gen/platform/SystemTrayIcon.h"
#include "platform/api/ApplicationObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace iconbodies {

constexpr int32_t kCannotInstantiate = 2012;
constexpr int32_t kNotImplemented = 2071;

[[noreturn]] void refuse(ScriptObject* self, const char* className)
{
    self->toplevel()->throwArgumentError(kCannotInstantiate, self->core()->newStringLatin1(className));
}

[[noreturn]] void notImplemented(ScriptObject* self)
{
    self->toplevel()->throwIllegalOperationError(kNotImplemented);
}

} // namespace iconbodies

void Icon_construct(EventDispatcherObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// Abstract: only the constructors of its subclasses run it.
void InteractiveIcon_construct(EventDispatcherObject* self, MethodEnv* env)
{
    if (self->vtable() == platformlib::InteractiveIcon_class(self->toplevel())->ivtable())
        iconbodies::refuse(self, "InteractiveIcon");
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

ArrayObject* InteractiveIcon_get_bitmaps(EventDispatcherObject* self, MethodEnv*)
{
    iconbodies::notImplemented(self);
}

void InteractiveIcon_set_bitmaps(EventDispatcherObject* self, ArrayObject*, MethodEnv*)
{
    iconbodies::notImplemented(self);
}

int32_t InteractiveIcon_get_width(EventDispatcherObject* self, MethodEnv*)
{
    iconbodies::notImplemented(self);
}

int32_t InteractiveIcon_get_height(EventDispatcherObject* self, MethodEnv*)
{
    iconbodies::notImplemented(self);
}

// --- DockIcon and SystemTrayIcon: made only by the runtime ------------------------------

void DockIcon_construct(EventDispatcherObject* self, MethodEnv*)
{
    iconbodies::refuse(self, "DockIcon");
}

void DockIcon_bounce(EventDispatcherObject*, String*, MethodEnv*)
{
}

void SystemTrayIcon_construct(EventDispatcherObject* self, MethodEnv*)
{
    iconbodies::refuse(self, "SystemTrayIcon");
}

// --- What a dock or tray icon without a platform icon answers ------------------------

// A new, empty Array; a set is ignored.
ArrayObject* PlatformIcon_emptyBitmaps(uint32_t, EventDispatcherObject* self, MethodEnv*)
{
    return arrayClassOf(self->toplevel())->newArray();
}

void PlatformIcon_ignoredBitmaps(uint32_t, EventDispatcherObject*, ArrayObject*, MethodEnv*)
{
}

int32_t PlatformIcon_noWidth(uint32_t, EventDispatcherObject*, MethodEnv*)
{
    return 0;
}

int32_t PlatformIcon_noHeight(uint32_t, EventDispatcherObject*, MethodEnv*)
{
    return 0;
}

// A menu is not kept.
MenuObject* PlatformIcon_noMenu(uint32_t, EventDispatcherObject*, MethodEnv*)
{
    return nullptr;
}

void PlatformIcon_ignoredMenu(uint32_t, EventDispatcherObject*, MenuObject*, MethodEnv*)
{
}

// --- NativeWindowIcon: kept bitmaps, no platform icon ---------------------------------

void NativeWindowIcon_construct(EventDispatcherObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

int32_t NativeWindowIcon_get_width(EventDispatcherObject*, MethodEnv*)
{
    return 0;
}

int32_t NativeWindowIcon_get_height(EventDispatcherObject*, MethodEnv*)
{
    return 0;
}

// --- The application's icon -------------------------------------------------------------

EventDispatcherObject* NativeApplication_get_icon(ApplicationObject*, MethodEnv*)
{
    return nullptr;
}

} // namespace tvmplus
