// legacy/objects/text/LegacyTextShared.h
//
// What the legacy text dispatchers share: their kind bytes, the align
// names of a text format, and the scripted text fields they place (the
// fields made by a movie clip's method and the measuring field of a text
// format), which show the movie's edit-text character 0xFFF9.
#pragma once

#include <cstdint>

struct CharacterDefinition;
class CorePlayer;
class RichEdit;
class SObject;
class ScriptPlayer;
class ScriptThread;
struct TextFormatRecord;

namespace legacytext {

constexpr uint8_t kKindTextField = 2;
constexpr uint8_t kKindTextFormat = 18;
constexpr uint8_t kKindStyleSheet = 23;
constexpr uint8_t kKindTextSnapshot = 26;

// The movie whose edit-text character a field made under clip shows: the
// clip's own, or for content of version 6 or less the root movie's; null
// without a clip.
ScriptPlayer* scriptFieldMovie(CorePlayer* player, ScriptThread* clip);
// The movie's character 0xFFF9, made as an edit-text character when
// missing; null when the id holds a character of another kind.
CharacterDefinition* scriptFieldCharacter(ScriptPlayer* movie);
// A field node of character at depth under parent (whatever was there
// removed first) with name and the identity matrix; null when refused.
SObject* placeScriptField(CorePlayer* player, SObject* parent, CharacterDefinition* character,
    const char* name, int32_t depth, ScriptPlayer* movie, uint16_t placementValue = 0);
// The field a node shows: its own, the one of its movie's definition, or
// for a node of a definition without data (a scripted field) a dynamic
// field of the node's bounds; null for other nodes.
RichEdit* legacyFieldOfNode(CorePlayer* player, SObject* node);
// Whether name is an export of the root movie or one of its fonts.
bool rootMovieHasFont(CorePlayer* player, const char* name);

} // namespace legacytext

// "left" 0, "center" 2, "right" 1, "justify" 3 without regard to case; any
// other text changes nothing.
void setAlignByName(TextFormatRecord& record, const char* name);
