// player/display/TextFieldNodeHooks.cpp
#include "player/display/TextFieldNodeHooks.h"

#include "player/display/NodeState.h"

namespace {

TextFieldNodeHooks g_hooks;

} // namespace

void setTextFieldNodeHooks(const TextFieldNodeHooks& hooks)
{
    g_hooks = hooks;
}

const TextFieldNodeHooks& textFieldNodeHooks()
{
    return g_hooks;
}

bool stagePointToNode(SObject* node, SPOINT rasterPoint, SPOINT* local)
{
    const TransformState state = stateUpToStage(node->matrix, node);
    MATRIX inverse;
    if (!state.matrix.invert(&inverse, nodePlayer(node)))
        return false;
    inverse.transformPoint(rasterPoint, local);
    return true;
}
