// platform/linux/tests/LegacyBitmapProgramTest.cpp: the legacy Color,
// BlurFilter and BitmapData classes end to end. Only legacy bytecode would
// call them, so a session on the main program's set-up calls them the way
// that code would: through TXnative and TXconstructor of the legacy global
// object, with a version-8 movie loaded. The tinted and blurred clip paints
// as its whole repaint does and as the same tint and blur set the way the
// newer classes set them; the legacy BitmapData's pixels, read one by one,
// are the newer BitmapData's after the same calls.
#include "gen/platform/BitmapData.h"
#include "gen/platform/BlurFilter.h"
#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "player/core/VMBinding.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/natives/BitmapFilterObject.h"
#include "render/software/filters/FilterList.h"
#include "render/software/surfaces/cached/CachedSurfaceEntry.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Named, so that the unity build keeps these helpers apart from others'.
namespace legacybitmapprogram {

constexpr int32_t kSide = 24;

class LegacyBitmapProgramTest : public ::testing::Test {
protected:
    CorePlayer* player() { return m_current->player(); }
    LegacyScriptObject* global() { return player()->getGlobalObject(true); }
    ScriptAtom member(LegacyScriptObject* object, const char* name)
    {
        LegacyMemberRecord* record = object->findMemberByName(name);
        return record ? record->value.resolved() : ScriptAtom::undefined();
    }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }
    // function on receiver (none: null) with arguments; its result.
    ScriptAtom call(ScriptAtom function, std::vector<ScriptAtom> arguments,
        LegacyScriptObject* receiver = nullptr, bool construct = false)
    {
        EXPECT_TRUE(function.isObject());
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(receiver, nullptr, ScriptAtom::undefined(), int32_t(arguments.size()),
            construct, function.objectValue(), 0, 0);
        return stack.pop();
    }
    // Legacy code's native of class number and method id: TXnative(class, id).
    ScriptAtom native(double classNumber, double id)
    {
        return call(member(global(), "TXnative"), { number(classNumber), number(id) });
    }
    // new of a native class's constructor: TXconstructor(class, 0).
    LegacyScriptObject* construct(double classNumber, std::vector<ScriptAtom> arguments)
    {
        const ScriptAtom made
            = call(call(member(global(), "TXconstructor"), { number(classNumber), number(0) }), arguments,
                nullptr, true);
        return made.isObject() ? made.objectValue() : nullptr;
    }
    LegacyScriptObject* rect(double x, double y, double w, double h)
    {
        LegacyScriptObject* r = player()->newLegacyObject(0);
        r->setNumberByName("x", x);
        r->setNumberByName("y", y);
        r->setNumberByName("width", w);
        r->setNumberByName("height", h);
        return r;
    }
    LegacyScriptObject* point(double x, double y)
    {
        LegacyScriptObject* p = player()->newLegacyObject(0);
        p->setNumberByName("x", x);
        p->setNumberByName("y", y);
        return p;
    }
    SObject* tinted()
    {
        SObject* root = player()->rootMovie()->rootObject();
        for (SObject* child : root->childList())
            if (child->hasTextName() && std::string(child->name().stringValue()->utf8()) == "tinted")
                return child;
        return nullptr;
    }
    // Frames 2 and 3: each painted as its whole repaint; the last one's
    // image.
    std::vector<uint32_t> playAndCheckRepaints()
    {
        std::vector<uint32_t> painted;
        for (int frame = 2; frame <= 3; ++frame) {
            SCOPED_TRACE(frame);
            m_current->runFrame();
            std::vector<uint32_t> whole;
            EXPECT_TRUE(m_current->paintWholeBeside(whole)) << m_current->error();
            painted = m_current->layer().presentedImage();
            EXPECT_EQ(whole.size(), painted.size());
            size_t differing = 0;
            for (size_t i = 0; i < whole.size() && i < painted.size(); ++i)
                differing += (whole[i] & 0xFFFFFFu) != (painted[i] & 0xFFFFFFu);
            EXPECT_EQ(differing, 0u);
        }
        return painted;
    }

    // One session at a time (the runtime is the process's): the last one
    // is closed before the next opens.
    bool openSession(const char* movie)
    {
        m_current.reset();
        m_current = std::make_unique<HostSession>();
        if (!m_current->open(movie, nullptr)) {
            ADD_FAILURE() << m_current->error();
            return false;
        }
        m_current->runFrame();
        return true;
    }

    std::unique_ptr<HostSession> m_current;
};

TEST_F(LegacyBitmapProgramTest, ColorBlurAndBitmapDataThroughTheMainProgramsGlobalObject)
{
    ASSERT_TRUE(openSession(VH_LEGACY_TINT_MOVIE));
    ASSERT_EQ(player()->rootMovie()->version(), 8);
    SObject* node = tinted();
    ASSERT_NE(node, nullptr);

    // Color(clip).setRGB(0xFF8000), as the class of older content calls it.
    LegacyScriptObject* color = player()->newLegacyObject(0);
    ScriptAtom clip;
    clip.makeClipReference(player(), node->thread());
    color->setMemberByName("target", clip, 0);
    call(native(kNativeClassColor, 0), { number(0xFF8000) }, color);
    EXPECT_EQ(numberOf(call(native(kNativeClassColor, 2), {}, color)), 0xFF8000);

    // clip.filters = [new BlurFilter(8, 8, 2)]: the clip's filters setter.
    LegacyScriptObject* blur = construct(kNativeClassBlurFilter, { number(8), number(8), number(2) });
    ASSERT_NE(blur, nullptr);
    // Held as a variable of the content would hold it, across the frames.
    blur->incrementRef();
    EXPECT_EQ(numberOf(call(native(kNativeClassBlurFilter, 1), {}, blur)), 8);
    ScriptAtom filters;
    filters.setNewArray(player());
    filters.objectValue()->push(ScriptAtom::object(blur), 0);
    node->setLegacyFilters(player(), &filters, 1);
    const std::vector<uint32_t> legacyFrame = playAndCheckRepaints();

    // A legacy BitmapData: noise, a translucent fill, one pixel, and the
    // blur applied from its own corner into the opposite one.
    LegacyScriptObject* bitmap = construct(
        kNativeClassBitmapData, { number(kSide), number(kSide), ScriptAtom::boolean(true), number(0) });
    ASSERT_NE(bitmap, nullptr);
    const ScriptAtom self = ScriptAtom::object(bitmap);
    call(native(kNativeClassBitmapData, 19),
        { number(7), number(0), number(255), number(7), ScriptAtom::boolean(false) }, bitmap);
    call(native(kNativeClassBitmapData, 3),
        { ScriptAtom::object(rect(4, 4, 8, 8)), number(double(int32_t(0x80FF0000))) }, bitmap);
    call(native(kNativeClassBitmapData, 11), { number(1), number(1), number(double(int32_t(0xFF00FF00))) },
        bitmap);
    EXPECT_EQ(numberOf(call(native(kNativeClassBitmapData, 5),
                  { self, ScriptAtom::object(rect(0, 0, 12, 12)), ScriptAtom::object(point(12, 12)),
                      ScriptAtom::object(blur) },
                  bitmap)),
        0);
    std::vector<uint32_t> legacyPixels;
    const ScriptAtom getPixel32 = native(kNativeClassBitmapData, 10);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            legacyPixels.push_back(
                uint32_t(int32_t(numberOf(call(getPixel32, { number(x), number(y) }, bitmap)))));

    EXPECT_NE(legacyPixels[size_t(20 * kSide + 20)], 0u) << "the blurred corner has pixels";
    blur->decrementRef();

    // The same tint and blur, set on the node the way the newer classes
    // set them, paint the same frame.
    ASSERT_TRUE(openSession(VH_LEGACY_TINT_MOVIE));
    SObject* same = tinted();
    ASSERT_NE(same, nullptr);
    ColorTransform tint;
    tint.redMultiplier = tint.greenMultiplier = tint.blueMultiplier = 0;
    tint.redOffset = 255;
    tint.greenOffset = 128;
    tint.updateFlags();
    same->setColorTransform(tint);
    same->addFlags(SObject::kScriptTransform);
    auto* blurRecord = new SBlurFilter();
    blurRecord->blurX = blurRecord->blurY = 8;
    blurRecord->quality = 2;
    FilterList list;
    list.append(blurRecord);
    setNodeFilters(same, player(), list);
    const std::vector<uint32_t> newerFrame = playAndCheckRepaints();
    ASSERT_EQ(newerFrame.size(), legacyFrame.size());
    size_t differingFrame = 0;
    for (size_t i = 0; i < newerFrame.size(); ++i)
        differingFrame += (newerFrame[i] & 0xFFFFFFu) != (legacyFrame[i] & 0xFFFFFFu);
    EXPECT_EQ(differingFrame, 0u);
    // The clip's middle shows the tint.
    const size_t middle = size_t(45 * m_current->stageWidth() + 60);
    ASSERT_LT(middle, legacyFrame.size());
    EXPECT_NE(legacyFrame[middle] & 0xFFFFFFu, 0xFFFFFFu);
    // The blur spreads it past the square's left edge (x 40).
    EXPECT_NE(legacyFrame[middle - 22] & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(legacyFrame[middle - 40] & 0xFFFFFFu, 0xFFFFFFu);

    // The newer BitmapData and BlurFilter after the same calls, in a
    // session of newer content.
    ASSERT_TRUE(openSession(VH_SCRIPT_MOVIE));
    ASSERT_NE(player()->vmBinding(), nullptr);
    using namespace tvmplus;
    PlayerTvmCore* core = PlayerTvmCore::of(player()->vmBinding()->vmCore());
    PlayerToplevel* toplevel = core->getToplevel(player()->rootMovie());
    ASSERT_NE(toplevel, nullptr);
    ClassClosure* bitmapClass = toplevel->platformClass(platformlib::classes::BitmapData);
    Atom bitmapArguments[]
        = { bitmapClass->toAtom(), intToAtom(kSide), intToAtom(kSide), kTrueAtom, intToAtom(0) };
    auto* newer = static_cast<BitmapDataObject*>(
        atomPointer<ScriptObject>(bitmapClass->construct(4, bitmapArguments)));
    ClassClosure* blurClass = toplevel->platformClass(platformlib::classes::BlurFilter);
    Atom blurArguments[]
        = { blurClass->toAtom(), core->doubleToAtom(8), core->doubleToAtom(8), intToAtom(2) };
    auto* newerBlur
        = static_cast<BitmapFilterObject*>(atomPointer<ScriptObject>(blurClass->construct(3, blurArguments)));
    newer->noise(7, 0, 255, 7, false);
    newer->fillRect(atomPointer<ScriptObject>(toplevel->newRectangle(4, 4, 8, 8)), 0x80FF0000u);
    newer->setPixel32(1, 1, 0xFF00FF00u);
    newer->applyFilter(newer, atomPointer<ScriptObject>(toplevel->newRectangle(0, 0, 12, 12)),
        atomPointer<ScriptObject>(toplevel->newPoint(12, 12)), newerBlur);
    size_t differing = 0;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            differing += legacyPixels[size_t(y * kSide + x)] != newer->getPixel32(x, y);
    EXPECT_EQ(differing, 0u);
}

} // namespace legacybitmapprogram
