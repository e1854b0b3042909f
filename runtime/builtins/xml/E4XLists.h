// runtime/builtins/xml/E4XLists.h
//
// E4XNodeList and E4XNamespaceList: collected holders of an element's
// attribute or child nodes and of its namespace declarations. Their
// lengths are guarded (ListImpl.h): a length that does not match its
// cookie copy ends the process.
//
// The holders run no destructor: their storage blocks are collected with
// them. A namespace list's entries are counted references; when a list
// dies its entries keep that count, so they wait for a mark-sweep rather
// than a reap (a sweep may not read a storage block that dies with it).
#pragma once

#include <cstdint>

#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/GCList.h"
#include "runtime/vm/core/RCList.h"

namespace tvmplus {

class E4XNode;
class Namespace;

inline constexpr uint32_t kE4XListFlags = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocTraced;

class E4XNodeList final : public VHgc::GCFinalizedObject {
public:
    static E4XNodeList* create(VHgc::GC* gc, uint32_t capacity)
    {
        return new (gc, kE4XListFlags) E4XNodeList(gc, capacity);
    }
    bool gcTrace(VHgc::GC* gc, size_t) override
    {
        list.gcTrace(gc);
        return false;
    }

    GCList<E4XNode*> list;

private:
    E4XNodeList(VHgc::GC* gc, uint32_t capacity)
        : list(gc, capacity)
    {
    }
};

class E4XNamespaceList final : public VHgc::GCFinalizedObject {
public:
    static E4XNamespaceList* create(VHgc::GC* gc, uint32_t capacity)
    {
        return new (gc, kE4XListFlags) E4XNamespaceList(gc, capacity);
    }
    bool gcTrace(VHgc::GC* gc, size_t) override
    {
        list.gcTrace(gc);
        return false;
    }

    RCList<Namespace*> list;

private:
    E4XNamespaceList(VHgc::GC* gc, uint32_t capacity)
        : list(gc, capacity)
    {
    }
};

} // namespace tvmplus
