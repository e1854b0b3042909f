// platform/ios/player/natives/RemoteNotifierSubscribeOptionsObject.h
//
// RemoteNotifierSubscribeOptionsObject: the native half of
// vexa.notifications' RemoteNotifierSubscribeOptions. Setting the styles
// keeps, in order and repeats included, only the elements that are exactly
// "alert", "sound" or "badge", in a new Vector.<String>; null keeps an
// empty one. The stored list is never null once the constructor has run.
#pragma once

#include "gen/platform/RemoteNotifierSubscribeOptions.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

#include <string>
#include <vector>

namespace tvmplus {

class RemoteNotifierSubscribeOptionsObject final : public ScriptObject {
public:
    RemoteNotifierSubscribeOptionsObject(VTable* vtable, ScriptObject* delegate)
        : ScriptObject(vtable, delegate)
    {
    }
    ~RemoteNotifierSubscribeOptionsObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The stored styles as text.
    std::vector<std::string> styles() const;

    // --- Natives (declaration order) ----------------------------------------------
    ScriptObject* getNotificationStyles() { return m_styles; }
    void setNotificationStyles(ScriptObject* value);

private:
    ScriptObject* m_styles = nullptr; // counted
};

class RemoteNotifierSubscribeOptionsClass final : public ClassClosure {
public:
    explicit RemoteNotifierSubscribeOptionsClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = RemoteNotifierSubscribeOptionsObject;
};

} // namespace tvmplus
