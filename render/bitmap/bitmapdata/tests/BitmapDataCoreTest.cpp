// render/bitmap/bitmapdata/tests/BitmapDataCoreTest.cpp: the native core:
// backing bitmaps, copies, the scaled and GPU-side copies, refused
// surfaces and the user table.
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"

#include "render/bitmap/bitmapdata/SurfaceCacheItem.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/core/BitmapDefinition.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/bitmap/core/tests/QuietCompositor.h"
#include "render/software/surfaces/DisplayContext.h"
#include "render/software/surfaces/DisplayContexts.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

// A decoded 32-bit library bitmap of one colour (premultiplied).
std::unique_ptr<SBitmapCore> libraryBitmap(int32_t width, int32_t height, uint32_t word, bool transparent)
{
    auto bitmap = std::make_unique<SBitmapCore>();
    EXPECT_TRUE(bitmap->setup(SBitmapCore::kFormat32, width, height));
    bitmap->setTransparent(transparent);
    // The word is stored as given, so a caller with a transparent bitmap passes it already
    // premultiplied. Rows are stepped by rowBytes(), not by width * 4, so padding between rows
    // does no harm.
    bitmap->lockBits(true);
    uint8_t* pixels = bitmap->getPixelBuffer();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            reinterpret_cast<uint32_t*>(pixels + int64_t(y) * bitmap->rowBytes())[x] = word;
    bitmap->unlockBits();
    return bitmap;
}

// A definition that could decode the bitmap again, so its pixels may go.
class RedecodableDefinition final : public BitmapDefinition {
public:
    // The tests need a definition to be present, not to decode: nothing here expects pixels to
    // come back through it.
    bool decodeReduced(SBitmapCore*, SBitmapCore*, uint32_t) override { return false; }
};

class BitmapDataCoreTest : public BitmapDataFixture {
protected:
    // A node that shows nothing in particular, its change flags cleared.
    SObject* node()
    {
        SObject* made = SObject::create(core()->gc(), nullptr);
        keep(made);
        // Both flags are cleared so that one found set later was set by the core under test.
        made->setFlag(SObject::kContentChanged, false);
        made->setFlag(SObject::kPixelsChanged, false);
        return made;
    }
};

TEST_F(BitmapDataCoreTest, BackedCoreAnswersWithoutASurfaceUntilItsFirstWrite)
{
    // The core gets a raw pointer, so the unique_ptr stays the owner and must outlive the core's
    // use of the bitmap. useCount() shows that use: 1 while the bitmap backs the core, 0 once the
    // core has its own pixels.
    auto bitmap = libraryBitmap(3, 2, 0xFF00FF00, false);
    auto* backed = new BitmapDataCore(player(), bitmap.get());
    EXPECT_EQ(backed->getWidth(), 3);
    EXPECT_EQ(backed->getHeight(), 2);
    EXPECT_FALSE(backed->transparent());
    EXPECT_TRUE(backed->hasPixels());
    EXPECT_EQ(backed->backing(), bitmap.get());
    EXPECT_EQ(bitmap->useCount(), 1u);
    EXPECT_EQ(surfaces->made, 0);

    SObject* shows = node();
    backed->addUser(shows);
    // The script object's width needs no pixels; its first write does.
    BitmapDataObject* script = hold(BitmapDataObject::wrapCore(toplevel, backed));
    // Counted after wrapping, so the test does not depend on whether wrapping itself makes a
    // surface. Reading the width must add none and the first write exactly one.
    const int32_t madeByWrapping = surfaces->made;
    EXPECT_EQ(script->getWidth(), 3);
    EXPECT_EQ(surfaces->made, madeByWrapping);
    script->setPixel32(0, 0, 0xFF0000FF);
    EXPECT_EQ(surfaces->made, madeByWrapping + 1);
    EXPECT_EQ(backed->backing(), nullptr);
    EXPECT_EQ(bitmap->useCount(), 0u);
    EXPECT_TRUE(shows->hasFlag(SObject::kContentChanged));
    // The written pixel is new and the far corner still has the library colour, so the backing was
    // copied in before the write landed.
    EXPECT_EQ(backed->getPixel32(0, 0), 0xFF0000FFu);
    EXPECT_EQ(backed->getPixel32(2, 1), 0xFF00FF00u);
    // A node leaves by its own pointer, while removeUser(nullptr) gives up the hold that came with
    // creating the core.
    backed->removeUser(shows);
    backed->removeUser(nullptr);
}

TEST_F(BitmapDataCoreTest, AnUnusedBackingGoesOnlyAfterTheCachesMaximumAge)
{
    BitmapCache& cache = player()->bitmapCache();
    // The age is now minus previous. At 1000 + maxAge() it equals the maximum and the bits stay;
    // one frame more and they go. The last case has no definition, so it keeps its bits and its
    // old last-use frame.
    const struct {
        bool definition;
        uint32_t previous, now;
        bool purged;
    } cases[] = {
        { true, 1000, 1000 + cache.maxAge(), false },
        { true, 1000, 1001 + cache.maxAge(), true },
        // Without a definition the pixels could not come back.
        { false, 1000, 5000, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        auto bitmap = libraryBitmap(2, 2, 0xFF00FF00, false);
        if (c.definition)
            bitmap->setDefinition(new RedecodableDefinition);
        bitmap->setLastUseFrame(c.previous);
        auto* backed = new BitmapDataCore(player(), bitmap.get());
        // The cache's frame must be set before commitChanges(), which is where the backing falls
        // out of use and its age is judged.
        cache.setFrame(c.now);
        backed->commitChanges();
        // The pixel reads right in the purged case too, so the core had its own copy before the
        // backing's bits went.
        EXPECT_EQ(backed->getPixel32(1, 1), 0xFF00FF00u);
        EXPECT_EQ(bitmap->lastUseFrame(), c.definition ? c.now : c.previous);
        EXPECT_EQ(bitmap->hasBits(), !c.purged);
        backed->removeUser(nullptr);
    }
}

TEST_F(BitmapDataCoreTest, ASharedBackingOutlivesItsMoviesHold)
{
    // Passing the shared_ptr itself, not get(), gives the core a share in the ownership, and a
    // core copied from it takes part in that share.
    std::shared_ptr<SBitmapCore> bitmap = libraryBitmap(2, 1, 0xFF0000FF, false);
    auto* backed = new BitmapDataCore(player(), bitmap);
    auto* copy = new BitmapDataCore(player(), backed, true);
    // The plain pointer is kept for the comparison below, since reset() empties bitmap.
    SBitmapCore* shown = bitmap.get();
    bitmap.reset();
    EXPECT_EQ(backed->backing(), shown);
    // With the test's hold and the first core gone, the copy alone keeps the bitmap alive. Its
    // width and its later commitChanges() both need it.
    backed->removeUser(nullptr);
    EXPECT_EQ(copy->getWidth(), 2);
    copy->commitChanges();
    EXPECT_EQ(copy->getPixel32(1, 0), 0xFF0000FFu);
    copy->removeUser(nullptr);
}

TEST_F(BitmapDataCoreTest, TransparentBackingIsCopiedPremultiplied)
{
    // The word is already premultiplied: alpha 0x80 with red 0x40. Multiplying it a second time
    // would give red 0x20, so reading back 0x80400000 shows that the words are copied unchanged.
    auto bitmap = libraryBitmap(2, 2, 0x80400000, true);
    auto* backed = new BitmapDataCore(player(), bitmap.get());
    EXPECT_TRUE(backed->transparent());
    backed->commitChanges();
    ASSERT_NE(backed->surface(), nullptr);
    EXPECT_EQ(backed->surface()->format(), uint32_t(kSurface32Premultiplied));
    EXPECT_EQ(*backed->pixelAt(1, 1), 0x80400000u);
    backed->removeUser(nullptr);
}

TEST_F(BitmapDataCoreTest, CopySharesTheBackingAndMaterialisesAlone)
{
    auto bitmap = libraryBitmap(2, 2, 0xFFFF0000, false);
    auto* original = new BitmapDataCore(player(), bitmap.get());
    auto* copy = new BitmapDataCore(player(), original, true);
    EXPECT_EQ(copy->backing(), bitmap.get());
    EXPECT_EQ(surfaces->made, 0);
    // commitChanges() gives the copy a surface of its own before the write. The one surface
    // counted below is the copy's, while the original still has its backing and no surface.
    copy->commitChanges();
    copy->setPixel32(1, 0, 0xFF000000);
    EXPECT_EQ(surfaces->made, 1);
    EXPECT_EQ(original->backing(), bitmap.get());
    EXPECT_EQ(original->surface(), nullptr);
    EXPECT_EQ(copy->getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(copy->getPixel32(1, 0), 0xFF000000u);
    copy->removeUser(nullptr);
    original->removeUser(nullptr);
}

TEST_F(BitmapDataCoreTest, CopyOfOwnPixelsAsksForACopySurface)
{
    // The fill is given unpremultiplied and stored premultiplied: red 0xFF at alpha 0x80 becomes
    // 0x80. The copy must hold that stored word, 0x80800000, not a product of multiplying it
    // again.
    auto* original = new BitmapDataCore(player(), 2, 1, true, 0x80FF0000, true);
    auto* copy = new BitmapDataCore(player(), original, false);
    // lastFlags tells of the latest request alone, so it is read straight after the copy is made.
    EXPECT_EQ(surfaces->lastFlags, 0x100u);
    EXPECT_EQ(*copy->pixelAt(1, 0), 0x80800000u);
    copy->removeUser(nullptr);
    original->removeUser(nullptr);
}

TEST_F(BitmapDataCoreTest, RefusedSurfaceLeavesTheCoreWithoutPixels)
{
    // A refused surface does not stop the constructor. The core exists without pixels, reads as 0,
    // ignores writes and must still be released. Making a script bitmap turns the same refusal
    // into error 2015.
    surfaces->refuse = true;
    auto* refused = new BitmapDataCore(player(), 4, 4, true, 0, true);
    EXPECT_FALSE(refused->hasPixels());
    EXPECT_EQ(refused->getPixel32(0, 0), 0u);
    refused->setPixel32(0, 0, 0xFFFFFFFF);
    refused->removeUser(nullptr);
    EXPECT_EQ(raised([&] { bitmap(4, 4); }), 2015);
}

TEST_F(BitmapDataCoreTest, AFreshBitmapHoldsItsFillWhetherOrNotTheFillIsSkipped)
{
    // Surfaces made zeroed skip only a fill that leaves 0; every other
    // fill, and an opaque bitmap's 0 (black), is written.
    struct Case {
        bool transparent;
        uint32_t fill;
        uint32_t read;
        bool inked; // any pixel may differ from 0
    };
    // A transparent 0x00FF0000 has alpha 0, so it premultiplies to 0 and counts as no ink. An
    // opaque bitmap forces alpha to 0xFF: 0x12345678 reads back as 0xFF345678, and 0 as
    // 0xFF000000, which is not a zero word.
    const Case cases[] = {
        { true, 0x00000000u, 0x00000000u, false },
        { true, 0x00FF0000u, 0x00000000u, false },
        { true, 0xFFFF0000u, 0xFFFF0000u, true },
        { false, 0x00000000u, 0xFF000000u, true },
        { false, 0x12345678u, 0xFF345678u, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << std::hex << c.fill << (c.transparent ? " transparent" : " opaque"));
        auto* made = new BitmapDataCore(player(), 300, 200, c.transparent, c.fill, true);
        ASSERT_TRUE(made->hasPixels());
        // The four corners and the centre are sampled, so a fill that stopped short of an edge
        // would show.
        for (const auto& [x, y] : { std::pair { 0, 0 }, { 299, 0 }, { 150, 100 }, { 0, 199 }, { 299, 199 } })
            EXPECT_EQ(made->getPixel32(x, y), c.read);
        // Unknown ink, or a bound that is not empty, may hold other than 0.
        BitmapRect ink;
        // inkBound() answering false means the ink is unknown, which counts as inked. When it
        // answers true, xmin above xmax is the empty bound that the two zero fills must give.
        EXPECT_EQ(!made->inkBound(&ink) || ink.xmin <= ink.xmax, c.inked);
        made->removeUser(nullptr);
    }
}

TEST_F(BitmapDataCoreTest, ScaledCopyIsKeptUntilThePixelsChange)
{
    auto* core = new BitmapDataCore(player(), 2, 2, false, 0xFFFF0000, true);
    PixelSurface* scaled = core->getScaledSurface(4, 4, 1);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->width(), 4);
    EXPECT_TRUE(core->scaledValid());
    int32_t stride = 0;
    const uint8_t* at = scaled->pixelAddress({ 0, 4, 0, 4 }, &stride);
    ASSERT_NE(at, nullptr);
    // Row 2, column 2 of the enlarged copy. The alpha byte is set before comparing because the
    // source is opaque and that byte is not under test.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(at + 2 * stride)[2] | 0xFF000000u, 0xFFFF0000u);
    EXPECT_EQ(core->getScaledSurface(4, 4, 1), scaled);
    // A write makes the scaled copy stale without dropping it. The next request of the same size
    // returns the same surface, valid again, so an equal pointer says nothing about how fresh the
    // pixels are; scaledValid() does.
    core->setPixel32(0, 0, 0xFF0000FF);
    EXPECT_FALSE(core->scaledValid());
    EXPECT_EQ(core->getScaledSurface(4, 4, 1), scaled);
    EXPECT_TRUE(core->scaledValid());
    // Another size replaces it.
    PixelSurface* other = core->getScaledSurface(3, 3, 1);
    // From here on scaled is not used, because the surface it points to has been replaced.
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->width(), 3);
    core->removeUser(nullptr);
}

TEST_F(BitmapDataCoreTest, NoGpuCopyWithoutAGpuContext)
{
    // Without a GPU context the answer is null, not an error, so callers must be ready for it.
    auto* core = new BitmapDataCore(player(), 2, 2, true, 0, true);
    EXPECT_EQ(core->getGpuCopy(nullptr), nullptr);
    core->removeUser(nullptr);
}

// The face of a GPU-side copy: it takes the pixels itself when it has the
// transfer, and says when the GPU holds newer ones.
class CopyFace final : public QuietCompositor {
public:
    bool takePixels(PixelSurface* source, const SurfaceRect& rect) override
    {
        // The call is recorded even when the face declines. Answering false makes the core write
        // the pixels through the copy's lock, which ends in an upload.
        taken.push_back({ source, rect });
        return transfers;
    }
    // Marks the face as holding newer pixels than the CPU, which makes getGpuCopy() give up the
    // copy it kept.
    void gpuDrewInto() { setNeedsReadback(true); }
    struct Taken {
        PixelSurface* source;
        SurfaceRect rect;
    };
    std::vector<Taken> taken;
    bool transfers = true;
};

// Pixels on the GPU: CPU memory behind a lock whose last unlock is the
// upload.
class GpuCopySurface final : public PixelSurface {
public:
    GpuCopySurface(int32_t width, int32_t height, uint32_t format, uint32_t flags, CopyFace* face)
        : PixelSurface(nullptr, nullptr, width, height, format, flags)
        , memory(size_t(width) * size_t(height), 0xDEADBEEFu)
        , m_face(face)
    {
    }
    bool hasPixels() const override { return true; }
    IGPUCompositing* gpuCompositing() override { return m_face; }
    uint32_t at(int32_t x, int32_t y) const { return memory[size_t(y) * size_t(width()) + size_t(x)]; }
    std::vector<uint32_t> memory;
    int32_t uploads = 0;

protected:
    bool mapPixels() override
    {
        auto* base = reinterpret_cast<uint8_t*>(memory.data());
        // Rows are packed, so the stride is width * 4 bytes; the last argument is the end of the
        // memory.
        setMapping(base, width() * 4, base + memory.size() * 4);
        return true;
    }
    // CPU writes already land in memory, so there is nothing to move and the upload is just
    // counted.
    void commit(uint32_t) override { ++uploads; }

private:
    // Not owned: the face is a member of the context and must outlive the surface. It is null when
    // the context is faceless.
    CopyFace* m_face;
};

// A GPU context's surfaces: CPU ones for the core's own pixels, GPU ones
// (with a face unless faceless) for the copies.
class GpuContext final : public DisplayContext {
public:
    explicit GpuContext(View* view)
        : DisplayContext(view)
        , root(nullptr, nullptr, 8, 8, kSurface32Opaque)
    {
    }
    PixelSurface* getRootSurface() override { return &root; }
    int32_t getContextKind() override { return kGPU; }
    bool resize(const int32_t[2], const int32_t[2]) override { return true; }
    void invalidateRect(int32_t, int32_t, int32_t, int32_t) override { }
    void present(int32_t) override { }
    GPURenderer2D* getGPURenderer() override { return reinterpret_cast<GPURenderer2D*>(&face); }
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override
    {
        // The core's own surfaces are CPU-accessible and leave here uncounted, so copiesMade and
        // lastFlags speak of GPU-side copies alone.
        if (flags & PixelSurface::kCpuAccessible)
            return new MemoryPixelSurface(this, nullptr, width, height, uint32_t(format), flags);
        ++copiesMade;
        lastFlags = flags;
        // One face serves the copies of this context, so its readback mark and its list of taken
        // pixels carry over from one copy to the next.
        return new GpuCopySurface(width, height, uint32_t(format), flags, faceless ? nullptr : &face);
    }
    MemoryPixelSurface root;
    CopyFace face;
    bool faceless = false;
    int32_t copiesMade = 0;
    uint32_t lastFlags = 0;
};

class GpuCopyTest : public BitmapDataCoreTest {
protected:
    GpuCopyTest()
    {
        // This runs before the test body, so cores made there ask this context for their GPU-side
        // copies.
        installDisplayContexts();
        View& view = player()->mainDisplayList()->view();
        client = new GpuContext(&view);
        view.installDisplayContext(client);
    }
    GpuContext* client;
};

// The copy holds the core's pixels, by the face's transfer or through the
// copy's upload, or the backing drawn in (then counted by the cache); it is
// kept until the pixels change or the GPU draws into it.
TEST_F(GpuCopyTest, TheCopyHoldsThePixelsUntilTheyChangeOrTheGpuDrawsIntoIt)
{
    enum Source { kOwnPixelsByTheFace, kOwnPixelsByTheUpload, kBacking };
    for (Source source : { kOwnPixelsByTheFace, kOwnPixelsByTheUpload, kBacking }) {
        SCOPED_TRACE(int(source));
        // The context and the cache live through the three rounds. The list is therefore cleared,
        // and the counts are compared as differences from the start of the round.
        client->face.taken.clear();
        // The face takes the pixels in the first round only; in the other two it declines, so the
        // CPU path is used.
        client->face.transfers = source == kOwnPixelsByTheFace;
        const int32_t madeBefore = client->copiesMade;
        const int32_t cachedBefore = player()->bitmapCache().count(SurfaceCacheItem::kGpuCopy);
        auto bitmap = libraryBitmap(3, 2, 0xFF00FF00, false);
        BitmapDataCore* core = source == kBacking
            ? new BitmapDataCore(player(), bitmap.get())
            : new BitmapDataCore(player(), 3, 2, false, 0xFF00FF00, true);
        // One blue pixel among the green shows that the copy is made from the core's current
        // pixels. The backed core is left alone, since a write would need pixels of its own and
        // end the backing.
        if (source != kBacking)
            core->setPixel32(2, 1, 0xFF0000FF);
        // The cast holds because this context makes a GpuCopySurface for every request without
        // kCpuAccessible.
        auto* copy = static_cast<GpuCopySurface*>(core->getGpuCopy(nullptr));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(client->lastFlags, BitmapDataCore::kGpuSide);
        EXPECT_EQ(copy->width(), 3);
        EXPECT_EQ(copy->format(), uint32_t(kSurface32Opaque));
        EXPECT_FALSE(client->face.needsReadback());
        EXPECT_EQ(copy->lockCount(), 0) << "the copy is not held locked";
        // Making the copy also sets it up as a drawing target: the context's current target is the
        // face, over the copy's width.
        EXPECT_EQ(client->currentTarget().target, &client->face);
        EXPECT_EQ(client->currentTarget().rect.xmax, 3);
        // With the transfer, the face is handed the core's surface and the whole 3x2 area once.
        // The copy's memory keeps its marker word and no upload happens.
        if (source == kOwnPixelsByTheFace) {
            ASSERT_EQ(client->face.taken.size(), 1u);
            EXPECT_EQ(client->face.taken[0].source, core->surface());
            EXPECT_EQ(client->face.taken[0].rect.xmax, 3);
            EXPECT_EQ(client->face.taken[0].rect.ymax, 2);
            EXPECT_EQ(copy->uploads, 0);
            EXPECT_EQ(copy->at(0, 0), 0xDEADBEEFu) << "the face moved the pixels, not the CPU";
        } else {
            // Without the transfer, a single lock and unlock carries the pixels over. Pixel (2,1)
            // is green for the backing and blue for the core that was written to.
            EXPECT_EQ(copy->uploads, 1);
            EXPECT_EQ(copy->at(0, 0) | 0xFF000000u, 0xFF00FF00u);
            EXPECT_EQ(copy->at(2, 1) | 0xFF000000u, source == kBacking ? 0xFF00FF00u : 0xFF0000FFu);
        }
        EXPECT_EQ(player()->bitmapCache().count(SurfaceCacheItem::kGpuCopy) - cachedBefore,
            source == kBacking ? 1 : 0);
        // Kept while current.
        EXPECT_EQ(core->getGpuCopy(nullptr), copy);
        EXPECT_EQ(client->copiesMade - madeBefore, 1);
        // The GPU drew into it: the CPU pixels are older, so a new copy.
        client->face.gpuDrewInto();
        // The count, not the address, shows that this copy is new, as a fresh surface may be
        // allocated where the old one was.
        EXPECT_NE(core->getGpuCopy(nullptr), nullptr);
        EXPECT_EQ(client->copiesMade - madeBefore, 2);
        // Changed pixels: another.
        core->commitChanges();
        core->setPixel32(0, 0, 0xFFFF0000);
        auto* changed = static_cast<GpuCopySurface*>(core->getGpuCopy(nullptr));
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(client->copiesMade - madeBefore, 3);
        // In the first round the face took the pixels, so the copy's memory still holds the marker
        // word and cannot be compared.
        if (source != kOwnPixelsByTheFace) {
            EXPECT_EQ(changed->at(0, 0) | 0xFF000000u, 0xFFFF0000u);
        }
        core->removeUser(nullptr);
        // Releasing the core must also take its counted copy out of the cache, or the count would
        // grow with each backed core.
        EXPECT_EQ(player()->bitmapCache().count(SurfaceCacheItem::kGpuCopy), cachedBefore);
    }
}

// A GPU surface without a compositing face is no copy: null, and not asked
// for again until the pixels change; nothing to copy gives null alike.
TEST_F(GpuCopyTest, ACopyWithoutAFaceOrPixelsIsNullUntilThePixelsChange)
{
    client->faceless = true;
    auto* core = new BitmapDataCore(player(), 2, 2, true, 0, true);
    EXPECT_EQ(core->getGpuCopy(nullptr), nullptr);
    // The second request must not ask the context again: the failure is remembered, and copiesMade
    // stays at 1.
    EXPECT_EQ(core->getGpuCopy(nullptr), nullptr);
    EXPECT_EQ(client->copiesMade, 1);
    // The write is what clears the remembered failure, so it comes before the request that expects
    // a copy.
    core->setPixel32(0, 0, 0xFFFFFFFF);
    client->faceless = false;
    EXPECT_NE(core->getGpuCopy(nullptr), nullptr);
    EXPECT_EQ(client->copiesMade, 2);
    // A disposed core has nothing to copy, so it answers null before any surface is asked for and
    // the count stays at 2. The core itself still has to be released.
    core->dispose();
    EXPECT_EQ(core->getGpuCopy(nullptr), nullptr);
    EXPECT_EQ(client->copiesMade, 2);
    core->removeUser(nullptr);
}

TEST_F(BitmapDataCoreTest, UsersAreInvalidatedAndLeaveTheTable)
{
    auto* core = new BitmapDataCore(player(), 3, 3, true, 0, true);
    SObject* first = node();
    SObject* second = node();
    core->addUser(first);
    core->addUser(second);
    // Creating the core counts as one hold and the two nodes add one each.
    EXPECT_EQ(core->refCount(), 3);
    core->markChanged({ 0, 1, 0, 1 }, true);
    EXPECT_TRUE(first->hasFlag(SObject::kContentChanged));
    EXPECT_TRUE(second->hasFlag(SObject::kContentChanged));
    core->removeUser(first);
    // The first mark set this flag, so it is cleared before the second mark; otherwise it would
    // look as if the removed node had been told again.
    first->setFlag(SObject::kContentChanged, false);
    core->markChanged({ 0, 1, 0, 1 }, true);
    EXPECT_FALSE(first->hasFlag(SObject::kContentChanged));
    core->removeUser(second);
    EXPECT_EQ(core->refCount(), 1);
    core->removeUser(nullptr);
}

TEST_F(BitmapDataCoreTest, DisposeKeepsTheCoreForItsHolders)
{
    auto* core = new BitmapDataCore(player(), 2, 2, true, 0, true);
    // The core is made script-owned and its memory is reported first, so that the 0 bytes expected
    // after dispose() cover a core that takes part in the accounting.
    core->setScriptOwned(true);
    core->updateMemoryAccounting();
    // A second hold without a node. It keeps the core readable after dispose(), and it is why two
    // removeUser(nullptr) calls follow.
    core->addUser(nullptr);
    core->dispose();
    EXPECT_FALSE(core->hasPixels());
    EXPECT_EQ(core->getWidth(), 0);
    EXPECT_EQ(core->reportedBytes(), 0u);
    core->removeUser(nullptr);
    core->removeUser(nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
