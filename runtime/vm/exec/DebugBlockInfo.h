// runtime/vm/exec/DebugBlockInfo.h
//
// DebugBlockInfo: the debugger's source model of one bytecode block: the
// source files its method bodies name (debugfile), the lines carrying code
// in each (debugline), and one DebuggerMethodInfo per method with a body
// (line range, register names from debug instructions). Built once per pool
// by Debugger::processPool from a scan of every body.
//
// Invariants:
//  1. Every source file is listed once; the source-names table maps its
//     interned name to its index in the list.
//  2. record(i) is null for a method without a scanned body.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/GCList.h"

namespace tvmplus {

class DebuggerMethodInfo;
class HeapHashtable;
class MethodInfo;
class PoolObject;
class SourceFile;
class String;
class TvmCore;

class DebugBlockInfo : public VHgc::GCFinalizedObject {
public:
    // The model of pool, whose block is size bytes long, registered under
    // name (or none). Every body present is scanned.
    static DebugBlockInfo* build(TvmCore* core, PoolObject* pool, uint32_t size, String* name);
    ~DebugBlockInfo() override;

    virtual int32_t sourceCount() const { return int32_t(m_sources.length()); }
    // Null outside [0, sourceCount()).
    virtual SourceFile* sourceAt(int32_t i) const;
    virtual uint32_t size() const { return m_size; }

    // The file of that name, or null.
    SourceFile* sourceNamed(String* name) const;
    void addSource(SourceFile* file);

    PoolObject* pool() const { return m_pool; }
    // The debug record of method index i, or null.
    DebuggerMethodInfo* record(uint32_t i) const;
    DebuggerMethodInfo* recordOf(const MethodInfo* method) const;

    // The name the block was registered under (shown after stack-trace
    // lines of its methods), or null.
    String* name() const { return m_name; }
    void setName(String* name);

private:
    DebugBlockInfo(TvmCore* core, PoolObject* pool, uint32_t size);
    // Scans the body of method i; false when the scan stopped on bad code
    // (what it found before stays).
    bool scanBody(uint32_t i);
    void setRecord(uint32_t i, DebuggerMethodInfo* record);

    TvmCore* m_core;
    PoolObject* m_pool;
    String* m_name = nullptr; // a counted reference
    HeapHashtable* m_sourceNames;
    GCList<SourceFile*> m_sources;
    GCList<DebuggerMethodInfo*> m_records;
    uint32_t m_size;
};

} // namespace tvmplus
