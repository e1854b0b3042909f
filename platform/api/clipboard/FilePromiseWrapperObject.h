// platform/api/clipboard/FilePromiseWrapperObject.h
//
// FilePromiseWrapperObject: the native half of FilePromiseWrapper, through
// which a platform that takes file promises would drive one (open its data
// source, follow its events, close it, report errors). This device takes
// none: the callbacks take their arguments and do nothing.
#pragma once

#include "gen/platform/FilePromiseWrapper.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class EventObject;
class FunctionObject;
class TextEventObject;

class FilePromiseWrapperObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // --- Natives (declaration order) ----------------------------------------------
    void nativeInitMethodClosures(
        FunctionObject*, FunctionObject*, FunctionObject*, FunctionObject*, FunctionObject*)
    {
    }
    void nativeOnDataSourceEvent(String*) { }
    void nativeOnDataSourceProgress(int32_t, int32_t) { }
    void nativeOnDataSourceIOError(String*, int32_t, TextEventObject*) { }
    void nativeOnDataSourceSecurityError(String*, int32_t, TextEventObject*) { }
    void nativeOnHTTPStatus(int32_t, EventObject*) { }

    platformlib::FilePromiseWrapperSlots m_slots {};
};

class FilePromiseWrapperClass final : public ClassClosure {
public:
    explicit FilePromiseWrapperClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = FilePromiseWrapperObject;
};

} // namespace tvmplus
