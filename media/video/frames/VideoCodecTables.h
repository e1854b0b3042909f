// media/video/frames/VideoCodecTables.h
//
// The references every Sorenson decoder and camera encoder holds on the
// codec's process-wide tables, taken and given back under one lock so that
// players on several threads build and free them once.
#pragma once

#include <cstdint>

// The dequantisation table; false when it could not be built.
bool acquireH263DecoderTables();
void releaseH263DecoderTables();
// The dequantisation and quantisation tables, both or neither.
bool acquireH263EncoderTables();
void releaseH263EncoderTables();

struct VideoCodecContext;

// A Sorenson decoder handle of width x height with its table reference,
// made and destroyed under the same lock (the code trees are shared).
VideoCodecContext* createSorensonDecoderHandle(int32_t width, int32_t height);
void destroySorensonDecoderHandle(VideoCodecContext* handle);
// Frees the shared code trees while no picture needs them (the heap is
// aborting); later pictures fail until a handle is made again.
void freeSorensonDecodingTables();
