// render/software/surfaces/cached/tests/CachedFixture.h: the frame fixture's
// display list (96 x 64 pixels, 32-bit, the real raster) with the cached
// surfaces installed, sprites that ask for surfaces, and the state of a
// node's surface.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "player/display/CachedSurfaceHooks.h"
#include "player/display/tests/records/FrameFixture.h"
#include "render/software/surfaces/cached/CacheState.h"
#include "render/software/surfaces/cached/CachedSurfaceEntry.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"

class CachedFixture : public FrameFixture {
protected:
    static constexpr uint32_t kRed = 0xFFFF0000;
    static constexpr uint32_t kBlue = 0xFF0000FF;
    static constexpr uint32_t kGreen = 0xFF00FF00;

    void SetUp() override
    {
        FrameFixture::SetUp();
        installCachedSurfaces();
    }
    void TearDown() override
    {
        // The surfaces leave the player's bitmap cache before it goes.
        for (SObject* node : m_sprites)
            if (RenderTarget* own = node->ownTarget(); own && findCachedState(own))
                releaseSurfaces(own, true);
        CachedSurfaceHooks::install(nullptr);
        FrameFixture::TearDown();
    }

    // A visible sprite under parent (the top by default) whose own target
    // asks for reasons.
    SObject* sprite(uint32_t reasons, SObject* parent = nullptr)
    {
        SObject* node = shapeNode(CharacterDefinition::kSprite);
        level0()->removeChild(node);
        node->setFlag(SObject::kVisible, true);
        (parent ? parent : top)->appendChild(node);
        node->ensureOwnTarget(player())->requestedReasons = reasons;
        node->invalidate();
        m_sprites.push_back(node);
        return node;
    }
    // A solid rectangle child of parent, in pixels.
    SObject* box(
        SObject* parent, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t argb, int32_t depth = 1)
    {
        return place(rectangle(x0 * 20, x1 * 20, y0 * 20, y1 * 20, argb), depth,
            SRECT { x0 * 20, x1 * 20, y0 * 20, y1 * 20 }, parent);
    }
    // A matrix of the linear part (a, b, c, d) and a translation in pixels.
    static MATRIX matrixOf(double a, double b, double c, double d, double txPixels = 0, double tyPixels = 0)
    {
        MATRIX m;
        m.set(int32_t(txPixels * 20), int32_t(tyPixels * 20), a, b, c, d);
        return m;
    }
    static CachedSurfaceState& stateOf(SObject* node) { return cachedState(node->ownTarget()); }
    // The largest difference of two frames' bytes.
    static int32_t largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int32_t most = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            most = std::max(most, std::abs(int32_t(a[i]) - int32_t(b[i])));
        return most;
    }
    // Moves node by whole pixels (twips 20 a pixel) and renders.
    void moveBy(SObject* node, int32_t dxPixels, int32_t dyPixels)
    {
        node->matrix.tx += dxPixels * 20;
        node->matrix.ty += dyPixels * 20;
        node->invalidate(SObject::kPositionChanged);
        list->render();
    }

private:
    std::vector<SObject*> m_sprites;
};
