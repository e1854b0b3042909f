// player/movie/CharacterRecords.cpp: the dictionary serving the render data.
#include "player/movie/CharacterRecords.h"
#include "player/display/CharacterRecordSource.h"
#include "player/display/ShapeParser.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"

#include <cstdint>

namespace {

// Bitmap fills name their bitmaps by id in the defining movie.
const CharacterDefinition* findInMovie(void* context, uint16_t id)
{
    return static_cast<const ScriptPlayer*>(context)->findCharacter(id);
}

// A bitmap fill's core: the one its definition made.
SBitmapCore* bitmapOf(void*, const CharacterDefinition* character)
{
    return character ? character->bitmapCore.get() : nullptr;
}

} // namespace

bool dictionaryRecordOf(const CharacterDefinition* character, ShapeDrawRequest* request)
{
    if (!character || !character->movie || !character->data)
        return false;
    if (character->kind != CharacterDefinition::kShape && character->kind != CharacterDefinition::kMorphShape)
        return false;
    ScriptPlayer* movie = character->movie;
    SharedDataBuffer* buffer = movie->reader().buffer();
    if (!buffer)
        return false;
    // The record's data points into this buffer; both ends are checked
    // against what it holds before the parser is given them.
    const int64_t restStart = character->data - buffer->data();
    const int64_t end = restStart + int64_t(character->length);
    if (restStart < 0 || character->bodyStart < 0 || character->bodyStart > restStart || end > INT32_MAX
        || !buffer->covers(character->bodyStart, int32_t(end)))
        return false;
    request->tagCode = character->tagCode;
    request->data = buffer;
    request->start = character->bodyStart;
    request->end = int32_t(end);
    request->movieVersion = movie->version();
    request->lookup = CharacterLookup { .find = &findInMovie, .context = movie, .bitmap = &bitmapOf };
    return true;
}

void registerDictionaryRecords()
{
    if (!characterRecordSource())
        setCharacterRecordSource(&dictionaryRecordOf);
}
