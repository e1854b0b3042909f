// player/display/SObjectTreeBounds.cpp: the bounds of a subtree in another
// space, which the display objects' bounds and the stage bounds measure.
#include "player/display/SObject.h"

namespace {

void addSubtree(const SObject* node, MATRIX m, bool strokes, SRECT* out)
{
    const SRECT own = node->getLocalBounds(strokes ? 1 : 0);
    if (!own.isEmpty()) {
        SRECT mapped;
        m.transformRect(own, &mapped);
        rectUnion(out, *out, mapped);
    }
    for (const SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        MATRIX childMatrix = child->matrix;
        MATRIX combined;
        MATRIX::concat(childMatrix, m, &combined);
        addSubtree(child, combined, strokes, out);
    }
}

} // namespace

SRECT SObject::getTreeBounds(const MATRIX& m, bool strokes) const
{
    SRECT out;
    addSubtree(this, m, strokes, &out);
    return out;
}
