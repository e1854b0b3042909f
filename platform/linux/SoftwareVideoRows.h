// platform/linux/SoftwareVideoRows.h
//
// The row converter of software video planes, over the video codecs'
// colour conversion: the plane hands whole-frame planes and a band of rows.
#pragma once

#include "render/gpu/device/display/SoftwareVideoPlane.h"

#include <cstdint>

// Rows [firstRow, endRow) of the frame into dest (row firstRow at dest,
// rowBytes apart), with the frame's matrix and range.
void convertSoftwareVideoRows(const SoftwareVideoConversion& conversion, uint8_t* dest, int32_t rowBytes,
    int32_t evenWidth, int32_t firstRow, int32_t endRow);
