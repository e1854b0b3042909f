// player/display/SObjectSurfaceBounds.cpp
//
// The bounds of a node as the pointer and the focus see it, in its render
// target's space: a button by its hit-test state (the shown states when
// measured locally), a sprite by its subtree, edit text by its field.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/NodeState.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/buttons/ButtonRecords.h"
#include "player/input/InputScriptHooks.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"

#include <algorithm>

namespace surfacebounds {

MATRIX under(const MATRIX& inner, const MATRIX& outer)
{
    MATRIX a = inner; // concat may change its operands' form
    MATRIX b = outer;
    MATRIX out;
    MATRIX::concat(a, b, &out);
    return out;
}

// The records of an older button flagged for the hit test (locally: those
// shown up, over or down), each its character's bounds under its matrix;
// static text, edit text and text lines give none locally.
SRECT legacyButtonBounds(const SObject* button, const MATRIX& m, bool local)
{
    const CharacterDefinition* character = button->character();
    ScriptPlayer* movie = character ? character->movie : nullptr;
    SRECT out;
    if (!movie)
        return out;
    const uint8_t wanted
        = local ? (buttonflags::kUp | buttonflags::kOver | buttonflags::kDown) : buttonflags::kHitTest;
    ButtonRecordReader records(character, buttonContentVersion(character));
    ButtonRecord record;
    while (records.next(&record)) {
        if (!(record.flags & wanted))
            continue;
        const CharacterDefinition* shown = movie->findCharacter(record.characterId);
        if (!shown || shown == character)
            continue;
        const int32_t kind = shown->kind;
        if (local
            && (kind == CharacterDefinition::kStaticText || kind == CharacterDefinition::kEditText
                || kind == CharacterDefinition::kTextLine))
            continue;
        SRECT r;
        under(record.matrix, m).transformRect(shown->bounds, &r);
        rectUnion(&out, out, r);
    }
    return out;
}

} // namespace surfacebounds

SRECT SObject::getSurfaceBoundsUnder(const MATRIX& m, bool local) const
{
    using namespace surfacebounds;
    const int32_t type = characterType();
    SRECT out;
    if (type == CharacterDefinition::kButton) {
        const CharacterDefinition* button = character();
        const bool tx3 = isScriptContent() || (button && button->movie && button->movie->isTX3());
        if (!tx3)
            return legacyButtonBounds(this, m, local);
        // A script button is measured by its hit-test state; locally by
        // what it shows.
        if (local) {
            for (const SObject* child = m_firstChild; child; child = child->m_nextSibling)
                rectUnion(&out, out, child->getTreeBounds(under(child->matrix, m), false));
            return out;
        }
        CorePlayer* player = nodePlayer(this);
        InputScriptHooks* hooks = player ? player->inputScriptHooks() : nullptr;
        SObject* state = hooks ? hooks->interactiveOf(const_cast<SObject*>(this)).hitTestState : nullptr;
        if (state && !state->isReleased())
            out = state->getTreeBounds(under(state->matrix, m), false);
        return out;
    }
    if (type == CharacterDefinition::kSprite || type == CharacterDefinition::kLoadedMovieRoot)
        return getTreeBounds(m, false);
    if (type == CharacterDefinition::kEditText) {
        // The field's box as auto-sizing leaves it, not the authored one.
        MATRIX copy = m;
        copy.transformRect(getLocalBounds(0), &out);
    }
    return out;
}

SRECT SObject::getSurfaceBounds(bool local) const
{
    DisplayList* list = displayList();
    if (!list)
        return SRECT();
    // The node's space up to the list's top, then the stage.
    MATRIX m = matrix;
    for (const SObject* up = m_parent; up; up = up->m_parent)
        m = surfacebounds::under(m, up->matrix);
    return getSurfaceBoundsUnder(surfacebounds::under(m, list->getStageMatrix()), local);
}

MATRIX SObject::getConcatenatedMatrix(bool relativeToStage) const
{
    MATRIX m = matrix;
    for (const SObject* up = m_parent; up; up = up->m_parent)
        m = surfacebounds::under(m, up->matrix);
    // The stage matrix is left out rather than undone: a stage matrix of
    // scale 0 (a view with no area) has no inverse, and undoing it would
    // round the translation through raster units.
    const DisplayList* list = displayList();
    const RenderTarget* root = list ? list->rootTarget() : nullptr;
    if (relativeToStage || !root)
        return m;
    m = surfacebounds::under(m, list->getStageMatrix());
    const int32_t scale = std::max(root->rasterScale(), 1);
    const double k = 20.0 / scale;
    const auto twips = [scale](int32_t raster) {
        return int32_t(std::clamp<int64_t>(int64_t(raster) * 20 / scale, INT32_MIN, INT32_MAX));
    };
    MATRIX out = m;
    out.set(twips(m.tx), twips(m.ty), m.getA() * k, m.getB() * k, m.getC() * k, m.getD() * k);
    return out;
}
