// player/display/TextFieldNodeHooks.cpp
#include "player/display/TextFieldNodeHooks.h"

#include "player/display/NodeState.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"

namespace {

// Its entries start null, so each one must be tested before it is called.
TextFieldNodeHooks g_hooks;

} // namespace

void setTextFieldNodeHooks(const TextFieldNodeHooks& hooks)
{
    g_hooks = hooks;
}

const TextFieldNodeHooks& textFieldNodeHooks()
{
    // The reference is to the live table: a later install changes what a held reference shows.
    return g_hooks;
}

bool stagePointToNode(SObject* node, SPOINT rasterPoint, SPOINT* local)
{
    const TransformState state = stateUpToStage(node->matrix, node);
    MATRIX inverse;
    // On this path *local is left unwritten, so callers must check the result before reading it.
    if (!state.matrix.invert(&inverse, nodePlayer(node)))
        return false;
    inverse.transformPoint(rasterPoint, local);
    return true;
}

bool isMouseTransparentField(SObject* node)
{
    return node && node->characterType() == CharacterDefinition::kEditText && g_hooks.mouseTransparent
        && g_hooks.mouseTransparent(node);
}
