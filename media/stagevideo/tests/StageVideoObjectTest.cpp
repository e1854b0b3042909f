// media/stagevideo/tests/StageVideoObjectTest.cpp: the view makes one
// StageVideo per stage video it offers, sharing its entry; the viewport,
// pan, zoom and depth setters check their values, store them only when
// they change and ask the view to lay the planes out again.
#include "media/stagevideo/StageVideoObject.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Point.h"
#include "gen/platform/Rectangle.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/StageObject.h"
#include "player/events/tests/EventsFixture.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <functional>
#include <limits>

namespace tvmplus::player_vm_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kTypeError = -2007;

class StageVideoObjectTest : public EventsFixture {
protected:
    StageVideoObjectTest()
    {
        player()->setRootMovieVersion(26);
        view().releaseStageVideos();
    }
    ~StageVideoObjectTest() override { view().releaseStageVideos(); }

    View& view() { return player()->mainDisplayList()->view(); }
    StageVideoObject* listed(int32_t index)
    {
        StageVideoEntry* entry = view().stageVideo().at(index);
        return entry ? dynamic_cast<StageVideoObject*>(entry->object) : nullptr;
    }
    // The error id work raised, negative for a TypeError, 0 for none; the
    // class is recorded.
    int32_t raised(const std::function<void()>& work, PlayerToplevel* as = nullptr)
    {
        CodeContextFrameGuard frame(core(), (as ? as : toplevel)->codeContext());
        try {
            work();
        } catch (const ScriptException& e) {
            auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(e.atom()));
            lastClass = error ? error->traits()->name() : nullptr;
            const bool typeError = lastClass && textOf(lastClass) == "TypeError";
            return typeError ? -errorIdOf(e) : errorIdOf(e);
        }
        return 0;
    }
    ScriptObject* rectangle(double x, double y, double width, double height)
    {
        auto* r = atomPointer<ScriptObject>(toplevel->newRectangle(0, 0, 0, 0));
        platformlib::RectangleSlotsAccess<> slots(r);
        slots.setX(x);
        slots.setY(y);
        slots.setWidth(width);
        slots.setHeight(height);
        return r;
    }
    ScriptObject* point(double x, double y) { return atomPointer<ScriptObject>(toplevel->newPoint(x, y)); }
    PlayerToplevel* contentOfVersion(int version)
    {
        auto* context = SecurityContext::create(core()->gc(), this, version);
        keep(context);
        PlayerToplevel* made = core()->newToplevel(context, 100);
        keep(made);
        return made;
    }

    String* lastClass = nullptr;
};

TEST_F(StageVideoObjectTest, TheViewMakesOneStageVideoPerEntryAndScriptCannotMakeOne)
{
    ASSERT_TRUE(view().syncStageVideos());
    StageVideoObject* video = listed(0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->entry().get(), view().stageVideo().at(0));
    EXPECT_EQ(video->toplevel(), core()->stage()->toplevel());
    ClassClosure* type = platformClass(platformlib::classes::StageVideo);
    Atom argv[1] = { type->toAtom() };
    EXPECT_EQ(raised([&] { type->construct(0, argv); }), 2012);
    // Held by script code past the list, it keeps its values; its setters
    // only store.
    hold(video);
    video->setDepth(4);
    view().releaseStageVideos();
    EXPECT_EQ(view().stageVideo().count(), 0);
    EXPECT_EQ(raised([&] { video->setViewPort(rectangle(1, 2, 30, 40)); }), 0);
    platformlib::RectangleSlotsAccess<> r(video->getViewPort());
    EXPECT_EQ(r.x(), 1);
    EXPECT_EQ(r.width(), 30);
    EXPECT_EQ(video->getDepth(), 4);
    EXPECT_EQ(video->entry()->placeholder, nullptr);
}

TEST_F(StageVideoObjectTest, ViewportsAreCheckedBeforeTheyAreStored)
{
    ASSERT_TRUE(view().syncStageVideos());
    StageVideoObject* video = listed(0);
    ASSERT_NE(video, nullptr);
    const struct {
        double x, y, width, height;
        int32_t error;
    } cases[] = {
        { 0, 0, 0, 0, 0 },
        { 0, 0, 8191, 8191, 0 },
        { -8192, -8192, 100, 100, 0 },
        { 10, 0, -1, 5, 2004 },
        { 8192, 0, 10, 10, 2006 },
        { 0, 0, 8192, 10, 2006 },
        { 0, -8193, 10, 10, 2006 },
        { kNaN, 0, 10, 10, 2004 },
        { 0, 0, std::numeric_limits<double>::infinity(), 10, 2004 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.width << " " << c.height);
        video->setViewPort(rectangle(5, 5, 5, 5));
        EXPECT_EQ(raised([&] { video->setViewPort(rectangle(c.x, c.y, c.width, c.height)); }), c.error);
        const double* v = video->entry()->viewport;
        if (c.error == 0) {
            EXPECT_EQ(v[0], c.x);
            EXPECT_EQ(v[3], c.y + c.height);
        } else {
            EXPECT_EQ(v[0], 5) << "nothing is stored when an error is raised";
            EXPECT_EQ(v[2], 10);
        }
    }
    EXPECT_EQ(raised([&] { video->setViewPort(nullptr); }), kTypeError);
}

TEST_F(StageVideoObjectTest, PanAndZoomKeepTheirRangesAndVersionsChooseTheErrorClass)
{
    ASSERT_TRUE(view().syncStageVideos());
    StageVideoObject* video = listed(0);
    ASSERT_NE(video, nullptr);
    using Setter = void (StageVideoObject::*)(ScriptObject*);
    const struct {
        const char* name;
        Setter set;
        double x, y;
        int32_t error;
    } cases[] = {
        { "pan (1, -1)", &StageVideoObject::setPan, 1, -1, 0 },
        { "pan (1.0001, 0)", &StageVideoObject::setPan, 1.0001, 0, 2006 },
        { "pan (NaN, 0)", &StageVideoObject::setPan, kNaN, 0, 2004 },
        { "zoom (1, 16)", &StageVideoObject::setZoom, 1, 16, 0 },
        { "zoom (0.5, 1)", &StageVideoObject::setZoom, 0.5, 1, 2006 },
        { "zoom (NaN, 1)", &StageVideoObject::setZoom, kNaN, 1, 2004 },
    };
    PlayerToplevel* older = contentOfVersion(12);
    PlayerToplevel* newer = contentOfVersion(13);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(raised([&] { (video->*c.set)(point(c.x, c.y)); }, older), c.error);
        if (c.error) {
            EXPECT_EQ(textOf(lastClass), "ArgumentError");
        }
        EXPECT_EQ(raised([&] { (video->*c.set)(point(c.x, c.y)); }, newer), c.error);
        if (c.error) {
            EXPECT_EQ(textOf(lastClass), "RangeError");
        }
    }
    platformlib::PointSlotsAccess<> pan(video->getPan());
    EXPECT_EQ(pan.x(), 1);
    EXPECT_EQ(pan.y(), -1);
    platformlib::PointSlotsAccess<> zoom(video->getZoom());
    EXPECT_EQ(zoom.y(), 16);
    EXPECT_EQ(raised([&] { video->setPan(nullptr); }), kTypeError);
    EXPECT_EQ(raised([&] { video->setZoom(nullptr); }), kTypeError);
}

TEST_F(StageVideoObjectTest, OnlyAChangeMarksThePlanesForLayout)
{
    ASSERT_TRUE(view().syncStageVideos());
    StageVideoObject* video = listed(0);
    ASSERT_NE(video, nullptr);
    StageVideoState& state = view().stageVideo();
    const std::function<void()> changes[] = {
        [&] { video->setViewPort(rectangle(10, 10, 100, 50)); },
        [&] { video->setPan(point(0.5, 0)); },
        [&] { video->setZoom(point(2, 2)); },
        [&] { video->setDepth(3); },
    };
    for (const auto& change : changes) {
        state.dirty = false;
        EXPECT_EQ(raised(change), 0);
        EXPECT_TRUE(state.dirty) << "a change is laid out at the next frame";
        state.dirty = false;
        EXPECT_EQ(raised(change), 0);
        EXPECT_FALSE(state.dirty) << "the same value again asks for nothing";
    }
}

TEST_F(StageVideoObjectTest, TheStageListsTheViewsStageVideosInOneVector)
{
    auto* stage = dynamic_cast<StageObject*>(core()->stage());
    ASSERT_NE(stage, nullptr);
    auto* videos = static_cast<ObjectVectorObject*>(stage->getStageVideos());
    EXPECT_EQ(videos->getLength(), 0u);
    ASSERT_TRUE(view().syncStageVideos());
    EXPECT_EQ(stage->getStageVideos(), videos) << "the same Vector, refreshed";
    ASSERT_EQ(videos->getLength(), 1u);
    EXPECT_EQ(videos->getUintProperty(0), listed(0)->toAtom());
    view().releaseStageVideos();
    EXPECT_EQ(static_cast<ObjectVectorObject*>(stage->getStageVideos())->getLength(), 0u);
}

TEST_F(StageVideoObjectTest, TheListKeepsItsStageVideosAndPlaceholdersAliveThroughCollections)
{
    VHgc::GCWeakRef* object = nullptr;
    VHgc::GCWeakRef* node = nullptr;
    // In a frame of their own, so that no stack word keeps them.
    [&]() __attribute__((noinline))
    {
        ASSERT_TRUE(view().syncStageVideos());
        object = VHgc::GC::getWeakRef(listed(0));
        node = VHgc::GC::getWeakRef(view().stageVideo().at(0)->placeholder);
    }
    ();
    keep(object);
    keep(node);
    core()->gc()->collect();
    core()->gc()->collect();
    ASSERT_NE(object->peek(), nullptr);
    [&]() __attribute__((noinline))
    {
        EXPECT_EQ(listed(0), object->peek());
        EXPECT_EQ(view().stageVideo().at(0)->placeholder, node->peek());
    }
    ();
    // Dropping the list drops the root: what script code still holds keeps
    // working without its placeholder.
    view().releaseStageVideos();
    EXPECT_EQ(view().stageVideo().count(), 0);
}

} // namespace
} // namespace tvmplus::player_vm_test
