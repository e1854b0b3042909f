// render/3d/core/Texture2DResource.h
//
// Texture2DResource: a 2D texture with one bit per missing mip level.
#pragma once

#include "render/3d/core/TextureResource.h"

class Texture2DResource : public TextureResource {
public:
    using TextureResource::TextureResource;

    uint32_t kind() const override { return kResourceTexture; }
    bool isValid() const override { return width != 0 && height != 0 && formatInRange(); }
    bool isValidSize() const override;
    bool isComplete(bool levelZeroOnly) const override;
    void markRendered(int32_t surface) override;
    bool hasBaseLevel() const override { return (missingLevels & 1) == 0; }
    void noteDetached(int32_t /*surface*/) override { rendered = 1; }
    bool upload(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width, int32_t height,
        bool inverted, bool fromWorker) override;

    // Once the size is known: every level missing.
    void initLevels();
    // Level uploadLevel now holds data.
    void markLevelUploaded();

    int32_t uploadLevel = 0;
    uint32_t missingLevels = 0;
    uint32_t rendered = 0;
};
