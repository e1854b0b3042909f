// The GPU-mode context's renderer on the system's driver, headless: it is
// made current whatever GL context was current before, draws its frame
// into its own surface, and GL out-of-memory it drains reaches the player.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/gpu/EAGLDisplayPlatform.h"
#include "render/gpu/device/display/GPUDisplayContext.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/software/surfaces/DisplayGPULock.h"

#include <deque>

namespace gpuactivation {

// Checks which GL context is current around a renderer's frame, and how GL errors travel from the
// renderer to the player. The fixture builds a display context on a layer, and the first test
// keeps putting a second GL context in its way before activation, the frame and the present. The
// second test swaps the GL entry table for one whose error query is scripted, then drains it
// through the renderer.
constexpr int32_t kSide = 32;

// glGetError answers the injected errors first, then the driver's.
class InjectedErrors {
public:
    // Copies the current table and replaces one entry. The inner table is noted before the new one
    // is installed; taken afterwards, the fallback would call itself without end. The replacement
    // captures nothing, so what it needs is kept in static members, and two instances alive at
    // once would share one queue.
    InjectedErrors()
        : m_table(gl())
    {
        s_inner = &gl();
        m_table.glGetError = [] {
            if (!s_errors.empty()) {
                const GLenum error = s_errors.front();
                s_errors.pop_front();
                return error;
            }
            return s_inner->glGetError();
        };
        m_replaced = setGLEntryPoints(&m_table);
    }
    // The earlier table goes back before m_table is destroyed, and errors nobody read are dropped
    // so that they cannot turn up in a later instance.
    ~InjectedErrors()
    {
        setGLEntryPoints(m_replaced);
        s_errors.clear();
    }
    void add(GLenum error) { s_errors.push_back(error); }

private:
    static inline std::deque<GLenum> s_errors;
    static inline const GLEntryPoints* s_inner = nullptr;
    GLEntryPoints m_table;
    const GLEntryPoints* m_replaced = nullptr;
};

class GPURendererActivationTest : public LegacyPlayerFixture {
protected:
    // Without a GL context the skip leaves context and renderer null. TearDown still runs then,
    // and resetting an empty pointer does nothing.
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        eagl = EAGLContext::create(EAGLContext::kAPI2);
        if (!eagl)
            GTEST_SKIP() << "no headless GL ES 2 context on this host";
        context = std::make_unique<GPUDisplayContext>(&player()->mainDisplayList()->view(), kSide, kSide,
            std::make_unique<EAGLDisplayPlatform>(player(), eagl, &layer));
        ASSERT_TRUE(context->initialize());
        renderer = context->getGPURenderer();
        ASSERT_NE(renderer, nullptr);
    }
    // The display context was built on the player's view and on a platform that was given the
    // player, so it has to go before the base fixture tears down.
    void TearDown() override
    {
        context.reset();
        LegacyPlayerFixture::TearDown();
    }

    std::shared_ptr<EAGLContext> eagl;
    // The platform is given this layer's address, so the layer must outlive the context. Being
    // declared before it, the layer is destroyed after it.
    EAGLLayer layer { kSide, kSide };
    std::unique_ptr<GPUDisplayContext> context;
    // Borrowed from the context, and gone once the context is reset.
    GPURenderer2D* renderer = nullptr;
};

TEST_F(GPURendererActivationTest, AFrameAfterAnotherContextWasMadeCurrentDrawsIntoItsOwnSurface)
{
    std::unique_ptr<EAGLContext> other = EAGLContext::create(EAGLContext::kAPI2);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(EAGLContext::setCurrentContext(other.get()));
    context->makeRendererCurrent();
    EXPECT_EQ(EAGLContext::currentContext(), eagl.get()) << "the view's redraw check";

    // This time nothing activates the renderer by hand: beginFrame has to bring its own GL context
    // back.
    ASSERT_TRUE(EAGLContext::setCurrentContext(other.get()));
    PixelSurface* root = context->getRootSurface();
    const SRECT all { 0, kSide, 0, kSide };
    ASSERT_TRUE(renderer->beginFrame(root, &all, 1, 0xFF000000u));
    EXPECT_EQ(EAGLContext::currentContext(), eagl.get());
    // Inside a frame activation leaves the GL context alone.
    ASSERT_TRUE(EAGLContext::setCurrentContext(other.get()));
    context->makeRendererCurrent();
    EXPECT_EQ(EAGLContext::currentContext(), other.get());
    // Since activation does nothing inside a frame, the test restores the renderer's context
    // itself before it draws.
    ASSERT_TRUE(EAGLContext::setCurrentContext(eagl.get()));
    GPUSolidFill solid;
    solid.setColour(0xFF30C050u);
    const TransformState state;
    ASSERT_TRUE(renderer->setupFill(state, nullptr, nullptr, 0, &solid, nullptr, kBlendNormal, nullptr));
    renderer->fillRect(8, 8, 24, 24);
    renderer->endFrame(root);
    // The present too starts with the wrong context current, and must still show this renderer's
    // surface.
    ASSERT_TRUE(EAGLContext::setCurrentContext(other.get()));
    {
        DisplayGPULock::Holder held(context->gpuLock(), DisplayGPULock::kPresent, nullptr);
        context->present(0);
    }
    const std::vector<uint32_t>& shown = layer.presentedImage();
    ASSERT_EQ(shown.size(), size_t(kSide * kSide));
    // Pixel (16, 16) lies inside the rectangle from 8 to 24 and has its colour; (2, 2) lies
    // outside and keeps the backdrop.
    EXPECT_EQ(shown[size_t(16 * kSide + 16)], 0xFF30C050u);
    EXPECT_EQ(shown[size_t(2 * kSide + 2)], 0xFF000000u);
}

TEST_F(GPURendererActivationTest, OutOfMemoryFromTheRenderersDrainReachesThePlayerOnce)
{
    // Once the injected errors run out the query goes to the driver, which needs a current context
    // to answer.
    context->makeRendererCurrent();
    InjectedErrors errors;
    errors.add(GL_INVALID_ENUM);
    EXPECT_TRUE(renderer->drainGLErrors());
    EXPECT_FALSE(player()->gpuOutOfMemoryFlag()) << "another error is no report";
    // Out-of-memory is queued second, so the drain finds it only by reading on past the first
    // error.
    errors.add(GL_INVALID_VALUE);
    errors.add(GL_OUT_OF_MEMORY);
    bool outOfMemory = false;
    EXPECT_TRUE(renderer->drainGLErrors(&outOfMemory));
    EXPECT_TRUE(outOfMemory);
    EXPECT_TRUE(player()->gpuOutOfMemoryFlag());
    EXPECT_TRUE(player()->outOfMemoryAbortRequested());
    EXPECT_FALSE(renderer->drainGLErrors()) << "drained";
}

} // namespace gpuactivation
