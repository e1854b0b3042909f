// Video frame sources: the decoders timeline streams make, the targets a
// picture gets by its size and the view (a GPU view's video texture among
// them, and the own plane of a node a StageVideo presents), the
// render-state notice, the playback gate's active-video count and the
// node's reference.
#include "media/video/frames/VideoFrameSource.h"
#include "media/video/frames/SorensonVideoEncoder.h"
#include "media/video/frames/VideoDecoders.h"
#include "media/video/tests/PictureFixture.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerVideoList.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/PlaceInfo.h"
#include "player/display/SObject.h"
#include "player/display/VideoNodeHooks.h"
#include "player/input/StageVideoHooks.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/bitmap/core/tests/QuietCompositor.h"
#include "render/software/surfaces/DisplayContext.h"
#include "render/software/surfaces/DisplayContexts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A source fed the planes of a known picture; key frames start with 1.
class PictureSource final : public VideoFrameSource {
public:
    // The picture and the flag are borrowed and must outlive the source. A null picture makes a
    // source without a codec context, enough for the tests of gates, targets and caches that show
    // nothing.
    PictureSource(CorePlayer* player, videotest::Picture* picture, bool* destroyed = nullptr)
        : VideoFrameSource(player)
        , m_picture(picture)
        , m_destroyed(destroyed)
    {
    }
    ~PictureSource() override
    {
        // Lets a test see the moment the last reference goes, when the source itself can no longer
        // be asked.
        if (m_destroyed)
            *m_destroyed = true;
    }
    int32_t codecId(int32_t variant) const override { return variant == 0 ? 2 : -1; }
    // The message's content is ignored: the planes are already in the picture, so each call counts
    // as one more decoded picture. This path passes the caller's allowDirect on, while decodeData
    // below always allows direct sampling.
    bool decodeMessage(SObject* node, const VideoMessage&, bool allowDirect, bool) override
    {
        return showPicture(node, false, allowDirect);
    }
    bool decodeData(SObject* node, const uint8_t*, int32_t) override
    {
        return showPicture(node, false, true);
    }
    bool isKeyFrame(SObject*, const uint8_t* data, int32_t length) override
    {
        // The length is tested first, so a null pointer with length 0 is simply no key frame. The
        // gate's tests rely on this rule: { 1 } is a key frame and { 2 } is not.
        return length > 0 && data[0] == 1;
    }
    VideoCodecContext* codecContext() const override { return m_picture ? m_picture->handle() : nullptr; }

private:
    videotest::Picture* m_picture;
    bool* m_destroyed;
};

// The root surface of a context that composites on the GPU.
class CompositedRoot final : public PixelSurface {
public:
    CompositedRoot()
        : PixelSurface(nullptr, nullptr, 64, 64, kSurface32Opaque, 0)
    {
    }
    bool hasPixels() const override { return true; }
    // A root that returns a compositor here is what tells the callers that this context composites
    // on the GPU.
    IGPUCompositing* gpuCompositing() override { return &m_face; }

protected:
    bool mapPixels() override { return false; }

private:
    QuietCompositor m_face;
};

// A GPU view's context: no pixel surface for a video-texture request, and
// textures (memory surfaces standing for them) it counts, or refuses. Its
// renderer is never dereferenced: any address marks it as compositing.
class TextureContext final : public DisplayContext {
public:
    // The view is given a plain pointer to this object, which lives on a test's stack. The test
    // must install another context, or null, before it goes out of scope.
    explicit TextureContext(View* view)
        : DisplayContext(view)
    {
    }
    PixelSurface* getRootSurface() override { return &m_root; }
    int32_t getContextKind() override { return kGPU; }
    GPURenderer2D* getGPURenderer() override { return reinterpret_cast<GPURenderer2D*>(&m_root); }
    bool resize(const int32_t[2], const int32_t[2]) override { return true; }
    void invalidateRect(int32_t, int32_t, int32_t, int32_t) override { }
    void present(int32_t) override { }
    // With no pixel surface on offer, a video can get only a texture or fall back to the node's
    // bitmap.
    PixelSurface* createPixelSurface(int32_t, int32_t, int32_t, uint32_t) override { return nullptr; }
    PixelSurface* createTextureSurface(int32_t width, int32_t height, uint32_t flags) override
    {
        // Counted before the decision, so a refused request shows in the count too. That is how a
        // test tells "asked once and refused" from "not asked".
        ++made;
        lastFlags = flags;
        return makes ? new MemoryPixelSurface(this, nullptr, width, height, kSurface32Opaque, flags)
                     : nullptr;
    }

    bool makes = true;
    int made = 0;
    uint32_t lastFlags = 0;

private:
    CompositedRoot m_root;
};

// Holds addresses and strides, not pixels: comparing luma with the picture's own plane shows that
// the decoder's memory was handed over without a copy in between.
struct TargetUpload {
    PixelSurface* target;
    const uint8_t* luma;
    int32_t rows, lumaStride, chromaStride;
};
// The hooks below capture nothing, so they record into this global. A test that reads it clears it
// first, or it would count the uploads of an earlier one.
std::vector<TargetUpload> g_uploads;

// A texture is reused only if its size is the picture's and its 0x8000 flag agrees with the
// picture's alpha. A 64 x 48 texture made with flags 0x1000 fits an opaque 64 x 48 picture, but
// not one with alpha, which needs 0x9000.
const VideoTargetHooks kRecordingTargets {
    .fits =
        [](PixelSurface* target, int32_t width, int32_t height, bool hasAlpha) {
            return target->width() == width && target->height() == height
                && ((target->flags() & 0x8000) != 0) == hasAlpha;
        },
    .upload =
        [](PixelSurface* target, const uint8_t* const planes[4], int32_t rows, int32_t lumaStride,
            int32_t chromaStride, int32_t) {
            g_uploads.push_back({ target, planes[0], rows, lumaStride, chromaStride });
            return true;
        },
};

// Keeps a copy of the status text, and of the codec description only whether there was one.
struct RenderStateNotice {
    std::string status;
    bool withCodecInfo = false;
};
std::vector<RenderStateNotice> g_notices;

class VideoFrameSourceTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        DisplayList* list = player()->mainDisplayList();
        ASSERT_NE(list, nullptr);
        // 640 x 480 is the view's area against which direct sampling is decided, so the picture
        // sizes in the tests below depend on these two numbers.
        list->stageWidth = 640;
        list->stageHeight = 480;
        g_notices.clear();
        // The sink is static and shared by all sources, so TearDown has to take it out again or it
        // would stay installed for later tests.
        VideoFrameSource::setRenderStateSink([](SObject*, const char* status, const std::string* codecInfo) {
            g_notices.push_back({ status, codecInfo != nullptr });
        });
    }
    void TearDown() override
    {
        VideoFrameSource::setRenderStateSink(nullptr);
        // Nodes go before the base class tears the player down, and before m_characters is
        // destroyed with the fixture, since each node was created from a definition held there.
        for (SObject* node : m_nodes)
            node->release();
        LegacyPlayerFixture::TearDown();
    }
    // The definition sits behind a unique_ptr so that its address stays the same when m_characters
    // grows; the node is created from that address. The fixture keeps the node and releases it in
    // TearDown.
    SObject* videoNode(int32_t codec = 2)
    {
        m_characters.push_back(std::make_unique<CharacterDefinition>());
        m_characters.back()->kind = CharacterDefinition::kVideo;
        m_characters.back()->videoCodec = uint8_t(codec);
        m_nodes.push_back(SObject::create(gc(), m_characters.back().get()));
        return m_nodes.back();
    }

    std::vector<std::unique_ptr<CharacterDefinition>> m_characters;
    std::vector<SObject*> m_nodes;
};

// Codecs 2 to 6 get a decoder, and the values on either side of them, 0 and 7, get none.
TEST_F(VideoFrameSourceTest, TimelineStreamsMakeTheDecoderOfTheirCodec)
{
    const struct {
        int32_t codec;
        bool made;
    } cases[]
        = { { 2, true }, { 3, true }, { 4, true }, { 5, true }, { 6, true }, { 0, false }, { 7, false } };
    for (const auto& c : cases) {
        SObject* node = videoNode(c.codec);
        VideoFrameSource* source = VideoFrameSource::createForVideoStream(node, player());
        EXPECT_EQ(source != nullptr, c.made) << c.codec;
        // For a codec without a decoder both sides are null, so this also checks that a failed
        // creation leaves nothing attached to the node.
        EXPECT_EQ(node->frameSource(), static_cast<FrameSource*>(source)) << c.codec;
        if (source) {
            EXPECT_EQ(source->referenceCount(), 1) << "the node holds the first reference";
            // A decoder may answer to two codecs, the second as variant 1: VP6 gives 4 for variant
            // 0 and 5 for variant 1, so a node of codec 5 matches only the second test.
            EXPECT_EQ(source->codecId(0) == c.codec || source->codecId(1) == c.codec, true) << c.codec;
        }
    }
}

// The Video's deblocking setting (bits 1 to 3 of the video flags, beside
// smoothing in bit 0) reaches its decoder with the codec and the size.
TEST_F(VideoFrameSourceTest, ANodesDefinitionCarriesItsDeblockingSetting)
{
    SObject* node = videoNode(4);
    // 5 << 1 is 10 and the smoothing bit makes it 11. Reading it back, 11 >> 1 is 5; a reader that
    // forgot the shift would get 11, or 3 after masking to three bits.
    node->character()->videoFlags = (5 << 1) | 1;
    SRECT& bounds = node->character()->bounds;
    bounds.xmin = bounds.ymin = 0;
    bounds.xmax = 6400;
    bounds.ymax = 4800;
    const VideoDefinition definition = videoDefinitionOf(node);
    EXPECT_EQ(definition.codecId, 4);
    EXPECT_EQ(definition.deblocking, 5);
    EXPECT_EQ(definition.widthTwips, 6400);
    EXPECT_EQ(definition.heightTwips, 4800);
}

TEST_F(VideoFrameSourceTest, TargetsFollowThePictureSizeAndTheView)
{
    // The first two rows stand on either side of the width limit: 32767 gets no target, 32766
    // does. 1024 x 768 is past the view's area and is sampled directly, unless direct sampling is
    // not allowed or the node is turned; then it needs a bitmap with pixels.
    const struct {
        int32_t width, height;
        bool allowDirect, turned;
        int32_t format; // -1: no pixels
        bool pixels;
    } cases[] = {
        { 32767, 100, false, false, -1, false },
        { 32766, 100, true, false, SBitmapCore::kFormatFrameSource, false },
        { 1024, 768, true, false, SBitmapCore::kFormatFrameSource, false },
        { 320, 240, false, false, SBitmapCore::kFormat32, true },
        { 1024, 768, true, true, SBitmapCore::kFormat32, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        SObject* node = videoNode();
        // A nonzero b term means the node is no longer upright, which alone must be enough to rule
        // direct sampling out for the last row.
        if (c.turned)
            node->matrix.b = 0x4000;
        auto* source = new PictureSource(player(), nullptr);
        node->attachFrameSource(source);
        // Called without any decoded picture, so what the core holds afterwards comes from the
        // choice of target alone.
        source->prepareTarget(node, c.width, c.height, c.allowDirect, false, SBitmapCore::kFormat32);
        SBitmapCore* core = node->videoCore();
        if (c.format < 0) {
            EXPECT_FALSE(core->hasBits());
            EXPECT_EQ(core->frameSource(), nullptr) << "nothing is shown";
            continue;
        }
        EXPECT_EQ(core->format(), uint32_t(c.format));
        EXPECT_EQ(core->getWidth(), c.width);
        EXPECT_EQ(core->frameSource(), source);
        EXPECT_EQ(core->hasBits(), c.pixels);
        if (c.pixels) {
            // The pixel buffer is read only between lockBits and unlockBits. The loop runs over
            // whole rows by rowBytes, so any padding at a row's end is checked as well.
            core->lockBits(false);
            const uint8_t* pixels = core->getPixelBuffer();
            bool zero = true;
            for (size_t i = 0; i < size_t(core->rowBytes()) * size_t(c.height); ++i)
                zero = zero && pixels[i] == 0;
            core->unlockBits();
            EXPECT_TRUE(zero) << "transparent black until the first picture";
        }
    }
}

TEST_F(VideoFrameSourceTest, DirectSamplingIsForPicturesPastTheViewsArea)
{
    // On the stack because it is not attached to a node: a node holds a counted reference, and
    // dropping the last one destroys the source. Sources that are attached are made with new.
    PictureSource source(player(), nullptr);
    // 640 x 480 = 307200 pixels, and a tenth more: 337920.
    EXPECT_TRUE(source.decideDirectSampling(1024, 768, nullptr));
    EXPECT_FALSE(source.decideDirectSampling(320, 240, nullptr));
    // The limit itself is not past it: 337920 x 1 is still refused, and one pixel more is
    // accepted. The area alone counts here, since a width this large would get no target from
    // prepareTarget.
    EXPECT_FALSE(source.decideDirectSampling(337920, 1, nullptr));
    EXPECT_TRUE(source.decideDirectSampling(337921, 1, nullptr));
    EXPECT_TRUE(source.directSampling()) << "the last answer is stored";
}

TEST_F(VideoFrameSourceTest, PicturesReachTheBitmapOrTheSamplerUnchanged)
{
    // The heights are 240 and 768. 320 x 240 = 76800 pixels stays within the limit of 337920 and
    // gets a bitmap; 1024 x 768 = 786432 goes past it and is sampled from the planes.
    for (const int32_t width : { 320, 1024 }) {
        const int32_t height = width * 3 / 4;
        videotest::Picture picture(width, height, false, false);
        SObject* node = videoNode();
        auto* source = new PictureSource(player(), &picture);
        node->attachFrameSource(source);
        ASSERT_TRUE(source->decodeData(node, nullptr, 0));
        // The second picture raises the decoded count but must not raise a second notice, which
        // the check after the loop relies on.
        ASSERT_TRUE(source->decodeData(node, nullptr, 0));
        EXPECT_EQ(source->framesDecoded(), 2);
        SBitmapCore* core = node->videoCore();
        std::vector<uint32_t> row(static_cast<size_t>(width));
        // The first, middle and last rows catch a wrong stride or an upside-down picture, either
        // of which could pass on one row.
        for (const int32_t y : { 0, height / 2, height - 1 }) {
            if (core->hasBits()) {
                core->lockBits(false);
                // rowBytes is a count of bytes, so the offset is added to the byte pointer before
                // the cast to 32-bit pixels. Adding it afterwards would step four times too far.
                const auto* pixels = reinterpret_cast<const uint32_t*>(
                    core->getPixelBuffer() + int64_t(y) * core->rowBytes());
                row.assign(pixels, pixels + width);
                core->unlockBits();
            } else {
                // The sampler takes its start in 16.16 fixed point, hence the shift. The largest
                // row here, 767, gives 50266112, which fits an int32_t.
                ASSERT_TRUE(source->readRun32(0, y << 16, width, row.data()));
            }
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(row[size_t(x)], picture.expected(x, y)) << width << ": " << x << ", " << y;
        }
        EXPECT_EQ(core->hasBits(), width == 320) << "only the picture past the view is sampled";
    }
    // One notice each, for the first picture only; no codec description
    // for content that is not the vendor's.
    ASSERT_EQ(g_notices.size(), 2u);
    EXPECT_EQ(g_notices[0].status, "software");
    EXPECT_FALSE(g_notices[0].withCodecInfo);
}

// The holder's accessors: no handle reads 0 by 0 and no frame; a handle
// whose luma plane is not made yet has its size but no frame to read, and
// nothing is shown from it.
TEST_F(VideoFrameSourceTest, TheCurrentFrameIsOnlyAPictureWithItsPlanes)
{
    videotest::Picture picture(48, 36, false, false);
    auto* none = new PictureSource(player(), nullptr);
    // A new source starts without a reference. As no node takes one here, the test holds its own,
    // and the release below destroys the source.
    none->addRef();
    EXPECT_EQ(none->frameWidth(), 0);
    EXPECT_EQ(none->frameHeight(), 0);
    EXPECT_EQ(none->currentFrame(), nullptr);
    none->release();

    auto* source = new PictureSource(player(), &picture);
    source->addRef();
    EXPECT_EQ(source->frameWidth(), 48);
    EXPECT_EQ(source->frameHeight(), 36);
    EXPECT_EQ(source->currentFrame(), picture.handle());
    // The plane's address is kept and put back below, because the picture still needs it:
    // describeFrame must succeed again once the plane is there.
    uint8_t* luma = std::exchange(picture.handle()->planes->y, nullptr);
    EXPECT_EQ(source->frameWidth(), 48);
    EXPECT_EQ(source->currentFrame(), nullptr);
    SObject* node = videoNode();
    // A failed show must leave the decoded count at 0, so that the first real picture is still
    // counted as the first.
    EXPECT_FALSE(source->decodeData(node, nullptr, 0)) << "no planes: nothing to show";
    EXPECT_EQ(source->framesDecoded(), 0);
    VideoFrameSize size;
    EXPECT_FALSE(source->describeFrame(nullptr, node, &size));
    picture.handle()->planes->y = luma;
    ASSERT_TRUE(source->describeFrame(nullptr, node, &size));
    EXPECT_EQ(size.width, 48);
    EXPECT_EQ(size.height, 36);
    source->release();
}

TEST_F(VideoFrameSourceTest, TheGateHoldsOneActiveVideoCountWhilePlaying)
{
    // The counts are compared with this starting value, so the test does not depend on what else
    // the player counts as active.
    const int32_t before = player()->streamActivityCount();
    {
        PictureSource source(player(), nullptr);
        EXPECT_EQ(player()->streamActivityCount(), before + 1) << "a new source plays";
        source.gateSetPlaying(false, false);
        // The repeat is the point: if each stop gave back a count, the total would fall below the
        // starting value.
        source.gateSetPlaying(false, false);
        EXPECT_EQ(player()->streamActivityCount(), before) << "stopping twice gives back one count";
        // While suspended, a request to play is only remembered. The gate stays stopped and holds
        // no count until gateResume applies the remembered state.
        source.gateSuspend();
        source.gateSetPlaying(true, false);
        EXPECT_EQ(source.gateState(), VideoFrameSource::kStopped)
            << "suspended: only the saved state changes";
        source.gateResume();
        // Resuming does not go straight to playing: pictures were missed meanwhile, and a
        // predicted one cannot be decoded without those before it, so the gate waits for a key
        // frame.
        EXPECT_EQ(source.gateState(), VideoFrameSource::kWaitingForKey);
        EXPECT_EQ(player()->streamActivityCount(), before + 1);
        const uint8_t delta[] = { 2 }, key[] = { 1 };
        // The order matters: the predicted frame is refused first, the key frame opens the gate,
        // and the same predicted frame then passes.
        EXPECT_FALSE(source.gateAdmit(nullptr, delta, 1));
        EXPECT_TRUE(source.gateAdmit(nullptr, key, 1));
        EXPECT_TRUE(source.gateAdmit(nullptr, delta, 1)) << "after the key frame every frame passes";
        source.gateSetPlaying(false, false);
        // A picture shown while the gate is stopped moves it to kStoppedShown, and from then on
        // even a key frame is turned away.
        source.gateFrameShown(true);
        EXPECT_EQ(source.gateState(), VideoFrameSource::kStoppedShown);
        EXPECT_FALSE(source.gateAdmit(nullptr, key, 1)) << "stopped with a picture, the player not suspended";
        // Started again so that the source holds a count when the block ends; otherwise the last
        // check could not show that destruction gives it back.
        source.gateSetPlaying(true, false);
    }
    EXPECT_EQ(player()->streamActivityCount(), before) << "destruction stops the gate";
}

// The life cycle stops the player's videos and runs them again: a playing
// one waits for a key frame, a stopped one stays stopped, and one the
// life cycle never stopped is left as it is.
TEST_F(VideoFrameSourceTest, ThePlayersVideosStopAndRunAgainTogether)
{
    const int32_t before = player()->streamActivityCount();
    const int32_t listed = playerVideoCount(player());
    {
        // Both are on the stack inside this block, so that their destructors have run before the
        // two checks after it.
        PictureSource playing(player(), nullptr), stopped(player(), nullptr);
        EXPECT_EQ(playerVideoCount(player()), listed + 2);
        stopped.gateSetPlaying(false, false);
        setVideosRunning(player(), false);
        EXPECT_EQ(player()->streamActivityCount(), before) << "no video is active while stopped";
        EXPECT_TRUE(playing.gateSuspended());
        // A second stop must not save the state again: it would save "stopped" over "playing", and
        // the video would not start when the player runs again.
        setVideosRunning(player(), false);
        setVideosRunning(player(), true);
        EXPECT_EQ(playing.gateState(), VideoFrameSource::kWaitingForKey);
        EXPECT_EQ(stopped.gateState(), VideoFrameSource::kStopped);
        // One count is back, not two: the video stopped before the life cycle's stop holds none.
        EXPECT_EQ(player()->streamActivityCount(), before + 1);
        // Nothing is suspended now, so this run has no saved state to apply. It must neither start
        // the stopped video nor count the playing one twice.
        setVideosRunning(player(), true);
        EXPECT_EQ(stopped.gateState(), VideoFrameSource::kStopped) << "a second run changes nothing";
        EXPECT_EQ(player()->streamActivityCount(), before + 1);
    }
    EXPECT_EQ(playerVideoCount(player()), listed) << "a destroyed source leaves the list";
    EXPECT_EQ(player()->streamActivityCount(), before);
}

TEST_F(VideoFrameSourceTest, TheNodesReleaseGivesBackItsReference)
{
    bool destroyed = false;
    videotest::Picture picture(64, 48, false, false);
    SObject* node = videoNode();
    auto* source = new PictureSource(player(), &picture, &destroyed);
    node->attachFrameSource(source);
    ASSERT_TRUE(source->decodeData(node, nullptr, 0));
    // The core takes its reference when it shows the source's picture. Both references must go
    // with the node, or the source would outlive it and the flag below would stay false.
    EXPECT_EQ(source->referenceCount(), 2) << "the node and its core";
    node->attachFrameSource(source);
    EXPECT_EQ(source->referenceCount(), 2) << "attaching again takes no second reference";
    node->release();
    EXPECT_TRUE(destroyed);
}

} // namespace

namespace {

TEST_F(VideoFrameSourceTest, ARowCacheHoldsWhatItsKeyAndCountCover)
{
    PictureSource source(player(), nullptr);
    // Makes the entry for band 3 with room for 400 pixels, more than the longest run asked about
    // below.
    ASSERT_NE(source.rowCache(3, 400), nullptr);
    const struct {
        uint32_t key;
        int32_t count;
        bool stale;
    } steps[] = {
        { 7, 100, true }, // nothing cached yet
        { 7, 100, false }, { 7, 60, false }, // a shorter run from the same start
        { 7, 101, true }, { 8, 50, true }, { FrameSource::kNoRowKey, 0, true },
        { FrameSource::kNoRowKey, 0, true }, // never cached
    };
    for (const auto& step : steps)
        EXPECT_EQ(source.rowCacheStale(3, step.key, step.count), step.stale) << step.key << " " << step.count;
    // Band 3 was given key 8 with 50 pixels in the steps above, yet band 2 has seen nothing and
    // must answer for itself.
    EXPECT_TRUE(source.rowCacheStale(2, 8, 50)) << "each band has its own entry";
}

} // namespace

namespace {

TEST_F(VideoFrameSourceTest, ATimelinesPlayStateReachesTheGatesOfItsVideos)
{
    installVideoNodeHooks();
    ASSERT_NE(ScriptThread::videoPlayStateHook, nullptr);
    // The hook is called on a sprite and not on the video, so the test covers the walk from a
    // timeline down to the videos it contains.
    m_characters.push_back(std::make_unique<CharacterDefinition>());
    m_characters.back()->kind = CharacterDefinition::kSprite;
    SObject* root = SObject::create(gc(), m_characters.back().get());
    // Put at the front so that TearDown releases the parent before the video under it.
    m_nodes.insert(m_nodes.begin(), root);
    SObject* video = videoNode();
    root->appendChild(video);
    auto* source = new PictureSource(player(), nullptr);
    video->attachFrameSource(source);
    const int32_t playing = player()->streamActivityCount();
    // The gate belongs to the child, so both its state and the player's count change only if the
    // hook reaches the nodes below root.
    ScriptThread::videoPlayStateHook(root, false);
    EXPECT_EQ(source->gateState(), VideoFrameSource::kStopped);
    EXPECT_EQ(player()->streamActivityCount(), playing - 1);
    ScriptThread::videoPlayStateHook(root, true);
    // Unlike a resume after gateSuspend, which waits for a key frame, this stop and start returns
    // the gate directly to kPlaying.
    EXPECT_EQ(source->gateState(), VideoFrameSource::kPlaying);
    EXPECT_EQ(player()->streamActivityCount(), playing);
    // The hooks are global and are taken out by hand, so that later tests run without them.
    ScriptThread::videoPlayStateHook = nullptr;
    setVideoNodeHooks(VideoNodeHooks());
}

// In a GPU view an opaque picture goes to a video texture as its planes:
// the node's bitmap holds none of its pixels, and the texture takes each
// decoded picture once, when it is drawn. Released GPU resources take the
// texture with them; a picture with alpha takes one whose luma carries it;
// a context that makes no texture sends the pictures to the bitmap for
// good.
TEST_F(VideoFrameSourceTest, InAGPUViewOpaquePicturesGoToAVideoTextureAsTheirPlanes)
{
    installDisplayContexts();
    g_uploads.clear();
    // Global as well; the last line of the test puts empty hooks back.
    setVideoTargetHooks(kRecordingTargets);
    View& view = player()->mainDisplayList()->view();
    TextureContext context(&view);
    view.installDisplayContext(&context);
    videotest::Picture picture(64, 48, false, false);
    SObject* node = videoNode();
    auto* source = new PictureSource(player(), &picture);
    node->attachFrameSource(source);

    ASSERT_TRUE(source->decodeData(node, nullptr, 0));
    SBitmapCore* core = node->videoCore();
    EXPECT_FALSE(core->hasBits());
    // 64 x 48 is only 3072 pixels, far below the limit for direct sampling, so this format can
    // come only from the video texture.
    EXPECT_EQ(core->format(), uint32_t(SBitmapCore::kFormatFrameSource));
    EXPECT_EQ(core->getWidth(), 64);
    EXPECT_EQ(core->frameSource(), source);
    EXPECT_EQ(context.made, 1);
    // 0x1000 alone asks for an opaque video texture. With alpha the request is 0x9000, which adds
    // the 0x8000 bit that the fits hook tests.
    EXPECT_EQ(context.lastFlags, 0x1000u);
    EXPECT_TRUE(g_uploads.empty()) << "nothing goes in before the node is drawn";
    EXPECT_EQ(source->videoSurfaceFor(node), nullptr);
    // Asking for the texture at drawing time is what uploads the waiting picture. Decoding only
    // marks that there is a new one.
    PixelSurface* texture = source->videoTextureFor(node);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(g_uploads.size(), 1u);
    EXPECT_EQ(g_uploads[0].target, texture);
    EXPECT_EQ(g_uploads[0].luma, picture.handle()->planes->y);
    EXPECT_EQ(g_uploads[0].rows, 48);
    EXPECT_EQ(g_uploads[0].lumaStride, 64);
    // Chroma planes are half as wide as luma: 64 / 2 = 32.
    EXPECT_EQ(g_uploads[0].chromaStride, 32);
    EXPECT_EQ(source->videoTextureFor(node), texture);
    EXPECT_EQ(g_uploads.size(), 1u) << "a picture goes in once";
    // The planes have the same addresses and the same content as before, yet another upload is
    // due: a picture is new because it was decoded, not because its memory changed.
    ASSERT_TRUE(source->decodeData(node, nullptr, 0));
    EXPECT_EQ(source->videoTextureFor(node), texture);
    EXPECT_EQ(g_uploads.size(), 2u);
    EXPECT_EQ(context.made, 1) << "a picture of the same size keeps the texture";
    // The context releasing its GPU resources takes the texture; the next
    // draw makes one and puts the picture in again.
    player()->notifyGPUReleased();
    // No picture was decoded since the release, so the upload seen here shows that a new texture
    // is filled from the planes still held by the decoder.
    PixelSurface* remade = source->videoTextureFor(node);
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(context.made, 2);
    ASSERT_EQ(g_uploads.size(), 3u);
    EXPECT_EQ(g_uploads[2].target, remade);

    // A picture with alpha takes a texture whose luma carries it.
    source->prepareTarget(node, 64, 48, true, true, SBitmapCore::kFormat32);
    EXPECT_FALSE(core->hasBits());
    EXPECT_TRUE(core->isTransparent());
    EXPECT_EQ(context.made, 3);
    EXPECT_EQ(context.lastFlags, 0x9000u);

    // Back to an opaque picture, and the texture with alpha does not fit it either: fitting needs
    // equal alpha in both directions.
    source->prepareTarget(node, 64, 48, true, false, SBitmapCore::kFormat32);
    EXPECT_FALSE(core->hasBits());
    EXPECT_EQ(context.made, 4);
    EXPECT_EQ(context.lastFlags, 0x1000u);
    TextureContext refusing(&view);
    refusing.makes = false;
    view.installDisplayContext(&refusing);
    ASSERT_TRUE(source->decodeData(node, nullptr, 0));
    // The texture made by the other context is not carried over: this one is asked once, refuses,
    // and the picture lands in the bitmap within the same call.
    EXPECT_EQ(refusing.made, 1);
    EXPECT_TRUE(core->hasBits());
    EXPECT_EQ(source->videoTextureFor(node), nullptr);
    // The first context could make textures again, but the source remembers the refusal, so its
    // count stays at 4.
    view.installDisplayContext(&context);
    ASSERT_TRUE(source->decodeData(node, nullptr, 0));
    EXPECT_TRUE(core->hasBits());
    EXPECT_EQ(context.made, 4) << "no texture is asked for once none could be made";
    core->lockBits(false);
    const auto* pixels = reinterpret_cast<const uint32_t*>(core->getPixelBuffer());
    EXPECT_EQ(pixels[0], picture.expected(0, 0));
    core->unlockBits();

    // Both contexts are locals, so the view has to let go of them before the function returns.
    view.installDisplayContext(nullptr);
    setVideoTargetHooks(VideoTargetHooks());
}

// The planes a view makes for frame sources, opaque to the source: each
// is a record of its size and the pictures handed to it, its address the
// plane; a view may refuse to size them.
struct FakePlane {
    int32_t width = 0, height = 0;
    std::vector<const uint8_t*> pictures;
};
// The reverse of the cast in softwarePlane. No IVideoPlane object exists behind the pointer, so it
// may only be cast back, not used as one.
FakePlane* fake(IVideoPlane* plane)
{
    return reinterpret_cast<FakePlane*>(plane);
}
// The last pointer owns nothing: destroyPlane deletes the plane, after which it must not be
// followed. The counts of made and destroyed planes show whether one leaked.
struct PlaneRecord {
    bool sizes = true;
    int made = 0, destroyed = 0;
    FakePlane* last = nullptr;
} g_planes;

StageVideoHooks recordingPlanes()
{
    StageVideoHooks hooks;
    hooks.softwarePlane = [](View*, bool) {
        ++g_planes.made;
        g_planes.last = new FakePlane;
        return reinterpret_cast<IVideoPlane*>(g_planes.last);
    };
    hooks.sizePlane = [](IVideoPlane* plane, int32_t width, int32_t height) {
        fake(plane)->width = width;
        fake(plane)->height = height;
        // The size is recorded even when the answer is a refusal, as the caller gets its plane
        // before it learns that it cannot be sized.
        return g_planes.sizes;
    };
    hooks.presentPicture = [](IVideoPlane* plane, const StageVideoPicture& picture) {
        fake(plane)->pictures.push_back(picture.planes[0]);
        return picture.rows > 0;
    };
    hooks.destroyPlane = [](IVideoPlane* plane) {
        ++g_planes.destroyed;
        delete fake(plane);
    };
    return hooks;
}

// A StageVideo's node gets its pictures on a plane of the source's own:
// made once at the picture's size and attached to the StageVideo, handed
// each new picture once, and detached and given up with the source. A
// view that cannot size a plane leaves the StageVideo without one for the
// source's life.
TEST_F(VideoFrameSourceTest, AStageVideosNodeShowsOnAPlaneOfTheSourcesOwn)
{
    installDisplayContexts();
    // Unlike the other hooks in these tests, these are saved and put back, so whatever was
    // installed before stays in force afterwards.
    const StageVideoHooks saved = stageVideoHooks();
    setStageVideoHooks(recordingPlanes());
    View& view = player()->mainDisplayList()->view();
    TextureContext context(&view);
    view.installDisplayContext(&context);
    for (const bool sizes : { true, false }) {
        SCOPED_TRACE(sizes ? "sized" : "refused");
        // The reset also turns sizes back to true, so the pass's own value has to be set after it.
        g_planes = {};
        g_planes.sizes = sizes;
        PlaceInfo info;
        info.character = player()->stageVideoCharacter();
        info.depth = player()->nextStageVideoDepth();
        // This node is placed on the player's display list and is not in m_nodes, so the test
        // releases it itself and TearDown does not.
        SObject* node = player()->placeObject(player()->mainDisplayList()->top(), info);
        ASSERT_NE(node, nullptr);
        auto entry = std::make_shared<StageVideoEntry>();
        entry->placeholder = node;
        // Taken before the move below empties the shared pointer. It stays valid while the view's
        // list holds the entry, that is until clear() at the end of the pass.
        StageVideoEntry* shown = entry.get();
        view.stageVideo().addAtHead(std::move(entry));
        ASSERT_EQ(VideoFrameSource::findStageVideo(node), shown);
        EXPECT_EQ(VideoFrameSource::findStageVideo(videoNode()), nullptr) << "only a StageVideo's node";

        videotest::Picture picture(64, 48, false, false);
        bool destroyed = false;
        auto* source = new PictureSource(player(), &picture, &destroyed);
        node->attachFrameSource(source);
        ASSERT_TRUE(source->decodeMessage(node, VideoMessage(), false, false));
        // The second picture checks both passes: a good plane is kept, and a refused one is not
        // tried again.
        ASSERT_TRUE(source->decodeMessage(node, VideoMessage(), false, false));
        EXPECT_EQ(g_planes.made, 1) << "one plane, tried once";
        if (!sizes) {
            EXPECT_EQ(shown->plane, nullptr);
            EXPECT_TRUE(source->planeFailed());
            EXPECT_EQ(g_planes.destroyed, 1);
            // With no plane to draw on, presenting must do nothing and leave the StageVideo marked
            // as not shown.
            source->presentOnPlane(node);
            EXPECT_FALSE(shown->shown);
        } else {
            FakePlane* plane = g_planes.last;
            ASSERT_EQ(fake(shown->plane), plane);
            EXPECT_EQ(plane->width, 64);
            EXPECT_EQ(plane->height, 48);
            source->presentOnPlane(node);
            source->presentOnPlane(node);
            ASSERT_EQ(plane->pictures.size(), 1u) << "the same picture goes in once";
            EXPECT_EQ(plane->pictures[0], picture.handle()->planes->y);
            EXPECT_TRUE(shown->shown);
            // The picture's planes are the same as before, so only the new decode can account for
            // the second entry in the plane's list.
            ASSERT_TRUE(source->decodeMessage(node, VideoMessage(), false, false));
            source->presentOnPlane(node);
            EXPECT_EQ(plane->pictures.size(), 2u);
            // allowDirect is false in these messages, so the pixels also go to the bitmap beside
            // the plane.
            EXPECT_TRUE(node->videoCore()->hasBits()) << "the node keeps the picture's pixels";
        }
        // The node lets go of the source: the StageVideo loses the plane.
        node->release();
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(shown->plane, nullptr);
        EXPECT_FALSE(shown->shown);
        // One in both passes: the sized plane is given up with the source, while the refused one
        // was destroyed when sizing failed and must not be destroyed again.
        EXPECT_EQ(g_planes.destroyed, 1);
        // Drops the entry, so that the next pass starts with an empty list and its own node; shown
        // is not valid after this.
        view.stageVideo().clear();
    }
    view.installDisplayContext(nullptr);
    setStageVideoHooks(saved);
}

} // namespace
