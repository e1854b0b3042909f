// player/movie/ScriptThreadDefinitions.cpp: the definition tags that fill a
// movie's character dictionary. Each handler reads the character id, makes
// the record (the first definition of an id wins), reads the few fields
// the system needs at once and records where the rest of the definition
// lies in the movie's data; the code that draws, decodes or plays each kind
// parses it from there.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/movie/BitmapCoreFactory.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/ScriptThreadTags.h"
#include "player/movie/TagCodes.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The definition's bytes from the reader's position to the tag's end
// (the common tail); a position past the end sets the error flag.
void takeRest(ScriptThread& thread, CharacterDefinition* record)
{
    BitReader& r = thread.reader();
    const int32_t position = r.position();
    if (r.end() < position || !r.buffer() || !r.buffer()->covers(position, r.end())) {
        r.setError();
        return;
    }
    record->data = r.buffer()->data() + position;
    record->length = r.end() - position;
    record->fileOffset = int32_t(int64_t(position) + thread.fileOffset());
}

// The new record of the tag's character id, or null when the id is taken
// (or no movie owns the thread).
CharacterDefinition* newRecord(ScriptThread& thread, int32_t kind, uint16_t code)
{
    ScriptPlayer* movie = thread.movie();
    const int32_t bodyStart = thread.reader().position();
    const uint16_t id = thread.reader().readU16();
    if (!movie || thread.reader().error())
        return nullptr;
    CharacterDefinition* record = movie->createCharacter(id);
    if (!record)
        return nullptr;
    record->kind = kind;
    record->tagCode = code;
    record->bodyStart = bodyStart;
    return record;
}

// EncodedU32: seven bits per byte, least significant group first; the fifth
// byte supplies bits 28 to 31 whole.
int32_t readEncodedU32(BitReader& r)
{
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        const uint32_t byte = r.readU8();
        if (r.error())
            return 0;
        value |= i < 4 ? (byte & 0x7F) << (7 * i) : byte << 28;
        if (i == 4 || !(byte & 0x80))
            break;
    }
    return int32_t(value);
}

// The NUL-terminated name at the position, inside the tag; empty with the
// error flag set when none ends there.
std::string readTagString(BitReader& r)
{
    const int32_t start = r.position();
    const char* text = r.readString();
    if (!text || r.position() > r.end()) {
        r.setError();
        r.setPosition(start);
        return {};
    }
    return text;
}

} // namespace

CharacterDefinition* ThreadTagHandlers::newCharacter(ScriptThread& thread, int32_t kind, uint16_t code)
{
    return newRecord(thread, kind, code);
}

void ThreadTagHandlers::takeDefinitionRest(ScriptThread& thread, CharacterDefinition* record)
{
    takeRest(thread, record);
}

void ThreadTagHandlers::defineShape(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newRecord(thread, CharacterDefinition::kShape, code);
    if (!record)
        return;
    BitReader& r = thread.reader();
    r.readRect(&record->bounds);
    record->edgeBounds = record->bounds;
    if (code == kTagDefineShape4) {
        r.readRect(&record->edgeBounds);
        record->shapeFlags = r.readU8();
    }
    takeRest(thread, record);
}

void ThreadTagHandlers::defineMorphShape(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newRecord(thread, CharacterDefinition::kMorphShape, code);
    if (!record)
        return;
    BitReader& r = thread.reader();
    r.readRect(&record->bounds);
    r.readRect(&record->endBounds);
    record->edgeBounds = record->bounds;
    record->endEdgeBounds = record->endBounds;
    if (code == kTagDefineMorphShape2) {
        r.readRect(&record->edgeBounds);
        r.readRect(&record->endEdgeBounds);
        record->morphFlags = r.readU8();
    }
    takeRest(thread, record);
}

void ThreadTagHandlers::defineBits(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newRecord(thread, CharacterDefinition::kBitmap, code);
    if (!record)
        return;
    // The decoder reads the tag as seen from its header: the bytes start at
    // the tag's first header byte, whether the header is the short or the
    // long form (counting back 8 bytes from after the id would take part of
    // the previous tag behind a short header).
    BitReader& r = thread.reader();
    const int32_t start = r.tagStart();
    if (r.end() - r.position() < 0 || !r.buffer() || !r.buffer()->covers(start, r.end())) {
        r.setError();
        return;
    }
    record->data = r.buffer()->data() + start;
    record->length = r.end() - start;
    record->fileOffset = int32_t(int64_t(start) + thread.fileOffset());
    // The core that decodes these bytes on demand, from the installed
    // codecs.
    if (BitmapCoreFactory factory = bitmapCoreFactory())
        record->bitmapCore.reset(
            factory(thread.player(), r.buffer(), start, r.end() - start, thread.movie()));
}

void ThreadTagHandlers::jpegTables(ScriptThread& thread, uint16_t)
{
    ScriptPlayer* movie = thread.movie();
    if (!movie || movie->jpegTablesSeen())
        return;
    BitReader& r = thread.reader();
    // The first tag's bytes are kept: each shared-tables record is decoded
    // after the decoder has read them.
    if (r.buffer() && r.buffer()->covers(r.position(), r.end()))
        movie->setJpegTables(r.buffer()->data() + r.position(), r.end() - r.position());
    else
        movie->setJpegTables(nullptr, 0);
}

void ThreadTagHandlers::defineButton(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newRecord(thread, CharacterDefinition::kButton, code);
    if (!record)
        return;
    if (code == kTagDefineButton2)
        record->trackAsMenu = thread.reader().readU8();
    takeRest(thread, record);
}

void ThreadTagHandlers::defineButtonExtra(ScriptThread& thread, uint16_t code)
{
    ScriptPlayer* movie = thread.movie();
    BitReader& r = thread.reader();
    const uint16_t id = r.readU16();
    CharacterDefinition* button = movie && !r.error() ? movie->findCharacter(id) : nullptr;
    if (!button || button->kind != CharacterDefinition::kButton)
        return;
    const int32_t position = r.position();
    if (r.end() < position || !r.buffer() || !r.buffer()->covers(position, r.end())) {
        r.setError();
        return;
    }
    const uint8_t* bytes = r.buffer()->data() + position;
    const int32_t length = r.end() - position;
    if (code == kTagDefineButtonSound) {
        if (!button->buttonSound) {
            button->buttonSound = bytes;
            button->buttonSoundLength = length;
        }
    } else if (!button->buttonCxform) {
        button->buttonCxform = bytes;
        button->buttonCxformLength = length;
    }
}

void ThreadTagHandlers::defineSprite(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newRecord(thread, CharacterDefinition::kSprite, code);
    if (!record)
        return;
    record->frameCount = thread.reader().readU16();
    record->tagDataLength = thread.reader().end() - thread.reader().position();
    record->spriteFlags = 0;
    takeRest(thread, record);
}

void ThreadTagHandlers::defineText(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newRecord(thread, CharacterDefinition::kStaticText, code);
    if (!record)
        return;
    thread.reader().readRect(&record->bounds);
    record->edgeBounds = record->bounds;
    takeRest(thread, record);
}

void ThreadTagHandlers::defineEditText(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newRecord(thread, CharacterDefinition::kEditText, code);
    if (!record)
        return;
    BitReader& r = thread.reader();
    r.readRect(&record->bounds);
    record->edgeBounds = record->bounds;
    takeRest(thread, record);
    // The flags word that follows: its second byte's bit 0 asks for the
    // embedded outlines; without them the text is drawn with device fonts.
    if (record->data && record->length >= 2 && !(record->data[1] & 0x01))
        if (DisplayList* list = thread.displayList())
            list->showsDeviceText = true;
}

void ThreadTagHandlers::defineBinaryData(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newRecord(thread, CharacterDefinition::kBinaryData, code);
    if (!record)
        return;
    thread.reader().skip(4);
    takeRest(thread, record);
}

void ThreadTagHandlers::defineScalingGrid(ScriptThread& thread, uint16_t)
{
    ScriptPlayer* movie = thread.movie();
    BitReader& r = thread.reader();
    const uint16_t id = r.readU16();
    CharacterDefinition* record = movie && !r.error() ? movie->findCharacter(id) : nullptr;
    if (!record)
        return;
    const int32_t position = r.position();
    if (r.end() < position || !r.buffer() || !r.buffer()->covers(position, r.end())) {
        r.setError();
        return;
    }
    record->scalingGrid = r.buffer()->data() + position;
    record->scalingGridLength = r.end() - position;
}

void ThreadTagHandlers::freeCharacter(ScriptThread& thread, uint16_t)
{
    const uint16_t id = thread.reader().readU16();
    if (ScriptPlayer* movie = thread.movie())
        movie->freeCharacter(id, false);
}

void ThreadTagHandlers::sceneAndFrameLabelData(ScriptThread& thread, uint16_t)
{
    // A movie whose TX3 declaration is ignored has no scenes; the
    // MovieClip that reads them needs the player's VM core, made when
    // missing.
    if (thread.forcesLegacyMode())
        return;
    if (CorePlayer* player = thread.player())
        player->ensureVMBinding();
    BitReader& r = thread.reader();
    auto data = std::make_unique<SceneData>();
    // Each record takes at least two bytes (a count byte and a NUL), so a
    // count beyond the bytes that remain cannot be true.
    const auto impossible = [&](int32_t count) { return count < 0 || count > r.end() - r.position(); };
    const int32_t sceneCount = readEncodedU32(r);
    if (r.error() || impossible(sceneCount)) {
        abortPlayer(thread);
        return;
    }
    for (int32_t i = 0; i < sceneCount && !r.error(); ++i) {
        SceneData::Scene scene;
        scene.offset = readEncodedU32(r);
        scene.name = readTagString(r);
        data->scenes.push_back(std::move(scene));
    }
    const int32_t labelCount = r.error() ? 0 : readEncodedU32(r);
    if (r.error() || impossible(labelCount)) {
        abortPlayer(thread);
        return;
    }
    for (int32_t i = 0; i < labelCount && !r.error(); ++i) {
        SceneData::Label label;
        label.frame = readEncodedU32(r);
        label.name = readTagString(r);
        data->labels.push_back(std::move(label));
    }
    if (r.error()) {
        abortPlayer(thread);
        return;
    }
    // Each scene runs to the next one's start, the last to the end.
    for (size_t i = 0; i < data->scenes.size(); ++i) {
        const int64_t next
            = i + 1 < data->scenes.size() ? data->scenes[i + 1].offset : int64_t(thread.totalFrames());
        const int64_t count = next - data->scenes[i].offset;
        if (count < 0) {
            abortPlayer(thread);
            return;
        }
        data->scenes[i].frameCount = int32_t(count);
    }
    if (data->scenes.empty())
        thread.m_sceneData.reset();
    else
        thread.m_sceneData = std::move(data);
}
