// media/sound/natives/SoundId3.cpp
#include "media/sound/natives/SoundId3.h"

#include "gen/platform/ID3Info.h"
#include "media/sound/Id3Reader.h"
#include "media/sound/SoundFormat.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cstring>
#include <string>

namespace tvmplus {

namespace {

// Fills an ID3Info object for script from the received bytes of an MP3 sound. The fixed 128-byte
// block at the end is read first and the frames of the leading tag second, so a frame replaces the
// block's value for the same property. Both go through setText, which assigns by name. Data that
// is not MP3 or carries no tag still yields an object, just without these values.
struct FriendlyName {
    const char* frame;
    const char* property;
};
constexpr FriendlyName kFriendlyNames[] = {
    { "TALB", "album" },
    { "TCON", "genre" },
    { "TPE1", "artist" },
    { "TIT2", "songName" },
    { "TYER", "year" },
    { "TRCK", "track" },
    { "COMM", "comment" },
};

void setText(ScriptObject* info, String* name, const std::string& text)
{
    TvmCore* core = info->core();
    String* value = core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    // Through the traits: the declared fields are slots.
    info->toplevel()->setPublicProperty(info->toAtom(), name, value->toAtom());
}

// A property name of the table's (literals, which the core may borrow).
void setText(ScriptObject* info, const char* literal, const std::string& text)
{
    setText(info, info->core()->internStringLatin1(literal), text);
}

// A version 1 field: up to its terminator, trailing blanks trimmed.
std::string fieldText(const uint8_t* at, size_t size)
{
    // A field that fills its whole width has no terminator, so size has to bound the scan.
    size_t length = 0;
    while (length < size && at[length])
        ++length;
    std::string text(reinterpret_cast<const char*>(at), length);
    trimTrailingSpace(text);
    return text;
}

void readVersion1(ScriptObject* info, const uint8_t* block)
{
    // Offsets are fixed, after the three letters of the mark. The caller guarantees 128 bytes, so
    // 127 is the last valid index.
    setText(info, "songName", fieldText(block + 3, 30));
    setText(info, "artist", fieldText(block + 33, 30));
    setText(info, "album", fieldText(block + 63, 30));
    setText(info, "year", fieldText(block + 93, 4));
    // A zero at offset 125 means the next byte is a track number. The comment then covers 28
    // bytes, 97 to 124, instead of 30.
    const bool hasTrack = block[125] == 0;
    setText(info, "comment", fieldText(block + 97, hasTrack ? 28 : 30));
    if (hasTrack)
        setText(info, "track", std::to_string(block[126]));
    // Stored as the number in decimal, so a byte of 17 becomes "17"; a TCON frame read later
    // replaces it with its text.
    setText(info, "genre", std::to_string(block[127]));
}

} // namespace

ScriptObject* makeId3Info(
    Toplevel* toplevel, const SoundDefinition& definition, const std::vector<uint8_t>& received)
{
    Atom receiver[1] = { kNullObjectAtom };
    ScriptObject* info = atomPointer<ScriptObject>(platformlib::ID3Info_new(toplevel, 0, receiver));
    if (!definition.data || soundformat::codec(definition.format) != soundformat::kCodecMp3)
        return info;
    // Until the sound is complete, its last 128 bytes are just the latest to arrive, not the end
    // of the file.
    if (definition.complete && received.size() >= 128
        && std::memcmp(received.data() + received.size() - 128, "TAG", 3) == 0)
        readVersion1(info, received.data() + received.size() - 128);
    Id3Reader reader(received.data(), uint32_t(received.size()));
    // Without a usable leading tag, the fields set from the trailing block stand as they are.
    if (reader.parseHeader() <= 0)
        return info;
    ArrayObject* comments = nullptr;
    std::string id;
    std::string text;
    while (reader.nextFrame(id, text)) {
        for (const FriendlyName& name : kFriendlyNames)
            if (id == name.frame)
                setText(info, name.property, text);
        // Comments can repeat. The loop above leaves the last one in "comment", while this array
        // keeps each in reading order.
        if (id == "COMM") {
            if (!comments)
                comments = arrayClassOf(toplevel)->newArray();
            TvmCore* core = toplevel->core();
            comments->push(
                core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()))
                    ->toAtom());
        } else {
            // The frame's own id: copied, as the reader's text goes.
            setText(info,
                toplevel->core()->internStringUTF8(
                    reinterpret_cast<const uint8_t*>(id.data()), int32_t(id.size())),
                text);
        }
    }
    // Set after the loop, once the array is full; with no comment frame there is no array to
    // assign.
    if (comments)
        toplevel->setPublicProperty(
            info->toAtom(), toplevel->core()->internStringLatin1("COMM"), comments->toAtom());
    return info;
}

} // namespace tvmplus
