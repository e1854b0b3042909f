// legacy/objects/TessicStack.h
//
// TessicStack: one of the player's four legacy value stacks. Its items are
// one allocation of the collector's StackMemory (a root that marking scans
// and that a reap of the zero-count table scans for pins), so every entry
// keeps what it points at alive without counting. Entries at and above top
// are undefined. The stack only grows.
#pragma once

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>

namespace VHgc {
class GC;
}

class TessicStack {
public:
    explicit TessicStack(VHgc::GC* gc);
    ~TessicStack();
    TessicStack(const TessicStack&) = delete;
    TessicStack& operator=(const TessicStack&) = delete;

    // Room for n more entries: the capacity doubles, or becomes the larger of
    // 128 and top + n when doubling is not enough. A capacity above
    // 0x1FFFFFFF entries ends in the heap's too-large abort.
    void reserve(uint32_t n);
    // Reserves n entries, sets them to undefined and answers the first index.
    uint32_t pushUndefined(uint32_t n);
    void push(ScriptAtom value)
    {
        if (m_top == m_capacity) [[unlikely]]
            reserve(1);
        m_items[m_top++] = value;
    }
    // Popping an empty stack gives undefined.
    ScriptAtom pop()
    {
        if (m_top == 0)
            return ScriptAtom::undefined();
        ScriptAtom value = m_items[--m_top];
        m_items[m_top] = ScriptAtom::undefined();
        return value;
    }
    ScriptAtom& at(uint32_t index) { return m_items[index]; }
    ScriptAtom& top() { return m_items[m_top - 1]; }
    uint32_t depth() const { return m_top; }
    // Sets or clears the pin bit of every counted object (and holder) below
    // top: the player keeps its stacks' objects pinned while marking runs.
    void setPins(bool pinned);
    uint32_t capacity() const { return m_capacity; }

private:
    VHgc::GC* m_gc;
    ScriptAtom* m_items = nullptr;
    uint32_t m_top = 0;
    uint32_t m_capacity = 0;
};
