// render/3d/core/IndexBuffer3DResource.h
//
// IndexBuffer3DResource: the index count, the smallest and largest index
// value uploaded (the draw checks streams against the largest) and the
// ranges never uploaded.
#pragma once

#include "render/3d/core/Context3DResource.h"
#include "render/3d/core/UploadRangeTracker.h"

class IndexBuffer3DResource : public Context3DResource {
public:
    IndexBuffer3DResource(Context3DCore* context, int32_t numIndices)
        : Context3DResource(context)
        , numIndices(numIndices)
    {
        uploads.reset(numIndices);
    }

    uint32_t kind() const override { return kResourceIndexBuffer; }

    // False when count exceeds the buffer; a whole-buffer copy starts the
    // minimum and maximum afresh. Each index widens them and, with a
    // destination, is stored there (the 32-bit source's low 16 bits).
    bool copyIndices(const uint16_t* source, uint16_t* destination, int32_t count);
    bool copyIndicesFrom32(const uint32_t* source, uint16_t* destination, int32_t count);
    // The back end's uploads of count indices at startIndex; by default only
    // the smallest and largest index are kept.
    virtual bool uploadBytes(const uint16_t* source, int32_t startIndex, int32_t count)
    {
        return startIndex >= 0 && copyIndices(source, nullptr, count);
    }
    virtual bool uploadNumbers(const uint32_t* values, int32_t startIndex, int32_t count)
    {
        return startIndex >= 0 && copyIndicesFrom32(values, nullptr, count);
    }

    int32_t numIndices;
    uint16_t minIndex = 0;
    uint16_t maxIndex = 0;
    UploadRangeTracker uploads;

private:
    template <typename Index> bool copyFrom(const Index* source, uint16_t* destination, int32_t count);
};
