// legacy/objects/ScopeLink.h
//
// ScopeLink: one link of a legacy call's scope chain, a counted record. It
// makes an object visible through the object's handle (so a link never
// keeps a clip's object alive by tracing); a link made with holdsReference 0
// owns a counted reference on the object. Chains stop at 16 links.
#pragma once

#include "runtime/gc/RCObject.h"

#include <cstdint>

class CorePlayer;
class LegacyScriptObject;
class ScriptObjectHandle;
class ScriptThread;

class ScopeLink : public VHgc::RCObject {
public:
    static constexpr int kMaxLinks = 16;

    // A new link in front of next; next itself when the chain already has
    // 16 or more links.
    static ScopeLink* make(
        LegacyScriptObject* object, ScopeLink* next, void* withTarget, uint64_t holdsReference);
    // The first clip of the chain whose link resolves to a clip's object
    // (and that is not the global level).
    static ScriptThread* findClip(ScopeLink* link);
    ~ScopeLink() override;

    ScriptObjectHandle* object() const { return m_object; }
    ScopeLink* next() const { return m_next; }
    static int length(const ScopeLink* link);

private:
    ScopeLink(ScriptObjectHandle* object, void* withTarget, uint64_t holdsReference)
        : m_object(object)
        , m_withTarget(withTarget)
        , m_holdsReference(holdsReference)
    {
    }
    ScriptObjectHandle* m_object;
    ScopeLink* m_next = nullptr; // counted
    [[maybe_unused]] void* m_withTarget;
    uint64_t m_holdsReference;
};
