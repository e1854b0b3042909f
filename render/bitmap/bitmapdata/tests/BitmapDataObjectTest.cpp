// render/bitmap/bitmapdata/tests/BitmapDataObjectTest.cpp: construction,
// copying, size, single pixels, lock and dispose of script bitmap data.
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"

#include "gen/playervm/PlayerTestBlocks.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/BitmapNodeHooks.h"
#include "player/display/GpuPathBuilder.h"
#include "player/display/VectorDrawing.h"
#include "player/display/natives/BitmapObject.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/drawing/BitmapSource.h"
#include "render/software/drawing/GraphicsNatives.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

namespace tvmplus::player_vm_test {
namespace {

// Checks script bitmap data at two levels: through the script-visible calls, and through the core
// beneath, whose reference count, backing bitmap and reported bytes show who holds the pixels and
// when they are made. Display nodes and drawings register references on a core, and their change
// flags and rectangles show whether a write was announced. Tests clear such a flag or rectangle
// before the step they measure, because an earlier step may have set it. The suite for linked
// classes derives from this one and adds a library bitmap.
class BitmapDataObjectTest : public BitmapDataFixture { };

TEST_F(BitmapDataObjectTest, RefusedSizesRaiseInvalidBitmapData)
{
    struct Case {
        int version;
        int32_t width, height;
        bool made;
    };
    // Both the side and the area count, and the version decides how much. Version 9 takes 2880 x 1
    // but not 3000 x 3000. In version 10 a side of 8191 passes and 8192 fails, even with a height
    // of 1. The last row, 8191 x 2048, is 16,775,168 pixels and is made, while 4096 x 4096 is
    // 16,777,216 and is refused even in version 12.
    const Case cases[] = {
        { 10, 0, 1, false },
        { 10, 1, 0, false },
        { 10, -5, 10, false },
        { 9, 3000, 3000, false },
        { 9, 2880, 1, true },
        { 10, 8192, 1, false },
        { 12, 4096, 4096, false },
        { 10, 8191, 2048, true },
    };
    for (const Case& c : cases) {
        // Set before the constructor runs, because the size rule depends on it. The player is
        // shared by all rows, so each row sets its own version.
        player()->setRootMovieVersion(c.version);
        std::string message;
        const int32_t id = raised([&] { bitmap(c.width, c.height); }, &message);
        // raised gives 0 when nothing was raised, so one comparison covers both outcomes.
        EXPECT_EQ(id, c.made ? 0 : 2015) << c.width << " x " << c.height << " in version " << c.version;
        if (!c.made) {
            EXPECT_EQ(message, "Error #2015: Invalid BitmapData.");
        }
    }
}

TEST_F(BitmapDataObjectTest, FillIsPremultipliedOnlyWhenTransparent)
{
    BitmapDataObject* transparent = bitmap(2, 2, true, 0x80FF0000);
    BitmapDataObject* opaque = bitmap(2, 2, false, 0x80FF0000);
    // Alpha 0x80 is 128, so red 255 becomes 255 * 128 / 255 = 128, or 0x80. The opaque bitmap
    // instead has its alpha forced to 0xFF and keeps red at full strength.
    EXPECT_EQ(stored(transparent, 1, 1), 0x80800000u);
    EXPECT_EQ(stored(opaque, 1, 1), 0xFFFF0000u);
    EXPECT_TRUE(transparent->getTransparent());
    EXPECT_FALSE(opaque->getTransparent());
    // The sized surface asks for main pixels, CPU access, for script.
    EXPECT_EQ(surfaces->lastFlags, 0x10101u);
}

TEST_F(BitmapDataObjectTest, CloneCopiesPixelsIntoAPlainBitmapData)
{
    BitmapDataObject* original = bitmap(3, 2, true, 0x80FF0000);
    // One pixel differs from the fill, so a clone that merely repeated the fill would be caught.
    original->setPixel32(2, 1, 0xFF00FF00);
    BitmapDataObject* copy = hold(original->clone());
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->getWidth(), 3);
    EXPECT_EQ(copy->getHeight(), 2);
    EXPECT_EQ(copy->getPixel32(2, 1), 0xFF00FF00u);
    // The stored word is 0x80800000; dividing by alpha gives 128 * 255 / 128 = 255, so this colour
    // survives the round trip exactly.
    EXPECT_EQ(copy->getPixel32(0, 0), 0x80FF0000u);
    EXPECT_EQ(copy->vtable(), platformClass(platformlib::classes::BitmapData)->ivtable());
    // Writing the copy leaves the original alone.
    copy->setPixel32(0, 0, 0);
    EXPECT_EQ(original->getPixel32(0, 0), 0x80FF0000u);
}

TEST_F(BitmapDataObjectTest, CollectorHearsOfTheSurfacesWhileTheyAreHeld)
{
    VHgc::GC* gc = player()->gc();
    // The count covers the whole collector, so the checks below compare against this starting
    // value and not against zero.
    const uint64_t before = gc->externalBytes(1);
    // Another bitmap's bytes, which nothing below may take back.
    BitmapDataObject* kept = bitmap(4, 4);
    BitmapDataObject* b = bitmap(10, 5);
    BitmapDataCore* core = b->bitmapCore();
    // Four bytes a pixel: 10 * 5 * 4 = 200, and the 4 x 4 bitmap above adds 64.
    EXPECT_EQ(core->reportedBytes(), 200u);
    EXPECT_EQ(gc->externalBytes(1), before + 64 + 200);
    EXPECT_GE(b->memorySize(), 200u);
    // A scaled copy counts too.
    ASSERT_NE(core->getScaledSurface(4, 2, 1), nullptr);
    // The scaled copy is 4 x 2, so it adds 4 * 2 * 4 = 32 bytes to the 200.
    EXPECT_EQ(core->reportedBytes(), 232u);
    // Dispose frees the surfaces, so their bytes leave the count at once,
    // though the object and its core live on; a second dispose, a new core
    // and the old core's destructor take nothing more.
    core->addUser(nullptr);
    b->dispose();
    EXPECT_EQ(core->reportedBytes(), 0u);
    EXPECT_EQ(gc->externalBytes(1), before + 64);
    EXPECT_LT(b->memorySize(), 200u);
    b->dispose();
    auto* empty = new BitmapDataCore(player());
    empty->addUser(nullptr);
    b->attachCore(empty);
    EXPECT_EQ(gc->externalBytes(1), before + 64);
    // Gives back the extra user taken before dispose. The core reported 0 bytes by then, so
    // subtracting its original 200 again would show up as a lower total here.
    core->removeUser(nullptr);
    EXPECT_EQ(gc->externalBytes(1), before + 64);
    EXPECT_EQ(kept->bitmapCore()->reportedBytes(), 64u);
}

TEST_F(BitmapDataObjectTest, SinglePixels)
{
    BitmapDataObject* b = bitmap(2, 2, true, 0);
    // Reads outside the bitmap give 0 and do not raise. The row index 2 is already outside, since
    // rows run from 0 to 1.
    EXPECT_EQ(b->getPixel32(-1, 0), 0u);
    EXPECT_EQ(b->getPixel32(0, 2), 0u);
    b->setPixel32(0, 0, 0x80FF0000);
    EXPECT_EQ(stored(b, 0, 0), 0x80800000u);
    EXPECT_EQ(b->getPixel32(0, 0), 0x80FF0000u);
    // getPixel drops the alpha: 0x80FF0000 reads as 0x00FF0000, with the colour already divided
    // back to full red.
    EXPECT_EQ(b->getPixel(0, 0), 0x00FF0000u);
    // setPixel keeps the stored alpha: 0 here.
    b->setPixel(1, 0, 0x00FF00);
    EXPECT_EQ(stored(b, 1, 0), 0u);
    // Outside: nothing changes.
    b->setPixel32(2, 0, 0xFFFFFFFF);
    b->setPixel32(0, -1, 0xFFFFFFFF);
    EXPECT_EQ(stored(b, 1, 1), 0u);

    BitmapDataObject* opaque = bitmap(1, 1, false, 0);
    // The alpha kept by setPixel is 0xFF in an opaque bitmap, so the same green that vanished
    // above is stored whole.
    opaque->setPixel(0, 0, 0x00FF00);
    EXPECT_EQ(stored(opaque, 0, 0), 0xFF00FF00u);
    // The alpha given, 0x00, is ignored by an opaque bitmap; the pixel reads back with 0xFF.
    opaque->setPixel32(0, 0, 0x00123456);
    EXPECT_EQ(opaque->getPixel32(0, 0), 0xFF123456u);
}

TEST_F(BitmapDataObjectTest, RectIsMadeFromTheSize)
{
    BitmapDataObject* b = bitmap(7, 3);
    ScriptObject* r = BitmapData_get_rect(b, nullptr);
    // SRECT lists xmin, xmax, ymin, ymax, so a width of 7 and a height of 3 become { 0, 7, 0, 3 }.
    const SRECT bounds = rectangleToIntegerRect(r);
    EXPECT_EQ(bounds, (SRECT { 0, 7, 0, 3 }));
}

TEST_F(BitmapDataObjectTest, LockDefersNotificationUntilUnlock)
{
    BitmapDataObject* b = bitmap(4, 3);
    // This definition is declared before the reference, so it outlives it when the test ends.
    CharacterDefinition shows;
    shows.kind = CharacterDefinition::kBitmapShape;
    SObject* node = SObject::create(core()->gc(), &shows);
    keep(node);
    auto reference = std::make_unique<BitmapReference>(b->bitmapCore(), node, nullptr);
    // One count is the script object's, the other the reference's.
    EXPECT_EQ(b->bitmapCore()->refCount(), 2);

    b->setPixel32(1, 1, 0xFFFFFFFF);
    // Pixel (1, 1) covers { 1, 2, 1, 2 }; a pixel more on each side makes { 0, 3, 0, 3 }.
    EXPECT_EQ(reference->pendingChange, (SRECT { 0, 3, 0, 3 }));
    EXPECT_TRUE(node->hasFlag(SObject::kPixelsChanged));

    // Emptied by hand so that whatever appears next comes from the locked section alone.
    reference->pendingChange = SRECT {};
    b->lock();
    b->setPixel32(0, 0, 0xFF000000);
    b->setPixel32(3, 2, 0xFF000000);
    // Two writes under the lock have announced nothing so far.
    EXPECT_TRUE(reference->pendingChange.isEmpty());
    b->unlock(nullptr);
    // Once, for the whole bitmap.
    EXPECT_EQ(reference->pendingChange, (SRECT { -1, 5, -1, 4 }));
    // The lock holds back the announcement only; the pixels themselves are written.
    EXPECT_EQ(b->getPixel32(3, 2), 0xFF000000u);

    // Destroying the reference takes its user off the core, leaving the script object's.
    reference.reset();
    EXPECT_EQ(b->bitmapCore()->refCount(), 1);
}

TEST_F(BitmapDataObjectTest, PendingChangeGrowsByAPixel)
{
    struct Case {
        SRECT pending, change, expected;
    };
    // Only the new change is grown, then joined to what is pending. In the first row { 0, 1, 0, 1
    // } grows to { -1, 2, -1, 2 }, and the union with { 10, 20, 5, 6 } is { -1, 20, -1, 6 }. With
    // nothing pending the grown change stands alone. An empty change leaves the pending rectangle
    // exactly as it was, without growing it.
    const Case cases[] = {
        { { 10, 20, 5, 6 }, { 0, 1, 0, 1 }, { -1, 20, -1, 6 } },
        { {}, { 3, 4, 7, 8 }, { 2, 5, 6, 9 } },
        { { 1, 2, 3, 4 }, {}, { 1, 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        SRECT pending = c.pending;
        growChangeRect(&pending, c.change);
        EXPECT_EQ(pending, c.expected);
    }
}

TEST_F(BitmapDataObjectTest, DisposedBitmapRaisesExceptOnSecondDispose)
{
    BitmapDataObject* b = bitmap(2, 2);
    b->dispose();
    EXPECT_EQ(raised([&] { b->getWidth(); }), 2015);
    EXPECT_EQ(raised([&] { b->getHeight(); }), 2015);
    EXPECT_EQ(raised([&] { b->getPixel32(0, 0); }), 2015);
    EXPECT_EQ(raised([&] { b->lock(); }), 2015);
    EXPECT_EQ(raised([&] { b->clone(); }), 2015);
    // Disposing again is harmless and raises nothing, unlike the other calls on a disposed bitmap
    // above.
    EXPECT_EQ(raised([&] { b->dispose(); }), 0);
    EXPECT_TRUE(b->isDisposed());
    // Asking for a fill reference reports the disposed state by null instead of an error, so
    // callers have to check the result.
    EXPECT_EQ(b->newBitmapReference(nullptr), nullptr);
}

// A drawing's bitmap fill finds a live BitmapData's core through the
// resolver this target registers; null and a disposed BitmapData are told
// apart for their errors.
TEST_F(BitmapDataObjectTest, DrawingFillsResolveScriptBitmapData)
{
    // The drawing code reaches bitmap data through this function pointer, so it must be registered
    // before a fill can resolve a script object.
    const graphics::BitmapResolver resolve = graphics::bitmapResolver();
    ASSERT_NE(resolve, nullptr);
    BitmapDataObject* live = bitmap(2, 2);
    EXPECT_EQ(resolve(live).status, graphics::BitmapLookup::kFound);
    EXPECT_EQ(resolve(live).core, static_cast<SBitmapCore*>(live->bitmapCore()));
    EXPECT_EQ(resolve(nullptr).status, graphics::BitmapLookup::kNull);
    // A second bitmap is disposed so that the live one keeps its core for the checks above.
    BitmapDataObject* gone = bitmap(2, 2);
    gone->dispose();
    EXPECT_EQ(resolve(gone).status, graphics::BitmapLookup::kDisposed);
}

// Another object in place of a BitmapData or a Shader is refused at the
// call, by Graphics and by the graphics data classes alike.
TEST_F(BitmapDataObjectTest, BitmapAndShaderParametersTakeOnlyTheirClasses)
{
    ClassClosure* shapeType = platformClass(platformlib::classes::Shape);
    Atom shapeArgs[1] = { shapeType->toAtom() };
    ScriptObject* shape = hold(atomPointer<ScriptObject>(shapeType->construct(0, shapeArgs)));
    const Atom graphics = toplevel->getPublicProperty(shape->toAtom(), str("graphics"));
    // A Rectangle stands for any object of the wrong class.
    const Atom other = rect(0, 0, 1, 1)->toAtom();
    const auto callGraphics = [&](const char* name, Atom argument) {
        // The native runs with a frame carrying the toplevel's code context; the guard removes it
        // again even when the call raises.
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        // The Graphics object is the receiver in slot 0, so the argument count is 1.
        Atom argv[2] = { graphics, argument };
        atomPointer<ScriptObject>(toplevel->getPublicProperty(graphics, str(name)))->call(1, argv);
    };
    const auto construct = [&](const char* className, Atom argument) {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        const Atom type = toplevel->getDefinitionByName(nullptr, str(className));
        // For a constructor the class itself takes the receiver's slot.
        Atom argv[2] = { type, argument };
        return atomPointer<ScriptObject>(type)->construct(1, argv);
    };
    for (const char* name : { "beginBitmapFill", "lineBitmapStyle", "beginShaderFill", "lineShaderStyle" })
        EXPECT_EQ(raised([&] { callGraphics(name, other); }), 1034) << name;
    // The same call with a real BitmapData passes, which shows that 1034 above comes from the
    // argument and not from the way the call is made.
    EXPECT_EQ(raised([&] { callGraphics("beginBitmapFill", bitmap(2, 2)->toAtom()); }), 0);
    for (const char* name : { "vexa.display.GraphicsBitmapFill", "vexa.display.GraphicsShaderFill" })
        EXPECT_EQ(raised([&] { construct(name, other); }), 1034) << name;
    // Kept outside the lambda because the property setter is tried on the finished object: the
    // type is checked on assignment as well as in the constructor.
    Atom fill = kNullObjectAtom;
    EXPECT_EQ(
        raised([&] { fill = construct("vexa.display.GraphicsBitmapFill", bitmap(1, 1)->toAtom()); }), 0);
    EXPECT_EQ(raised([&] { toplevel->setPublicProperty(fill, str("bitmapData"), other); }), 1034);
}

TEST_F(BitmapDataObjectTest, WrapCoreHoldsOneMoreReference)
{
    auto* core = new BitmapDataCore(player(), 2, 1, true, 0xFF0000FF, false);
    BitmapDataObject* b = hold(BitmapDataObject::wrapCore(toplevel, core));
    // The creator's reference and the one wrapCore adds for the script object.
    EXPECT_EQ(core->refCount(), 2);
    EXPECT_TRUE(core->scriptOwned());
    // Drops the creator's reference. The script object's alone must now keep the pixels alive for
    // the reads below.
    core->removeUser(nullptr);
    EXPECT_EQ(b->getPixel32(1, 0), 0xFF0000FFu);
    EXPECT_EQ(b->getWidth(), 2);
}

TEST_F(BitmapDataObjectTest, FillReferenceHoldsTheCore)
{
    BitmapDataObject* b = bitmap(2, 2);
    BitmapReference* reference = b->newBitmapReference(nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->core, b->bitmapCore());
    EXPECT_EQ(b->bitmapCore()->refCount(), 2);
    // The caller owns what newBitmapReference returns, and deleting it releases the core.
    delete reference;
    EXPECT_EQ(b->bitmapCore()->refCount(), 1);
    // A reference filled in field by field registers nothing.
    {
        BitmapReference plain;
        plain.core = b->bitmapCore();
    }
    // The destructor of the plain reference has run at the end of the block. Had it released a
    // user it never registered, the count would now be below 1.
    EXPECT_EQ(b->bitmapCore()->refCount(), 1);
}

// What the GPU walk of a drawing hands its builder: nothing is kept.
class DiscardingPathBuilder final : public GpuPathBuilder {
public:
    // Empty bodies are enough: the test looks at what the walk does to the fill's core, not at the
    // paths it emits.
    void beginBatch() override { }
    void setFillStyle(int32_t) override { }
    void setStrokeStyle(int32_t) override { }
    void moveTo(float, float) override { }
    void lineTo(float, float) override { }
    void quadTo(float, float, float, float) override { }
    void triangles(const float*, uint32_t, const int32_t*, uint32_t, const float*, uint32_t, int32_t) override
    {
    }
    bool finishBatch() override { return false; }
};

// A drawing's bitmap fill of a BitmapData holds its core while the drawing
// shows it and hears of its changes. Bitmap data still showing a library
// bitmap gets pixels of its own when a fill takes it, and a fill's core that
// still has such pending changes gets them before the GPU walk reads it.
TEST_F(BitmapDataObjectTest, ADrawingsBitmapFillHoldsItsBitmapDataAndCommitsItsPendingChanges)
{
    SBitmapCore library;
    ASSERT_TRUE(library.setup(SBitmapCore::kFormat32, 2, 2));
    // The pixel buffer is written only between lockBits and unlockBits.
    library.lockBits(true);
    // Each row is addressed through rowBytes, so the loop does not depend on rows being exactly
    // two pixels long in memory.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            reinterpret_cast<uint32_t*>(library.getPixelBuffer() + y * library.rowBytes())[x] = 0xFF00FF00u;
    library.unlockBits();
    // Makes a core that still shows the library bitmap and whose single user is a held script
    // object. With the creator's reference dropped, a fill that takes the core shows up as a count
    // of exactly 2.
    const auto showingTheLibraryBitmap = [&] {
        auto* backed = new BitmapDataCore(player(), &library);
        hold(BitmapDataObject::wrapCore(toplevel, backed));
        backed->removeUser(nullptr);
        EXPECT_EQ(backed->refCount(), 1);
        EXPECT_NE(backed->backing(), nullptr);
        return backed;
    };
    const auto newNode = [&] {
        SObject* node = SObject::create(core()->gc(), nullptr);
        keep(node);
        return node;
    };

    // Through the drawing API.
    BitmapDataCore* filled = showingTheLibraryBitmap();
    SObject* node = newNode();
    EXPECT_FALSE(graphics::bitmapStyle(node, false, filled, nullptr, true, false).failed());
    EXPECT_EQ(filled->refCount(), 2);
    // Taking the fill gave the core its own pixels, so the backing is gone; the next line checks
    // that the library's green was copied over.
    EXPECT_EQ(filled->backing(), nullptr);
    EXPECT_EQ(filled->getPixel32(1, 1), 0xFF00FF00u);
    // Setting up the fill may have raised this flag already, so it is cleared to let the pixel
    // write be the only cause.
    node->setFlag(SObject::kContentChanged, false);
    filled->setPixel32(0, 0, 0xFF0000FF);
    EXPECT_TRUE(node->hasFlag(SObject::kContentChanged));
    // Cleared, the drawing lets go of the core.
    node->vectorDrawing()->clear(node);
    EXPECT_EQ(filled->refCount(), 1);

    // A fill whose core still has pending changes, before the GPU walk.
    BitmapDataCore* pending = showingTheLibraryBitmap();
    SObject* drawn = newNode();
    // Handing the reference straight to the drawing skips the step in bitmapStyle that commits the
    // pixels, so the core reaches the walk with its backing still in place.
    drawn->ensureVectorDrawing()->beginBitmapFill(
        drawn, std::make_unique<BitmapReference>(pending, drawn, nullptr), MATRIX {}, false, false, false);
    EXPECT_NE(pending->backing(), nullptr);
    // Cleared so that the flag found after the walk can only come from the commit made during it.
    drawn->setFlag(SObject::kContentChanged, false);
    DiscardingPathBuilder builder;
    drawn->vectorDrawing()->buildGpuPaths(builder);
    // The walk committed the pixels first: the backing is gone, the node was told, and the colour
    // is still the library's.
    EXPECT_EQ(pending->backing(), nullptr);
    EXPECT_TRUE(drawn->hasFlag(SObject::kContentChanged));
    EXPECT_EQ(pending->getPixel32(1, 1), 0xFF00FF00u);
    drawn->vectorDrawing()->clear(drawn);
    EXPECT_EQ(pending->refCount(), 1);
}

TEST_F(BitmapDataObjectTest, ABitmapShowsABitmapDataAndHearsOfItsChanges)
{
    BitmapDataObject* data = bitmap(3, 2);
    ClassClosure* type = platformClass(580);
    Atom argv[2] = { type->toAtom(), data->toAtom() };
    auto* shown = hold(static_cast<BitmapObject*>(atomPointer<ScriptObject>(type->construct(1, argv))));
    ASSERT_NE(shown->node(), nullptr);
    EXPECT_EQ(shown->bitmapCore(), data->bitmapCore());
    EXPECT_EQ(shown->getBitmapData(), data->toAtom());
    // Node bounds are in twentieths of a pixel: 3 * 20 = 60 wide and 2 * 20 = 40 high.
    EXPECT_EQ(shown->node()->bounds, (SRECT { 0, 60, 0, 40 }));
    EXPECT_EQ(data->bitmapCore()->refCount(), 2);
    // Showing the bitmap may have set the flag, so it is cleared before the write that is being
    // tested.
    shown->node()->setFlag(SObject::kPixelsChanged, false);
    // The object's own notification needs a users table, which the Bitmap
    // made.
    data->setPixel32(0, 0, 0xFF000000);
    EXPECT_TRUE(shown->node()->hasFlag(SObject::kPixelsChanged));
    // Another bitmap lets go of this one.
    shown->setBitmapData(kNullObjectAtom);
    EXPECT_EQ(data->bitmapCore()->refCount(), 1);
    // A disposed BitmapData, or another object, is refused.
    BitmapDataObject* disposed = bitmap(1, 1);
    disposed->dispose();
    // Both a disposed BitmapData and an object of another class give 2015 from this setter, where
    // the graphics calls raise 1034 for the wrong class.
    EXPECT_EQ(raised([&] { shown->setBitmapData(disposed->toAtom()); }), 2015);
    EXPECT_EQ(raised([&] { shown->setBitmapData(rect(0, 0, 1, 1)->toAtom()); }), 2015);
}

TEST_F(BitmapDataObjectTest, ToplevelFindsTheCoreOfABitmapDataOrABitmap)
{
    BitmapDataObject* data = bitmap(2, 2);
    EXPECT_EQ(toplevel->toBitmapData(data->toAtom()), data->bitmapCore());
    ClassClosure* type = platformClass(580);
    Atom argv[2] = { type->toAtom(), data->toAtom() };
    Atom shown = type->construct(1, argv);
    hold(atomPointer<ScriptObject>(shown));
    // Given a Bitmap, the lookup goes on to the BitmapData it shows and returns that same core.
    EXPECT_EQ(toplevel->toBitmapData(shown), data->bitmapCore());
    std::string message;
    EXPECT_EQ(raised([&] { toplevel->toBitmapData(rect(0, 0, 1, 1)->toAtom()); }, &message), 2005);
    EXPECT_EQ(message, "Error #2005: Parameter 0 is of the incorrect type. Should be type BitmapData.");
    EXPECT_EQ(raised([&] { toplevel->toBitmapData(kNullObjectAtom); }), 2005);
    data->dispose();
    // The Bitmap itself is still alive, but the data it shows has been disposed, so no core is
    // found. The error is 2005 here too, not the 2015 that calls on the disposed object raise.
    EXPECT_EQ(raised([&] { toplevel->toBitmapData(shown); }), 2005);
}

// The whole body is a try block, so a script error raised anywhere in it fails the test with its
// message.
TEST_F(BitmapDataObjectTest, CloneOfASubclassIsAPlainBitmapData)
try {
    core()->executeBytecodeBlock(
        playerblocks::kBitmapSubclassBlock, sizeof playerblocks::kBitmapSubclassBlock, &movie, true);
    core()->runDeferredInitialisers();
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    const Atom tileClass = toplevel->getDefinitionByName(nullptr, str("TileBitmap"));
    ASSERT_TRUE(atomIsObject(tileClass));
    Atom argv[1] = { tileClass };
    auto* tile = dynamic_cast<BitmapDataObject*>(
        atomPointer<ScriptObject>(atomPointer<ScriptObject>(tileClass)->construct(0, argv)));
    ASSERT_NE(tile, nullptr);
    hold(tile);
    // No arguments were passed, so the width of 1 comes from the subclass's own constructor.
    EXPECT_EQ(tile->getWidth(), 1);
    tile->setPixel32(0, 0, 0x80FF0000);
    BitmapDataObject* copy = hold(tile->clone());
    // The copy has BitmapData's own traits and not the subclass's, yet carries the pixels written
    // through the subclass instance.
    EXPECT_NE(copy->traits(), tile->traits());
    EXPECT_EQ(copy->traits(), platformClass(platformlib::classes::BitmapData)->ivtable()->traits())
        << "a plain BitmapData";
    EXPECT_EQ(copy->getPixel32(0, 0), 0x80FF0000u);
} catch (const ScriptException& e) {
    FAIL() << messageOf(e);
}

// The two linked classes of the subclass block over one library bitmap.
class LinkedBitmapTest : public BitmapDataObjectTest {
protected:
    LinkedBitmapTest()
    {
        core()->executeBytecodeBlock(
            playerblocks::kBitmapSubclassBlock, sizeof playerblocks::kBitmapSubclassBlock, &movie, true);
        core()->runDeferredInitialisers();
        auto pixels = std::make_shared<SBitmapCore>();
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(pixels->setup(SBitmapCore::kFormat32, 3, 2));
        pixels->lockBits(true);
        // Each pixel encodes its place: the column goes into red and the row into blue, on full
        // alpha. (2, 1) gives 0xFF020001, so a swapped or shifted copy is easy to spot.
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                reinterpret_cast<uint32_t*>(pixels->getPixelBuffer() + int64_t(y) * pixels->rowBytes())[x]
                    = 0xFF000000u | uint32_t(x << 16 | y);
        pixels->unlockBits();
        library.kind = CharacterDefinition::kBitmap;
        // The definitions name the same movie that the tests pass to bindSymbolClass.
        library.movie = &movie;
        library.bitmapCore = std::move(pixels);
        sprite.kind = CharacterDefinition::kSprite;
        sprite.movie = &movie;
    }
    // Constructs the named class without arguments and holds the result. A script error passes
    // through to the caller, and so does the plain ScriptObject type, which callers narrow with
    // dynamic_cast.
    ScriptObject* make(const char* className)
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        const Atom type = toplevel->getDefinitionByName(nullptr, str(className));
        Atom argv[1] = { type };
        return hold(atomPointer<ScriptObject>(atomPointer<ScriptObject>(type)->construct(0, argv)));
    }
    CharacterDefinition library;
    CharacterDefinition sprite;
};

TEST_F(LinkedBitmapTest, ALinkedBitmapDataShowsItsLibraryBitmapWhateverItsArguments)
try {
    // Bound before the instance is made, since construction is where the library bitmap is picked
    // up.
    ASSERT_TRUE(core()->bindSymbolClass(&movie, &library, str("TileBitmap")));
    auto* tile = dynamic_cast<BitmapDataObject*>(make("TileBitmap"));
    ASSERT_NE(tile, nullptr);
    // Taken after construction, so the comparison below covers the size and transparency getters:
    // they must answer without asking for a surface.
    const int32_t madeBefore = surfaces->made;
    // Unlinked, the same class gives a width of 1; here the library bitmap's 3 x 2 wins over what
    // the constructor passes.
    EXPECT_EQ(tile->getWidth(), 3);
    EXPECT_EQ(tile->getHeight(), 2);
    EXPECT_FALSE(tile->getTransparent());
    EXPECT_EQ(tile->bitmapCore()->backing(), library.bitmapCore.get());
    EXPECT_EQ(surfaces->made, madeBefore) << "no pixels of its own until they are read";
    EXPECT_EQ(tile->getPixel32(2, 1), 0xFF020001u);
    tile->setPixel32(0, 0, 0xFF123456);
    EXPECT_EQ(tile->getPixel32(0, 0), 0xFF123456u);
    // Once the bitmap data has pixels of its own it no longer refers to the library bitmap.
    EXPECT_EQ(tile->bitmapCore()->backing(), nullptr);
    // The library's pixels stay as drawn for the next instance.
    auto* next = dynamic_cast<BitmapDataObject*>(make("TileBitmap"));
    // A fresh instance still reads the library's (0, 0), which is 0xFF000000, and not the
    // 0xFF123456 written to the first one.
    EXPECT_EQ(next->getPixel32(0, 0), 0xFF000000u);
} catch (const ScriptException& e) {
    FAIL() << messageOf(e);
}

TEST_F(LinkedBitmapTest, ALinkedBitmapShowsANewBitmapDataOfItsLibraryBitmap)
{
    ASSERT_TRUE(core()->bindSymbolClass(&movie, &library, str("TileImage")));
    BitmapObject* image = nullptr;
    ASSERT_EQ(raised([&] { image = dynamic_cast<BitmapObject*>(make("TileImage")); }), 0);
    ASSERT_NE(image, nullptr);
    auto* shown = dynamic_cast<BitmapDataObject*>(atomPointer<ScriptObject>(image->getBitmapData()));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getWidth(), 3);
    EXPECT_EQ(image->node()->bounds.xmax, 3 * 20);
    // The image and its bitmap data share one core, which is why a write through the data reaches
    // what the node draws.
    EXPECT_EQ(image->bitmapCore(), shown->bitmapCore());
    // The node draws the library's pixels until the bitmap data has its own.
    EXPECT_EQ(bitmapNodeSource(image->node()).bitmap, library.bitmapCore.get());
    // The first write gives the core its own pixels, and the node's source moves from the library
    // bitmap to the core.
    shown->setPixel32(0, 0, 0xFF000000);
    EXPECT_EQ(bitmapNodeSource(image->node()).bitmap, shown->bitmapCore());
}

TEST_F(LinkedBitmapTest, ATimelineBitmapOfALinkedBitmapShowsAnInstanceOfItsClass)
try {
    ASSERT_TRUE(core()->bindSymbolClass(&movie, &library, str("TileBitmap")));
    // Describes a shape filled with the library bitmap; its bounds are the 3 x 2 pixels in
    // twentieths, 60 by 40.
    CharacterDefinition placed;
    placed.kind = CharacterDefinition::kBitmapShape;
    placed.movie = &movie;
    placed.bitmapFill = &library;
    placed.bounds = placed.edgeBounds = SRECT { 0, 60, 0, 40 };
    SObject* node = SObject::create(core()->gc(), &placed);
    keep(node);
    auto* shown = dynamic_cast<BitmapObject*>(core()->constructTimelineObject(node, false));
    ASSERT_NE(shown, nullptr);
    hold(shown);
    auto* data = dynamic_cast<BitmapDataObject*>(atomPointer<ScriptObject>(shown->getBitmapData()));
    ASSERT_NE(data, nullptr);
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    const Atom tileClass = toplevel->getDefinitionByName(nullptr, str("TileBitmap"));
    // The placed bitmap shows an instance of the linked class itself, not a plain BitmapData.
    EXPECT_TRUE(atomPointer<ClassClosure>(tileClass)->isInstance(data->toAtom()));
    EXPECT_EQ(data->getWidth(), 3);
    // Column 1 and row 1 encode as 0xFF010001, so the instance really reads the library's pixels.
    EXPECT_EQ(data->getPixel32(1, 1), 0xFF010001u);
    EXPECT_EQ(shown->bitmapCore(), data->bitmapCore());
    node->setScriptObject(nullptr);
} catch (const ScriptException& e) {
    FAIL() << messageOf(e);
}

TEST_F(LinkedBitmapTest, AnUnlinkedBitmapShowsNothingAndALinkedSpriteIsRefused)
{
    BitmapObject* image = nullptr;
    // Nothing is bound yet, so the constructor succeeds and the image simply has null bitmap data.
    ASSERT_EQ(raised([&] { image = dynamic_cast<BitmapObject*>(make("TileImage")); }), 0);
    EXPECT_EQ(image->getBitmapData(), kNullObjectAtom);
    // The class binds once, so the refusal comes last.
    ASSERT_TRUE(core()->bindSymbolClass(&movie, &sprite, str("TileImage")));
    // Binding a sprite to the class succeeds; the error comes only when an instance is
    // constructed.
    EXPECT_EQ(raised([&] { make("TileImage"); }), 2079);
}

} // namespace
} // namespace tvmplus::player_vm_test
