// media/video/vp6/Vp6Header.cpp: the frame header and the vector limits it
// sets.
#include "media/video/vp6/Vp6State.h"

namespace vp6 {

namespace {

// The filter choice shared by key frames and inter frames that carry it.
void readFilterInfo(VP6DecoderState* s, VP6BoolDecoder* d, bool scaleThreshold)
{
    if (vp6ReadBool(d, 128)) {
        s->filterMode = 2;
        s->varianceThreshold = vp6ReadBoolBits(d, 5);
        if (scaleThreshold && s->version < 8)
            s->varianceThreshold *= 32;
        s->maxVectorLength = uint8_t(vp6ReadBoolBits(d, 4));
    } else {
        s->filterMode = vp6ReadBool(d, 128) ? 1 : 0;
    }
}

} // namespace

// Returns 0 when the header is refused and 1 once the state is ready for the models. Fields are
// read in stream order, so a read must stay even where its value goes unused. Version, profile and
// size come from key frames only; inter frames work from the stored ones.
int32_t vp6ParseFrameHeader(VP6DecoderState* s)
{
    VP6BitReader* raw = &s->raw;
    s->frameType = uint8_t(vp6ReadBits(raw, 1));
    s->quantizer = int32_t(vp6ReadBits(raw, 6));
    s->separated = uint8_t(vp6ReadBits(raw, 1));
    const bool key = s->frameType == 0;
    // Counts the bytes the raw reader has used, because the boolean decoder starts right after
    // them: 1 + 6 + 1 bits make one byte, a key frame's 5 + 2 + 1 a second, and an offset adds
    // two. A key frame with an offset therefore starts its boolean data at byte 4.
    size_t rawBytes = 1;
    if (key) {
        const uint32_t version = vp6ReadBits(raw, 5);
        if (version > 8)
            return 0;
        s->version = uint8_t(version);
        s->profile = uint8_t(vp6ReadBits(raw, 2));
        if (vp6ReadBits(raw, 1))
            return 0;
        rawBytes = 2;
    } else if (s->blockColumns == 0 || s->blockRows == 0) {
        return 0;
    }
    if (s->separated || s->profile == 0) {
        s->secondOffset = vp6ReadBits(raw, 16);
        rawBytes += 2;
    }
    const uint8_t* end = s->frame + s->frameLength;
    // A frame no longer than its raw header gives an empty range, from which the boolean decoder
    // reads zeros.
    const uint8_t* begin = rawBytes < s->frameLength ? s->frame + rawBytes : end;
    VP6BoolDecoder* d = &s->boolDecoders[0];
    vp6BoolInit(d, begin, end);
    const bool advanced = s->profile != 0;
    if (key) {
        const int32_t rows = int32_t(vp6ReadBoolBits(d, 8));
        const int32_t columns = int32_t(vp6ReadBoolBits(d, 8));
        vp6ReadBoolBits(d, 8);
        vp6ReadBoolBits(d, 8);
        vp6ReadBoolBits(d, 2);
        // A zero size is refused even when it equals the current one: a
        // decoder never created its buffers for it.
        if (rows == 0 || columns == 0)
            return 0;
        // The size is coded in macroblocks of 16 pixels but kept in blocks of 8: 45 columns become
        // 90 block columns and a width of 720.
        if (2 * rows != s->blockRows || 2 * columns != s->blockColumns) {
            if (!vp6Resize(s, 16 * columns, 16 * rows))
                return 0;
        }
        if (advanced) {
            readFilterInfo(s, d, true);
            s->filterSet = s->version >= 8 ? uint8_t(vp6ReadBoolBits(d, 5)) : 16;
        }
        s->edgeFilter = 0;
        s->huffman = uint8_t(vp6ReadBool(d, 128));
    } else {
        s->goldenRefresh = uint8_t(vp6ReadBool(d, 128));
        s->edgeFilter = 0;
        if (advanced) {
            if (vp6ReadBool(d, 128))
                s->edgeFilter = uint8_t(2 + vp6ReadBool(d, 128));
            if (s->version < 8) {
                // Set 16 is the fixed choice below version 8. From version 8 on, a frame without
                // the flag below keeps the filter choice already in the state.
                s->filterSet = 16;
            } else if (vp6ReadBool(d, 128)) {
                readFilterInfo(s, d, false);
                s->filterSet = uint8_t(vp6ReadBoolBits(d, 5));
            }
        }
        s->huffman = uint8_t(vp6ReadBool(d, 128));
    }
    vp6SetQuantizer(&s->dequantizer, s->quantizer);
    vp6SetVectorLimits(s);
    return 1;
}

// The limits are in quarter samples, 64 to a macroblock, in the coordinates withinLimits builds. A
// macroblock in row 0 sits at y = 192, so a top of 8 admits v.y down to -184; the bottom admits up
// to 183 in the last row.
void vp6SetVectorLimits(VP6DecoderState* s)
{
    const int32_t columns = s->blockColumns / 2;
    const int32_t rows = s->blockRows / 2;
    s->vectorLeft = 8;
    s->vectorRight = (columns + 6) * 64 + 376;
    s->vectorTop = 8;
    s->vectorBottom = (rows + 6) * 64 - 8;
}

} // namespace vp6
