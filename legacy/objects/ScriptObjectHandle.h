// legacy/objects/ScriptObjectHandle.h
//
// ScriptObjectHandle: what a clip reference (tag 3) points at. It is a
// WeakObjectHandle that also remembers the object it was made for, hidden
// from the collector's scan: references to a clip never keep it alive. Each
// object has at most one, kept in its auxiliary record; finalising the object
// clears the handle's weak reference and owner, after which the handle
// resolves only through its path.
#pragma once

#include "legacy/objects/WeakObjectHandle.h"

class ScriptObjectHandle : public WeakObjectHandle {
public:
    static ScriptObjectHandle* create(LegacyScriptObject* object);
    explicit ScriptObjectHandle(LegacyScriptObject* object);

    // The object, re-found by its path when it is gone; null when nothing
    // resolves, or (unless skipAccessCheck) when the running code may not
    // access it.
    LegacyScriptObject* getObject(bool skipAccessCheck) const;
    LegacyScriptObject* owner() const { return reinterpret_cast<LegacyScriptObject*>(~m_hiddenOwner); }
    void detachOwner()
    {
        detachObject();
        m_hiddenOwner = ~uintptr_t(0);
    }

private:
    // The owner's address complemented, which no scan takes for a pointer.
    uintptr_t m_hiddenOwner;
};
