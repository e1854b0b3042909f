// player/movie/ContentSniffing.h
//
// What a load delivers when it is not known to be a movie: the signature
// tests of the content kinds, the MP3 frame search of sound loads, and the
// response-header refusals (an attachment; "nosniff" without the movie
// content type). Pure functions over bytes and header values: the movie
// object (ScriptPlayer) keeps the buffer and the kind.
#pragma once

#include <cstdint>

namespace content {

// Content kinds of a movie object; 0 while nothing is recognised.
enum Kind : int32_t {
    kNone = 0,
    kMovie = 1,
    kJpeg = 2,
    kEventMp3 = 4,
    kStreamedMp3 = 8,
    kPng = 16,
    kGif = 32,
    kJpegXr = 64,
    kTexture = 256,
};

bool isImageKind(int32_t kind);
// The buildContentMovie type of a kind: 0 event sound, 1 JPEG, 2 PNG,
// 3 GIF, 4 JPEG XR, 5 texture; -1 for the others.
int32_t contentMovieType(int32_t kind);

bool isQMVSignature(const uint8_t* bytes, int64_t length);
bool isJpegSignature(const uint8_t* bytes, int64_t length);
bool isPngSignature(const uint8_t* bytes, int64_t length);
bool isGifSignature(const uint8_t* bytes, int64_t length);
bool isJpegXrSignature(const uint8_t* bytes, int64_t length);
bool isTextureSignature(const uint8_t* bytes, int64_t length);

// The kind of buffered data that is not a movie, tested in this order:
// JPEG, then (for loading content of version 8 or more) PNG, GIF, JPEG XR
// and the texture container, then MP3 for sound loads (streamed with the
// streaming bit). kNone while nothing matches (yet).
int32_t classifyBuffer(
    const uint8_t* bytes, int64_t length, int loaderVersion, bool soundLoad, bool streaming);

// The offset of the first MP3 frame: more than 3 bytes, not "RIFF"; from
// each offset while 5 bytes remain, a valid header whose frame ends at the
// end of the data or is followed by another valid header. -1 when none.
int64_t findMp3Start(const uint8_t* bytes, int64_t length);

// Header values as the response gives them (null: no such header).
bool isAttachment(const char* contentDisposition);
bool isNoSniffRefusal(const char* contentTypeOptions, const char* contentType);

} // namespace content
