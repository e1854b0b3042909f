// media/video/frames/VideoCodecTables.h
//
// The references every Sorenson decoder and camera encoder holds on the
// codec's process-wide tables, taken and given back under one lock so that
// players on several threads build and free them once.
#pragma once

// The dequantisation table; false when it could not be built.
bool acquireH263DecoderTables();
void releaseH263DecoderTables();
// The dequantisation and quantisation tables, both or neither.
bool acquireH263EncoderTables();
void releaseH263EncoderTables();
