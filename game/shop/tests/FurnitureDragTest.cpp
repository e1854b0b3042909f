// game/shop/tests/FurnitureDragTest.cpp: a lobby piece dragged in the
// editor: where a poster is held and its tile read, the floor rows by the
// pointer's height, a drop on a taken spot gliding back, the tray's edge,
// and a second finger that does not drop.
#include "game/shop/tests/LobbyFixture.h"

#include <string>

namespace tvmplus::gametest::furnituredragtest {
namespace {

class FurnitureDragTest : public LobbyFixture {
protected:
    Atom layer() { return part("moving_layer"); }
    // A piece made by the editor: dragging from the pointer, or standing on
    // its tile as a restored one.
    Atom add(const char* tag, bool dragging, double x = 0, double y = 0)
    {
        call(m_editor, "addFurni",
            { furni(tag), dragging ? kTrueAtom : kFalseAtom, num(x), num(y), kTrueAtom });
        const Atom items = get(m_editor, "furniItems");
        return get(items, std::to_string(int(numberOf(items, "length")) - 1).c_str());
    }
    std::string tileOf(Atom item)
    {
        const Atom p = call(item, "getGridTile", { kTrueAtom });
        return atomIsNull(p) ? "none" : textOf(get(p, "x")) + ", " + textOf(get(p, "y"));
    }
    Atom touch(const char* type, double id)
    {
        return game::construct(
            m_t, "vexa.events.TouchEvent", { text(type), kTrueAtom, kFalseAtom, num(id), kTrueAtom });
    }
    Atom pointerEvent(double id)
    {
        return get(module(), "isMultiTouch") == kTrueAtom
            ? touch("touchEnd", id)
            : game::construct(m_t, "vexa.events.MouseEvent", { text("mouseUp") });
    }
};

TEST_F(FurnitureDragTest, APosterIsHeldByItsBottomCentreAndAFloorRowByHeight)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({});
        standSound();
        openEditor();
        // 2 x 3: held 22 right of its left edge and 66 below its top; its
        // tile is read 16 inside the drawn corner, at the pointer + (-6, -50).
        const Atom poster = add("poster_bluemoon", true);
        EXPECT_EQ(numberOf(poster, "posterOffsetX"), -22);
        EXPECT_EQ(numberOf(poster, "posterOffsetY"), -66);
        pointAt(layer(), 98 + 2 * 22 + 3 + 6, 42 + 22 + 3 + 50);
        EXPECT_EQ(tileOf(poster), "2, 1");
        pointAt(layer(), 98 + 2 * 22 - 1 + 6, 42 + 22 + 3 + 50);
        EXPECT_EQ(tileOf(poster), "1, 1");
        // The floor rows: from two tiles above the back row's line to half
        // way, then to a tile below the front row's line.
        const Atom table = add("furni_holi_table_small", true);
        const struct {
            double y;
            const char* tile;
        } rows[] = { { 168.9, "none" }, { 169, "0, 0" }, { 243.4, "0, 0" }, { 243.5, "0, 1" },
            { 296, "0, 1" }, { 296.1, "none" } };
        for (const auto& r : rows) {
            pointAt(layer(), r.y < 243.5 ? 108 + 5 : 88 + 5, r.y);
            EXPECT_EQ(tileOf(table), r.tile) << r.y;
        }
        call(m_editor, "destroy");
    }),
        "");
}

TEST_F(FurnitureDragTest, ADropOnATakenSpotGlidesBackHoldingItsTile)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({ "furni_holi_table_small", "furni_holi_table_small" });
        standSound();
        openEditor();
        const Atom other = add("furni_holi_table_small", false, 0, 0);
        call(m_editor, "placeFurni", { furni("furni_holi_table_small"), num(0), num(0) });
        const Atom item = add("furni_holi_table_small", false, 5, 0);
        call(m_editor, "placeFurni", { furni("furni_holi_table_small"), num(5), num(0) });
        put(m_editor, "existingFurniIsSet", kTrueAtom);
        const Atom row = get(get(m_editor, "floorGrid"), "0");
        call(item, "grabFurni", { touch("touchBegin", 1) });
        EXPECT_EQ(numberOf(row, "5"), 0);
        EXPECT_EQ(get(m_editor, "shouldShowPutAway"), kTrueAtom);
        // Over the other piece: faded beside the pointer, then dropped.
        pointAt(layer(), 108 + 10, 200);
        call(item, "updateFurni", { kNullAtom });
        EXPECT_NEAR(numberOf(get(item, "clip"), "alpha"), 0.6, 0.005); // kept in 256ths
        m_calls.clear();
        call(item, "releaseFurni", { pointerEvent(1) });
        EXPECT_EQ(get(item, "isTweeningBack"), kTrueAtom);
        EXPECT_EQ(numberOf(row, "5"), 1); // taken again at once
        EXPECT_EQ(numberOf(item, "xtile"), 5);
        EXPECT_EQ(get(m_editor, "isMovingFurni"), kFalseAtom);
        // Five sixths of the way a frame; no grab meanwhile.
        const Atom clip = get(item, "clip");
        const double target = 108 + 5 * 22;
        const double before = target - numberOf(clip, "x");
        call(item, "updateFurni", { kNullAtom });
        EXPECT_NEAR(target - numberOf(clip, "x"), before / 6, 0.05);
        tracedLines().clear();
        call(item, "grabFurni", { touch("touchBegin", 1) });
        EXPECT_TRUE(logged("Can't grab furni_holi_table_small."));
        for (int i = 0; i < 20 && get(item, "isTweeningBack") == kTrueAtom; ++i)
            call(item, "updateFurni", { kNullAtom });
        EXPECT_EQ(numberOf(clip, "x"), target);
        EXPECT_EQ(numberOf(clip, "alpha"), 1);
        EXPECT_TRUE(called("sound.playSound droptopping.wav"));
        EXPECT_EQ(get(other, "isDragging"), kFalseAtom);
        call(m_editor, "destroy");
    }),
        "");
}

TEST_F(FurnitureDragTest, OnTheTraysEdgeItFadesButGlidesBackAndASecondFingerDoesNotDrop)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({ "furni_holi_table_small" });
        standSound();
        put(module(), "isMultiTouch", kTrueAtom);
        openEditor();
        const Atom item = add("furni_holi_table_small", false, 4, 1);
        call(m_editor, "placeFurni", { furni("furni_holi_table_small"), num(4), num(1) });
        call(item, "grabFurni", { touch("touchBegin", 7) });
        // Off the grid, its centre exactly on the tray's right edge.
        pointAt(layer(), 150, 100);
        call(item, "updateFurni", { kNullAtom });
        const Atom clip = get(item, "clip"), tray = part("trash_tray");
        const double centre = numberOf(clip, "x") + numberOf(layer(), "x") + numberOf(clip, "width") * 0.5;
        put(tray, "x", num(centre - numberOf(tray, "width")));
        ASSERT_EQ(numberOf(tray, "x") + numberOf(tray, "width"), centre);
        call(item, "updateFurni", { kNullAtom });
        EXPECT_NEAR(numberOf(clip, "alpha"), 0.2, 0.005);
        // Another finger's lift is not the drop.
        call(item, "releaseFurni", { touch("touchEnd", 8) });
        EXPECT_EQ(get(item, "isDragging"), kTrueAtom);
        EXPECT_EQ(get(m_editor, "isMovingFurni"), kTrueAtom);
        // Its own: on the edge is not over the tray, so it glides back.
        call(item, "releaseFurni", { touch("touchEnd", 7) });
        EXPECT_EQ(get(item, "isTweeningBack"), kTrueAtom);
        EXPECT_EQ(numberOf(get(m_editor, "furniItems"), "length"), 1);
        // A little further left it is put away.
        for (int i = 0; i < 20 && get(item, "isTweeningBack") == kTrueAtom; ++i)
            call(item, "updateFurni", { kNullAtom });
        call(item, "grabFurni", { touch("touchBegin", 7) });
        pointAt(layer(), 150, 100);
        call(item, "updateFurni", { kNullAtom });
        put(tray, "x", num(numberOf(tray, "x") + 1));
        call(item, "releaseFurni", { touch("touchEnd", 7) });
        EXPECT_EQ(numberOf(get(m_editor, "furniItems"), "length"), 0);
        EXPECT_EQ(
            m_t->core()->atomToNumber(call(user(), "isFurniInLobby", { text("furni_holi_table_small") })), 0);
        call(m_editor, "destroy");
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::furnituredragtest
