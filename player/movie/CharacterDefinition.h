// player/movie/CharacterDefinition.h
//
// CharacterDefinition: the record of one character a movie's definition
// tags declare, in the movie's dictionary by its id. A definition handler
// reads the few fields the system needs at once (kind, bounds, frame count,
// flags) and records where the rest of the definition lies inside the
// movie's data; the code that parses each kind reads it from there later.
//
// Invariants:
//  1. data points into the movie's buffer (or is null) and length bytes
//     from it lie inside the tag that defined the record; the buffer is
//     never moved while the movie lives.
//  2. A record belongs to its movie and lives as long as the movie, also
//     after FreeCharacter has taken it out of the dictionary (its id then
//     reads kFreedId); a private copy (kPrivateCopy) belongs to the one
//     instance that made it.
//  3. An alias record (kAlias) stands for an imported character: its
//     aliasTarget names the real record.
#pragma once

#include "media/sound/SoundDefinition.h"
#include "player/display/DisplayGeometry.h"
#include "player/movie/CharacterMeshSlots.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ScriptPlayer;
struct FontCharacterData;

struct CharacterDefinition {
    // Kinds of character.
    enum Kind : int32_t {
        kShape = 0,
        kBitmap = 1,
        kButton = 2,
        kFont = 3,
        kStaticText = 4,
        kSound = 5,
        kSprite = 6,
        kMorphShape = 7,
        kEditText = 9,
        kVideo = 10,
        kBitmapShape = 12,
        kBinaryData = 13,
        kTextLine = 14,
        kAlias = 96,
        kLoadedMovieRoot = 97,
        kMovieRoot = 98,
    };
    // Flag bits.
    static constexpr uint8_t kPrivateCopy = 0x1;
    static constexpr uint8_t kHasClass = 0x2;
    // A video character shown through stage video: its nodes stay out of
    // newer content's child lists and out of hit tests.
    static constexpr uint8_t kStageVideo = 0x40;

    // Reserved ids.
    static constexpr uint16_t kMovieRootId = 0xFFFE;
    static constexpr uint16_t kLoadedMovieRootId = 0xFFFD;
    static constexpr uint16_t kReplacementSpriteId = 0xFFFC;
    static constexpr uint16_t kBitmapShapeId = 0xFFF4;
    static constexpr uint16_t kFreedId = 0xFFF3;
    // The placeholder every display object made by script without a symbol
    // shows: a one-frame sprite of the calling movie.
    static constexpr uint16_t kPlaceholderId = 65530;
    // The edit-text character every text field made by script shows: of
    // the calling movie, without definition data.
    static constexpr uint16_t kScriptTextFieldId = 65529;
    // The length of a record whose data is not set.
    static constexpr int32_t kLengthUnset = 2147483647;

    SRECT edgeBounds {};
    SRECT bounds {};
    // The DefineScalingGrid rectangle's bytes, null when none.
    const uint8_t* scalingGrid = nullptr;
    int32_t scalingGridLength = 0;
    ScriptPlayer* movie = nullptr;
    const uint8_t* data = nullptr;
    int32_t length = kLengthUnset;
    int32_t kind = kShape;
    uint16_t id = 0;
    uint16_t tagCode = 0;
    uint8_t flags = 0;
    int32_t fileOffset = 0;
    // Where the defining tag's body (from the character id) begins in the
    // movie's data; the body ends where data + length ends.
    int32_t bodyStart = 0;

    // --- Kind-specific fields --------------------------------------------------------
    // Shape (DefineShape4): the fill-rule and stroke-scaling flags byte.
    uint8_t shapeFlags = 0;
    // Morph shape: the end bounds and end edge bounds; DefineMorphShape2's
    // flags byte.
    SRECT endBounds {};
    SRECT endEdgeBounds {};
    uint8_t morphFlags = 0;
    // Button: the DefineButtonSound and DefineButtonCxform bytes (the first
    // tag of each kind wins) and DefineButton2's track-as-menu byte.
    const uint8_t* buttonSound = nullptr;
    int32_t buttonSoundLength = 0;
    const uint8_t* buttonCxform = nullptr;
    int32_t buttonCxformLength = 0;
    uint8_t trackAsMenu = 0;
    // Sprite: its frame count, its tag data's length and its flags (bit 0:
    // its DoInitAction has been queued; bits 1 to 4 ask for a cached
    // surface at placement; 0 from DefineSprite).
    int32_t frameCount = 1;
    int32_t tagDataLength = 0;
    uint32_t spriteFlags = 0;
    static constexpr uint32_t kInitActionQueued = 0x1;
    // Bitmap: the format code of a loaded image (how it was decoded; 0 for
    // characters that are no loaded image). A bitmap character's encoded
    // bytes are data and length.
    int32_t imageFormat = 0;
    // A movie bitmap's core over its definition tag (decoded on demand);
    // null for other characters, or while no codec is installed. A private
    // copy of the record shares it.
    std::shared_ptr<SBitmapCore> bitmapCore {};
    // Static and edit text: their cached layout words, zeroed.
    uint32_t textLayout[2] = { 0, 0 };
    // Font: what the font tags read and the font engine's part; made by
    // the font tags (FontCharacter.h), null for other kinds.
    std::shared_ptr<FontCharacterData> font {};
    // Sound: the format byte (compression in the high nibble, then rate,
    // size and type bits), the sample count, MP3's seek samples, and
    // whether the raw-audio tag defined it. The sound data is data and
    // length.
    uint8_t soundFormat = 0;
    uint32_t sampleCount = 0;
    uint16_t seekSamples = 0;
    bool rawAudio = false;
    // What the mixer reads of a sound: the same fields as the mixer's
    // format word and counts, and the data (set by the DefineSound tag).
    SoundDefinition soundDefinition {};
    // Video stream: the frame count, codec and flags (without smoothing),
    // and where each frame's data lies (null and 0 until its VideoFrame).
    uint16_t videoFrameCount = 0;
    uint8_t videoCodec = 0;
    uint8_t videoFlags = 0;
    std::vector<const uint8_t*> videoFrameData {};
    std::vector<int32_t> videoFrameLength {};
    // Static text (code 11) and fonts: whether the platform's device fonts
    // can draw them: 0 not yet tested, 1 yes, 2 no (for good).
    uint8_t deviceTextState = 0;
    // Static and edit text: the CSMTextSettings bytes, null when none.
    const uint8_t* textSettings = nullptr;
    int32_t textSettingsLength = 0;
    // Alias: the real record.
    CharacterDefinition* aliasTarget = nullptr;
    // A bitmap shape: the bitmap it shows.
    CharacterDefinition* bitmapFill = nullptr;

    // The name the movie exports the symbol under; empty when none.
    std::string exportName {};

    // Shapes and morph shapes: the GPU renderer's meshes (decoded render
    // groups) kept between frames; a draw may fill them through a const
    // character.
    mutable CharacterMeshSlots meshSlots {};

    // Follows alias records to the real one (null stays null).
    CharacterDefinition* resolved()
    {
        CharacterDefinition* at = this;
        // An alias chain of imports is short; a cycle is cut after a bound.
        for (int hops = 0; at && at->kind == kAlias && hops < 16; ++hops)
            at = at->aliasTarget;
        return at && at->kind == kAlias ? nullptr : at;
    }
};
