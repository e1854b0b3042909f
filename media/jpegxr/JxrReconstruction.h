// media/jpegxr/JxrReconstruction.h
//
// The reconstruction pipeline: per component a ring of four macroblock
// rows (R0 oldest .. R3 newest). Each step, made before a row is loaded
// into R3, dequantises and inverts the first transform stage two rows
// behind, filters the lowpass level and inverts the second stage three
// rows behind, filters the samples and delivers four rows behind, and
// rotates the ring. Four steps after the last row flush the pipeline.
#pragma once

#include <cstdint>

namespace jpegxr {

class JxrCodecContext;

// The slots of a component's row buffers: the delivery row, then the ring
// from oldest to newest.
enum JxrRingRow { kJxrDeliveryRow = 0, kJxrR0 = 1, kJxrR1 = 2, kJxrR2 = 3, kJxrR3 = 4 };

// The step for absolute macroblock row r (image context: alpha first).
void jxrReconstructRow(JxrCodecContext* context, int32_t row);
// Dequantises store row `row` into R3 (image and alpha).
void jxrLoadRow(JxrCodecContext* context, uint32_t row);
// The rows reconstruction runs over: [first, end).
void jxrDecodedRows(const JxrCodecContext* context, uint32_t* first, uint32_t* end);

} // namespace jpegxr
