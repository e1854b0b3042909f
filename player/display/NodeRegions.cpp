// player/display/NodeRegions.cpp: what a region record reads of a node.
#include "player/display/NodeRegions.h"

#include "player/core/legacy/StringRep16.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Traits.h"

namespace {

// The hooks receive nodes as untyped pointers. The pointer must have been made from an SObject
// pointer, since the cast back adjusts nothing.
const SObject* nodeOf(const void* node)
{
    return static_cast<const SObject*>(node);
}

bool changed(const void* node)
{
    return nodeOf(node)->hasFlag(SObject::kChangedThisFrame);
}

void clearChanged(void* node)
{
    static_cast<SObject*>(node)->setFlag(SObject::kChangedThisFrame, false);
}

// The const is cast away only to call getActiveMask; the mask is handed on untyped like the node.
void* activeMask(const void* node)
{
    return const_cast<SObject*>(nodeOf(node))->getActiveMask();
}

int32_t rasterScale(const void* node)
{
    // A node without an effective target reports scale 0.
    const RenderTarget* target = nodeOf(node)->effectiveTarget();
    return target ? target->rasterScale() : 0;
}

// Returns false and leaves out untouched when the node has no text name or the name resolves to no
// string.
bool instanceName(const void* node, std::string& out)
{
    const SObject* n = nodeOf(node);
    if (!n->hasTextName())
        return false;
    const StringRep16* text = n->name().resolved().stringValue();
    if (!text)
        return false;
    out = text->utf8();
    return true;
}

// Takes the qualified name of the class of the node's script object; out is written only on
// success.
bool symbolName(const void* node, std::string& out)
{
    const tvmplus::ScriptObject* object = nodeOf(node)->scriptObject();
    if (!object)
        return false;
    tvmplus::Traits* traits = const_cast<tvmplus::Traits*>(object->traits());
    const tvmplus::String* name = traits ? traits->qualifiedName() : nullptr;
    if (!name)
        return false;
    out = tvmplus::textOf(name);
    return true;
}

} // namespace

const telemetry::RegionNodeHooks* nodeRegionHooks()
{
    // Entries are positional and must keep the field order of RegionNodeHooks. The table is
    // static, so the pointer stays valid and callers must not free it.
    static const telemetry::RegionNodeHooks hooks { &changed, &clearChanged, &activeMask, &rasterScale,
        &instanceName, &symbolName };
    return &hooks;
}
