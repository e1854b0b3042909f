// tools/movie/MediaTags.h
//
// The font-information, alignment-zone, text-settings, sound and video
// tags of the writer, and DefineFont (the first font tag, whose names and
// codes come in a font-information tag). Like Tags.h, every function checks
// what the format cannot hold and throws EncodeError.
#pragma once

#include "tools/movie/Tags.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qmvwriter {

// DefineFont: the glyph outlines of def (1024-unit em) with their offset
// table; names, codes and style go in appendDefineFontInfo.
void appendDefineFont(TagStream& out, uint16_t id, const std::vector<Glyph>& glyphs);

// DefineFontInfo (version 1) and DefineFontInfo2 (version 2, with its
// language byte). flags is the information flags byte as stored: 0x20
// small text, 0x10 ShiftJIS, 0x08 ANSI, 0x04 italic, 0x02 bold, 0x01 wide
// codes (the codes are written 16 bits wide with it, else 8).
struct FontInfo {
    uint16_t fontId = 0;
    int version = 1;
    std::string name {};
    uint8_t flags = 0x01;
    uint8_t language = 1;
    std::vector<uint16_t> codes {};
};
void appendDefineFontInfo(TagStream& out, const FontInfo& info);

// DefineFontAlignZones: per glyph its zone values (each two 16-bit floats
// as one 32-bit word) and the mask byte (bit 0 X, bit 1 Y).
struct GlyphZones {
    std::vector<uint32_t> zones {};
    uint8_t mask = 0;
};
void appendDefineFontAlignZones(
    TagStream& out, uint16_t fontId, uint8_t csmHint, const std::vector<GlyphZones>& glyphs);

// CSMTextSettings: the settings bytes of a text character as given.
void appendCSMTextSettings(TagStream& out, uint16_t textId, std::span<const uint8_t> settings);

// StartSound and StartSound2 with their sound-info records.
void appendStartSound(TagStream& out, uint16_t soundId, const SoundInfo& info);
void appendStartSound2(TagStream& out, const std::string& className, const SoundInfo& info);

// SoundStreamHead (version 1) and SoundStreamHead2: the playback and
// stream format bytes (compression << 4 | rate << 2 | size << 1 | stereo)
// and the samples per frame; MP3 streams carry the latency seek.
struct StreamHead {
    int version = 1;
    uint8_t playbackFormat = 0;
    uint8_t streamFormat = 0;
    uint16_t samplesPerFrame = 0;
    std::optional<int16_t> latencySeek {};
};
void appendSoundStreamHead(TagStream& out, const StreamHead& head);
// SoundStreamBlock: the block's bytes as given, with the header form of
// rule (the player reads a block from its own header in either form).
void appendSoundStreamBlock(
    TagStream& out, std::span<const uint8_t> data, HeaderRule rule = HeaderRule::Long);

// DefineVideoStream and VideoFrame.
struct VideoStream {
    uint16_t id = 0;
    uint16_t frameCount = 0;
    uint16_t width = 0, height = 0;
    uint8_t flags = 0;
    uint8_t codec = 2;
};
void appendDefineVideoStream(TagStream& out, const VideoStream& stream);
void appendVideoFrame(TagStream& out, uint16_t streamId, uint16_t frame, std::span<const uint8_t> data);

} // namespace qmvwriter
