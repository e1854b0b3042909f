// runtime/builtins/xml/E4XNodeExtra.h
//
// E4XNodeExtra: the name record of a node whose name is not a plain name in
// the public namespace, or that has a notification function. Its three
// fields are counted references.
#pragma once

#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/CountedRefs.h"

namespace tvmplus {

class Namespace;
class ScriptObject;
class String;

class E4XNodeExtra final : public VHgc::GCFinalizedObject {
public:
    static constexpr uint32_t kFlags
        = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced;

    static E4XNodeExtra* create(VHgc::GC* gc, String* name, Namespace* ns, ScriptObject* notification);
    ~E4XNodeExtra() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    String* name() const { return m_name; }
    Namespace* ns() const { return m_namespace; }
    ScriptObject* notification() const { return m_notification; }
    void setName(String* name);
    void setNamespace(Namespace* ns);
    void setNotification(ScriptObject* notification);

private:
    E4XNodeExtra() = default;

    String* m_name = nullptr;
    Namespace* m_namespace = nullptr;
    ScriptObject* m_notification = nullptr;
};

} // namespace tvmplus
