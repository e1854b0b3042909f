// legacy/objects/text/LegacyTextShared.cpp: the scripted text fields the
// legacy text classes place.
#include "legacy/objects/text/LegacyTextShared.h"

#include "player/core/CorePlayer.h"
#include "player/display/PlaceInfo.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "text/classic/EditTextCharacter.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/RichEdit.h"

namespace legacytext {

// Finds or builds the pieces a scripted text field needs and joins them to the display. A field is
// made in steps: scriptFieldMovie picks the movie, scriptFieldCharacter gets that movie's shared
// edit-text definition, and placeScriptField puts a node of it on the display. legacyFieldOfNode
// later turns such a node into an editable field on first request. Null results are handed back at
// each step, so callers must test them before going on.
ScriptPlayer* scriptFieldMovie(CorePlayer* player, ScriptThread* clip)
{
    ScriptPlayer* movie = clip ? clip->movie() : nullptr;
    if (movie && movie->version() <= 6 && player->rootMovie())
        movie = player->rootMovie();
    return movie;
}

CharacterDefinition* scriptFieldCharacter(ScriptPlayer* movie)
{
    if (!movie)
        return nullptr;
    CharacterDefinition* character = movie->character(CharacterDefinition::kScriptTextFieldId);
    if (!character)
        character
            = movie->defineCharacter(CharacterDefinition::kScriptTextFieldId, CharacterDefinition::kEditText);
    // This test covers both a failed definition and an id already taken by another kind of
    // character.
    return character && character->kind == CharacterDefinition::kEditText ? character : nullptr;
}

SObject* placeScriptField(CorePlayer* player, SObject* parent, CharacterDefinition* character,
    const char* name, int32_t depth, ScriptPlayer* movie, uint16_t placementValue)
{
    PlaceInfo info;
    info.matrix.setIdentity(player);
    info.character = character;
    info.depth = depth;
    info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kHasMatrix | PlaceInfo::kCreatedByScript;
    // Zero means no clip depth, so the flag stays off and the field is left unset.
    if (placementValue) {
        info.flags |= PlaceInfo::kHasClipDepth;
        info.clipDepth = placementValue;
    }
    const ScriptAtom interned = player->internString(name);
    if (interned.isName()) {
        info.flags |= PlaceInfo::kHasName;
        info.name = interned;
    }
    info.scriptFlag = true;
    info.version = movie ? movie->version() : 0;
    // The depth is emptied before placing, so the old object is gone even when placeObject then
    // returns null.
    player->removeObjectAtDepth(parent, depth, nullptr);
    return player->placeObject(parent, info);
}

RichEdit* legacyFieldOfNode(CorePlayer* player, SObject* node)
{
    if (!node)
        return nullptr;
    if (RichEdit* field = fieldOfNode(node, player))
        return field;
    const CharacterDefinition* placed = node->character();
    if (!placed || placed->kind != CharacterDefinition::kEditText)
        return nullptr;
    EditTextCharacter character;
    character.id = placed->id;
    // The node's own bounds win; the definition's serve only while the node's are empty.
    character.bounds = node->bounds.isEmpty() ? placed->bounds : node->bounds;
    character.movie = placed->movie;
    auto* made = new RichEdit(player, node, character);
    made->flags |= RichEdit::kReadOnly;
    made->textToDevice.setIdentity(player);
    made->deviceToText.setIdentity(player);
    made->setTextBounds(character.bounds);
    // The new field is handed to the node here, after its flags, matrices and bounds are set.
    node->setEditText(made);
    return made;
}

bool rootMovieHasFont(CorePlayer* player, const char* name)
{
    ScriptPlayer* root = player->rootMovie();
    if (!root || !name || !*name)
        return false;
    // An export of another kind does not count as a match; the search then goes on to the movie's
    // fonts by name.
    CharacterDefinition* exported = root->lookupExport(name);
    if (exported && exported->kind == CharacterDefinition::kFont)
        return true;
    return ScriptPlayer::findFont(root, name, 0, false, false) != nullptr;
}

} // namespace legacytext
