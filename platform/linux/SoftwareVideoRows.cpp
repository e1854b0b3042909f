// platform/linux/SoftwareVideoRows.cpp: software video planes' rows.
#include "platform/linux/SoftwareVideoRows.h"

#include "media/video/PictureRows.h"

void convertSoftwareVideoRows(const SoftwareVideoConversion& conversion, uint8_t* dest, int32_t rowBytes,
    int32_t evenWidth, int32_t firstRow, int32_t endRow)
{
    // The frame's chroma planes come in the decoders' order, Cb then Cr.
    PicturePlanes planes;
    planes.y = const_cast<uint8_t*>(conversion.planes.luma);
    planes.u = const_cast<uint8_t*>(conversion.planes.chroma1);
    planes.v = const_cast<uint8_t*>(conversion.planes.chroma2);
    planes.alpha = const_cast<uint8_t*>(conversion.planes.alpha);
    convertPictureRows(sharedYuvToRgbConverter(int32_t(conversion.matrix), conversion.fullRange), planes,
        conversion.lumaStride, conversion.chromaStride, conversion.alphaStride, evenWidth, firstRow, endRow,
        dest, rowBytes);
}
