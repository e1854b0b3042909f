// render/3d/core/CubeTextureResource.h
//
// CubeTextureResource: six faces, one missing-level mask each; the size is
// kept in width.
#pragma once

#include "render/3d/core/TextureResource.h"

#include <array>

// Answers completeness queries from bit masks in which a set bit n means level n lacks data. After
// initLevels marks the levels missing, each upload clears the bit named by uploadFace and
// uploadLevel, so both must be set beforehand.
class CubeTextureResource : public TextureResource {
public:
    using TextureResource::TextureResource;

    uint32_t kind() const override { return kResourceCubeTexture; }
    bool isValid() const override { return width != 0 && formatInRange(); }
    bool isValidSize() const override { return width >= 1 && width <= 1024 && formatInRange(); }
    bool isComplete(bool levelZeroOnly) const override;
    void markRendered(int32_t surface) override;
    bool hasBaseLevel() const override { return (missingAny & 1) == 0; }
    void noteDetached(int32_t surface) override;
    bool upload(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width, int32_t height,
        bool inverted, bool fromWorker) override;
    uint32_t size() const { return width; }

    void initLevels();
    // Level uploadLevel of face uploadFace now holds data.
    void markLevelUploaded();

    int32_t uploadLevel = 0;
    int32_t uploadFace = 0;
    std::array<uint32_t, 6> missingLevels {};
    // The OR of the six masks, refreshed by recompute; stale if missingLevels is changed without
    // it.
    uint32_t missingAny = 0;
    // Bit n is set once surface n has been detached as a render target.
    uint32_t renderedFaces = 0;

private:
    void recompute();
};
