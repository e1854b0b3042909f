// render/bitmap/codecs/BitmapDecode.h
//
// Building a movie bitmap's bits from its definition tag, kept in the
// movie's shared data buffer: the six bitmap records (6 JPEG on the
// movie's shared tables; 20 and 36 lossless; 21, 35 and 90 image data
// recognised by its signature, with a separate zlib alpha stream for 35
// and 90), a header-only pass that sizes the core without pixels, and the
// finishing step that hands the built bits to the player's cache.
//
// A build never throws: a truncated record reads its missing fields as
// zeros, a decoder failure sets failed (the bits stay out of the cache, and
// a core left without bits decodes again on its next use), and a negative
// tag or image length also asks the player to abort script execution once
// the build is over.
#pragma once

#include "player/movie/StreamReader.h"

#include <cstdint>

class CorePlayer;
class SBitmapCore;
class ScriptPlayer;
class SharedDataBuffer;

enum class BitmapDecoderKind : uint32_t {
    None = 0,
    Gif = 1,
    Png = 2,
    Jpeg = 3,
    JpegXr = 4,
    TextureContainer = 5,
    Lossless = 6,
};

struct BitmapDecodeContext {
    SBitmapCore* core = nullptr;
    CorePlayer* player = nullptr;
    // The movie whose shared JPEG tables a code-6 record needs; may be null.
    ScriptPlayer* movie = nullptr;
    // Over the core's definition: the tag, then the image data.
    StreamReader reader;
    uint32_t imageLength = 0;
    int32_t tagEnd = 0;
    int32_t tagCode = 0;
    bool headerOnly = false;
    uint16_t deblocking = 0;
    bool abortScripts = false;
    bool failed = false;
    BitmapDecoderKind decoderKind = BitmapDecoderKind::None;
};

// The image data's kind from its first bytes: PNG, GIF, JPEG XR, the
// texture container, or else JPEG.
BitmapDecoderKind imageKindOf(const uint8_t* data, uint32_t length);

// Builds core's bits (or with headerOnly only its format, size and
// transparency) for player. While a background decode of the core is
// queued it waits for that one instead. The lock and use counts survive.
void buildBits(SBitmapCore* core, CorePlayer* player, bool headerOnly);
void runBuild(SBitmapCore* core, CorePlayer* player, ScriptPlayer* movie, bool headerOnly);

// The three steps of a build: open the record and choose the decoder;
// decode; perform releases deferred meanwhile, abort scripts when asked
// and put the bits into the cache.
void beginDecode(BitmapDecodeContext& context, bool headerOnly);
void decodeBitmap(BitmapDecodeContext& context);
void finishDecode(BitmapDecodeContext& context);

// A new movie bitmap core over the definition tag at tagStart (its header
// included) of tagLength bytes in buffer: nothing decoded; its item is for
// player's cache. movie (may be null) serves a code-6 record's tables.
SBitmapCore* newDefinitionCore(
    CorePlayer* player, SharedDataBuffer* buffer, int32_t tagStart, int32_t tagLength, ScriptPlayer* movie);

// Applies the zlib alpha stream from reader's position to end: each
// pixel's alpha becomes the truncated mean of its scale x scale block of
// alpha bytes (rows of width x scale bytes), and each colour byte is
// lowered to it. A stream ending early gives alpha 0; false for a damaged
// stream, after which the pixels stay as far as they got.
bool applyAlphaStream(SBitmapCore* core, const StreamReader& reader, int32_t end, uint32_t scale);

// Makes movies' bitmap definitions get their cores from newDefinitionCore.
void installBitmapDefinitions();

// JPEG XR (kind 4) and the texture container (kind 5) belong to other
// subsystems, which register their decoder here; without one their header
// read fails and nothing is decoded.
struct ExternalImageDecoder {
    // Sizes core (format 5) from the header; sets its transparency and
    // whether that is known only after the decode.
    bool (*readHeader)(const uint8_t* data, uint32_t length, SBitmapCore* core) = nullptr;
    bool (*decode)(const uint8_t* data, uint32_t length, SBitmapCore* core, CorePlayer* player) = nullptr;
};
void registerExternalImageDecoder(BitmapDecoderKind kind, const ExternalImageDecoder* decoder);
// The decoder registered for kind, or null.
const ExternalImageDecoder* registeredExternalImageDecoder(BitmapDecoderKind kind);
// Sizes core from the header through the decoder registered for kind;
// false without one.
bool externalImageHeaderSize(BitmapDecoderKind kind, const uint8_t* data, uint32_t length, SBitmapCore* core);
