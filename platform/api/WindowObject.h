// platform/api/WindowObject.h
//
// WindowObject: the native half of vexa.display.NativeWindow, and
// WindowInitOptionsObject that of vexa.display.NativeWindowInitOptions. The
// device has one window, the initial one; script cannot open another, and
// NativeWindow's script members answer as on a platform without windows.
#pragma once

#include "player/events/natives/EventDispatcherObject.h"

namespace tvmplus {

class WindowObject : public EventDispatcherObject {
public:
    WindowObject(VTable* vtable, ScriptObject* delegate)
        : EventDispatcherObject(vtable, delegate)
    {
    }
};

class WindowClass final : public ClassClosure {
public:
    explicit WindowClass(VTable* cvtable);
    using InstanceType = WindowObject;
};

class WindowInitOptionsObject : public ScriptObject {
public:
    WindowInitOptionsObject(VTable* vtable, ScriptObject* delegate)
        : ScriptObject(vtable, delegate)
    {
    }
};

} // namespace tvmplus
