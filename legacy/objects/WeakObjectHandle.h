// legacy/objects/WeakObjectHandle.h
//
// WeakObjectHandle: finds a legacy object again without owning it. It holds
// the object through the collector's weak reference and, for an object of a
// movie clip, the clip's target path ("." separators) as it was when the
// handle was made, so a clip whose script object was destroyed and created
// again is found at its old path.
#pragma once

#include "runtime/gc/GCObject.h"

#include <cstdint>

namespace VHgc {
class GCWeakRef;
}
class LegacyScriptObject;

class WeakObjectHandle : public VHgc::GCFinalizedObject {
public:
    static WeakObjectHandle* create(LegacyScriptObject* object);
    explicit WeakObjectHandle(LegacyScriptObject* object);
    // Frees the path text.
    ~WeakObjectHandle() override;

    // The object while it lives, else null.
    LegacyScriptObject* weakObject() const;
    const char* path() const { return m_path; }
    bool hasWeakReference() const { return m_object != nullptr; }
    // The object was finalised: only the path is left.
    void detachObject() { m_object = nullptr; }

private:
    VHgc::GCWeakRef* m_object;
    char* m_path = nullptr; // owned; null for objects without a clip
    uint8_t m_resolveByPath = 1;
};
