// runtime/builtins/bytes/ObjectEncodingClass.h
//
// ObjectEncodingClass: the class object of ObjectEncoding. Besides the
// encoding constants (slots) it holds the dynamic property writer that the
// encoding-3 writer hands every dynamic object to when one is installed
// (a counted reference; null at start).
#pragma once

#include "gen/builtin/ObjectEncoding.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class ObjectEncodingClass final : public ClassClosure {
public:
    explicit ObjectEncodingClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    ~ObjectEncodingClass() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The class object of toplevel, made on first use.
    static ObjectEncodingClass* of(Toplevel* toplevel);

    ScriptObject* getDynamicPropertyWriter() const { return m_dynamicPropertyWriter; }
    void setDynamicPropertyWriter(ScriptObject* object);

    builtinlib::ObjectEncodingClassSlots m_slots {};

private:
    ScriptObject* m_dynamicPropertyWriter = nullptr;
};

} // namespace tvmplus
