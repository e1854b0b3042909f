// render/gpu/device/display/GLOffscreenPool.cpp: the pool of offscreen
// framebuffer chains that render-target surfaces take and hand back, and
// the read-back of the root surface.
#include "render/gpu/device/display/GLDisplayContext.h"

#include "media/video/gl/GLFramebufferChain.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/device/display/RootSurfaceReadback.h"
#include "render/gpu/renderer/GLScreenTargetResources.h"

#include <algorithm>

namespace {

// No GL target is larger, and the score stays exact in 64 bits.
constexpr int64_t kLargestSide = int64_t(1) << 24;

int64_t side(int32_t value)
{
    // Negative sizes count as 0. With sides up to 2^24 the largest term of the score is 3 * 2^48,
    // well inside int64_t.
    return std::clamp<int64_t>(value, 0, kLargestSide);
}

// Growing the target and wasting area both cost.
int64_t reuseScore(const GLFramebufferChain& target, int32_t width, int32_t height)
{
    const int64_t tw = side(target.width());
    const int64_t th = side(target.height());
    const int64_t w = side(width);
    const int64_t h = side(height);
    // With U the area covering both sizes, this is (U - wanted) + 2 * (U - target), so growth
    // costs twice as much as waste. An exact fit scores 0; a 100x100 target for 50x50 scores 7500,
    // the reverse 15000.
    return 3 * std::max(tw, w) * std::max(th, h) - w * h - 2 * tw * th;
}

} // namespace

// The chain leaves the pool while in use and comes back through returnOffscreenTarget. Null means
// nothing fitted and there is no device to build on.
GLFramebufferChain* GLDisplayContext::takeOffscreenTarget(bool singleSample, int32_t width, int32_t height)
{
    size_t found = m_pool.size();
    int64_t best = kPoolNoScore;
    for (size_t i = 0; i < m_pool.size(); ++i) {
        GLFramebufferChain* target = m_pool[i];
        if (m_singleSample[target] != singleSample)
            continue;
        // Single-sample chains all score 0, and the comparison below is strict, so a later one
        // never replaces the first one found.
        const int64_t score = singleSample ? 0 : reuseScore(*target, width, height);
        if (score < best) {
            best = score;
            found = i;
        }
    }
    GLFramebufferChain* target = nullptr;
    if (found < m_pool.size()) {
        target = m_pool[found];
        // The last entry fills the gap, so removal shifts nothing; the pool's order carries no
        // meaning.
        m_pool[found] = m_pool.back();
        m_pool.pop_back();
    } else {
        if (!device())
            return nullptr;
        target = new GLFramebufferChain(this);
    }
    // Everything is set again on each take, because a reused chain still carries its previous
    // user's settings.
    m_singleSample[target] = singleSample;
    target->setOffscreenSize(width, height);
    target->setPlain(singleSample);
    target->setQuality(m_antiAliasLevel);
    target->setDepthStencil(depthAndStencil());
    return target;
}

void GLDisplayContext::returnOffscreenTarget(GLFramebufferChain* target)
{
    // The display's own chain must not be lent out, and a chain pooled twice could be given to two
    // surfaces at once.
    if (!target || target == m_offscreenTarget
        || std::find(m_pool.begin(), m_pool.end(), target) != m_pool.end())
        return;
    if (m_pool.size() >= m_poolCapacity) {
        // Capacity at least doubles, so returns seldom reallocate.
        m_poolCapacity = std::max({ kPoolMinimumCapacity, m_pool.size() + 1, 2 * m_poolCapacity });
        m_pool.reserve(m_poolCapacity);
    }
    m_pool.push_back(target);
}

// The caller owns the result. rect shapes only the fallback view; a copy covers the whole root.
PixelSurface* GLDisplayContext::snapshotRootSurface(const SRECT* rect)
{
    PixelSurface* root = getRootSurface();
    if (!root)
        return nullptr;
    if (root->lock(nullptr)) {
        bool read = false;
        std::unique_ptr<PixelSurface> copy;
        // Only a root that offers read-back can be copied; otherwise read stays false and the view
        // is returned.
        if (auto* readback = dynamic_cast<RootSurfaceReadback*>(root)) {
            copy.reset(createPixelSurface(
                root->width(), root->height(), kSurface32Premultiplied, PixelSurface::kCpuAccessible));
            if (copy && copy->lock(nullptr)) {
                read = readback->readPixelsInto(*copy);
                copy->unlock();
            }
        }
        root->unlock();
        // A copy that holds nothing read is not the root's picture: the
        // view onto the root stands in for it.
        if (read)
            return copy.release();
    }
    if (!rect)
        return new SubPixelSurface(root, nullptr);
    const SurfaceRect area { rect->xmin, rect->xmax, rect->ymin, rect->ymax };
    return new SubPixelSurface(root, &area);
}
