// runtime/vm/exec/HandlerTable.h
//
// HandlerTable: the exception handlers of one bytecode method, in the
// body's order, as the verifier read and checked them: per handler the type
// it catches (null: any), the type of its catch scope (a catch Traits, or
// Object when the handler names no variable), and its target, start and end
// offsets from the code start. Kept in the method (MethodInfo::handlerTable)
// and read by the interpreter's catch point; a later verification of the
// same method reuses it.
//
// Invariant (checked before the table is stored): for each handler
// 0 <= start <= end <= target < code length.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class Traits;

class HandlerTable : public VHgc::GCObject {
public:
    struct Handler {
        Traits* type;
        Traits* scopeType;
        int32_t target;
        int32_t start;
        int32_t end;
    };

    static HandlerTable* create(VHgc::GC* gc, uint32_t count);

    uint32_t count() const { return m_count; }
    const Handler& handler(uint32_t i) const { return m_handlers[i]; }
    void setOffsets(uint32_t i, int32_t start, int32_t end, int32_t target);
    void setTypes(uint32_t i, Traits* type, Traits* scopeType);

private:
    explicit HandlerTable(uint32_t count)
        : m_count(count)
    {
    }

    uint32_t m_count;
    Handler m_handlers[1];
};

} // namespace tvmplus
