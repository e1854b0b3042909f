// legacy/objects/ActionContext.h
//
// ActionContext: the execution context of one legacy call or event
// dispatch: its entries on the player's second and third legacy stacks, its
// private body list, its activation object (local variables, made on demand)
// and its scope chain. The version byte is the QMV version of the code the
// context runs, which the object model's version rules read.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>

class ActionList;
class ScopeLink;

class ActionContext : public VHgc::GCFinalizedObject {
public:
    static ActionContext* create(CorePlayer* player, uint32_t registerCount);
    ActionContext(CorePlayer* player, uint32_t registerCount);
    // Destroys an owned body list and releases the counted pointers.
    ~ActionContext() override;

    // The activation object, made (capacity 0) when wanted and missing.
    LegacyScriptObject* getActivationObject();
    // The context's entry in the player's second legacy stack, or null.
    ScriptAtom* getStackEntry();

    void setBody(ActionList* body);
    void setScope(ScopeLink* scope);
    ActionList* body() const { return m_body; }
    ScopeLink* scope() const { return m_scope; }
    ActionContext* parent() const { return m_parent; }
    LegacyScriptObject* activation() const { return m_activation; }
    // The function whose call the context runs; null for action blocks.
    LegacyScriptObject* function() const { return m_function; }
    void setFunction(LegacyScriptObject* function);

    int32_t stackEntry = -1;
    int32_t registerBase = -1;
    ScriptAtom result = ScriptAtom::undefined();
    void* functionData = nullptr;
    uint32_t registerCount = 0;
    // kOldestRules: code of the oldest rules (slash paths only, no "_root"
    // or "_parent", booleans as "1" and "0"); kOldZeroRule: undefined and
    // unparsable texts count as 0 in number conversions.
    enum : uint8_t { kOldestRules = 0x01, kOldZeroRule = 0x02 };
    uint8_t flags = 0;
    uint8_t version = 0;
    uint8_t callState = 0;
    uint8_t wantsActivation = 1;
    uint8_t ownsBody = 1;

private:
    CorePlayer* m_player;
    ActionContext* m_parent;
    ActionList* m_body = nullptr;
    LegacyScriptObject* m_activation = nullptr; // counted
    LegacyScriptObject* m_function = nullptr; // counted
    ScopeLink* m_scope = nullptr; // counted
};
