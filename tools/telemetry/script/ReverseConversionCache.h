// tools/telemetry/script/ReverseConversionCache.h
//
// ReverseConversionCache: the script object made for each codec payload
// during one conversion back to script values. As a root it keeps the new
// objects alive while the conversion runs; shared payloads (and cycles)
// come back as one object.
#pragma once

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Atom.h"

class TlmValue;

namespace tvmplus {

class HeapHashtable;
class Toplevel;

class ReverseConversionCache : public VHgc::GCRoot {
public:
    explicit ReverseConversionCache(Toplevel* toplevel);

    // The object made for payload, or undefined.
    Atom find(const TlmValue* payload) const;
    void enter(const TlmValue* payload, Atom object);

private:
    Toplevel* m_toplevel;
    HeapHashtable* m_table;
};

} // namespace tvmplus
