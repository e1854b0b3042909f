// render/3d/core/RectangleTextureResource.h
//
// RectangleTextureResource: one level, no mipmaps and no compression; it
// is complete once anything was uploaded or rendered into it.
#pragma once

#include "render/3d/core/TextureResource.h"

class RectangleTextureResource : public TextureResource {
public:
    using TextureResource::TextureResource;

    uint32_t kind() const override { return kResourceRectangleTexture; }
    bool isValid() const override { return width != 0 && height != 0 && formatInRange(); }
    bool isValidSize() const override;
    bool isComplete(bool /*levelZeroOnly*/) const override { return !notUploaded; }
    void markRendered(int32_t /*surface*/) override { notUploaded = false; }
    bool hasBaseLevel() const override { return !notUploaded; }
    void setCompressionMode(uint32_t /*mode*/) override { }
    uint32_t compressionMode() const override { return 0; }
    bool upload(const uint8_t* pixels, int32_t, uint32_t, int32_t, int32_t, bool, bool) override
    {
        if (pixels)
            notUploaded = false;
        return pixels != nullptr;
    }

    bool notUploaded = true;
};
