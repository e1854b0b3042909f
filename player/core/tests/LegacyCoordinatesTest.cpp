// player/core/tests/LegacyCoordinatesTest.cpp: points between node and
// stage space, the numbered display properties, the host's lead bytes, and
// plain objects read as rectangles, matrices and number arrays.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "player/core/legacy/PlayerCoordinates.h"
#include "player/core/legacy/PlayerObjectReaders.h"
#include "player/core/legacy/SafeToRect.h"
#include "text/classic/base/HostCodePage.h"

#include <cmath>

namespace {

class LegacyCoordinatesTest : public LegacyPlayerFixture {
protected:
    // Sets just the members listed, so a test can leave one out to see how a reader treats a
    // missing member.
    LegacyScriptObject* plain(std::initializer_list<std::pair<const char*, ScriptAtom>> members)
    {
        LegacyScriptObject* o = newObject();
        for (const auto& [memberName, value] : members)
            o->setMemberByName(memberName, value, 0);
        return o;
    }
};

TEST_F(LegacyCoordinatesTest, TheVersionDuringShutdownIsZero)
{
    player()->setRootMovieVersion(8);
    {
        RunningCode code(player(), 0);
        EXPECT_EQ(player()->currentQMVVersion(), 8) << "a context without a version uses the root movie's";
    }
    // The root movie still has version 8 at this point, so the 0 that follows comes from the
    // shutdown alone.
    player()->shutDown();
    EXPECT_EQ(player()->currentQMVVersion(), 0);
}

TEST_F(LegacyCoordinatesTest, PointsBetweenNodeAndStage)
{
    SObject* a = addClip(level0(), "a");
    SObject* b = addClip(a, "b");
    a->matrix.tx = 100;
    // Scale factors are 16.16 fixed point, so 65536 stands for 1.
    a->matrix.a = 2 * 65536; // twice as wide
    b->matrix.ty = 40;
    SPOINT p { 10, 10 };
    // The point passes through b first and a second: y becomes 10 + 40 = 50, then x becomes 10 * 2
    // + 100 = 120. Going back undoes them in reverse, (120 - 100) / 2 = 10 and 50 - 40 = 10. The
    // point is changed in place.
    player()->coordinates().localToGlobal(b, p, false);
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, 50);
    player()->coordinates().globalToLocal(b, p, false);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);
    float fx = 10;
    float fy = 10;
    player()->coordinates().localToGlobalFloat(b, fx, fy, false);
    EXPECT_FLOAT_EQ(fx, 120);
    // The stage matrix applies with viaStage.
    player()->displayTop()->stageMatrix.tx = 1000;
    SPOINT staged { 0, 0 };
    player()->coordinates().localToGlobal(a, staged, true);
    EXPECT_EQ(staged.x, 1100);
    // A matrix that cannot be inverted leaves the point as it was.
    b->matrix.a = 0;
    b->matrix.d = 0;
    SPOINT unchanged { 33, 44 };
    player()->coordinates().globalToLocal(b, unchanged, false);
    EXPECT_EQ(unchanged.x, 33);
    EXPECT_EQ(unchanged.y, 44);
}

TEST_F(LegacyCoordinatesTest, NumberedDisplayProperties)
{
    SObject* a = addClip(level0(), "a");
    // Property 10 is the rotation brought into the half-turn range on either side of zero: 270 -
    // 360 = -90 and -200 + 360 = 160.
    a->rotation = 270;
    EXPECT_EQ(player()->getLegacyDisplayProperty(a, 10), -90);
    a->rotation = -200;
    EXPECT_EQ(player()->getLegacyDisplayProperty(a, 10), 160);
    // The fields run xmin, xmax, ymin, ymax. Lengths are held in twentieths of a pixel, so the
    // width is 400 / 20 = 20 and the height 200 / 20 = 10.
    a->bounds = SRECT { 0, 400, 0, 200 };
    EXPECT_EQ(player()->getLegacyDisplayProperty(a, 8), 20);
    EXPECT_EQ(player()->getLegacyDisplayProperty(a, 9), 10);
    EXPECT_EQ(player()->getLegacyDisplayProperty(a, 22), 0);
    EXPECT_EQ(player()->getLegacyDisplayProperty(a, 4), 1) << "read through the property access";
    // A null node is accepted and answers 0.
    EXPECT_EQ(player()->getLegacyDisplayProperty(nullptr, 0), 0);
    // With running code the scale comes from the matrix, capped.
    a->matrix.a = INT32_MAX;
    {
        RunningCode code(player(), 7);
        // The factor is capped at 21474836, which is INT32_MAX / 100 without its fraction.
        // Multiplied by 100 it gives 2147483600, which still fits a signed 32-bit integer, where
        // the uncapped factor would overflow.
        EXPECT_DOUBLE_EQ(player()->getLegacyDisplayProperty(a, 2), 21474836 * 100.0 / 65536);
        // The node's rotation field still says -200, so the 90 can come only from the matrix,
        // whose x axis now points along y.
        a->matrix.a = 0;
        a->matrix.b = 65536;
        EXPECT_EQ(player()->getLegacyDisplayProperty(a, 10), 90);
    }
    // The pointer, in the node's space.
    a->matrix = MATRIX::identity();
    a->matrix.tx = 200;
    player()->pointerPosition() = SPOINT { 600, 20 };
    EXPECT_EQ(player()->getLegacyDisplayProperty(a, 20), 20);
    EXPECT_EQ(player()->getLegacyDisplayProperty(a, 21), 1);
}

TEST_F(LegacyCoordinatesTest, LeadBytesOfDoubleByteCodePages)
{
    struct Case {
        int codePage;
        uint8_t byte;
        bool lead;
    };
    // The cases sit at the edges of the ranges. For page 1, 0x81 and 0xFC lead while their outer
    // neighbours 0x80 and 0xFD don't, and 0xA0 falls in a gap between. The same byte 0x81 leads
    // nothing on page 0, so the page has to be passed along with the byte.
    for (const Case& c : { Case { 1, 0x81, true }, Case { 1, 0xFC, true }, Case { 1, 0x80, false },
             Case { 1, 0xFD, false }, Case { 1, 0xA0, false }, Case { 2, 0xA1, true },
             Case { 2, 0xFA, false }, Case { 25, 0xFE, true }, Case { 0, 0x81, false } })
        EXPECT_EQ(isLeadByteForCodePage(c.byte, c.codePage), c.lead) << c.codePage << " " << int(c.byte);
    // The host's page is single-byte: no byte leads.
    EXPECT_FALSE(isDoubleByteCodePage());
    EXPECT_FALSE(isDoubleByteLeadByte(0x81));
}

TEST_F(LegacyCoordinatesTest, RectanglesFromPlainObjects)
{
    struct Case {
        const char* what;
        double x, y, width, height;
        SRECT loose;
        SRECT strict;
    };
    // The left edge loses its fraction before the width is added: 1.7 and 3.6 end at 4, where the
    // plain sum 5.3 would give 5. The readers part on a negative fraction. The strict one cuts the
    // width -0.5 to 0 and ends at 1, while the loose one ends at 0.
    const Case cases[] = {
        { "fractions", 1.7, 2, 3.6, 4, { 1, 4, 2, 6 }, { 1, 4, 2, 6 } },
        { "negative width", 1, 0, -0.5, 1, { 1, 0, 0, 1 }, { 1, 1, 0, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptAtom value = object(plain({ { "x", number(c.x) }, { "y", number(c.y) },
            { "width", number(c.width) }, { "height", number(c.height) } }));
        SRECT loose;
        ASSERT_TRUE(player()->objectReaders().rectFromObject(value, &loose));
        EXPECT_EQ(std::tie(loose.xmin, loose.xmax, loose.ymin, loose.ymax),
            std::tie(c.loose.xmin, c.loose.xmax, c.loose.ymin, c.loose.ymax));
        SRECT strict;
        ASSERT_TRUE(SafeToRect(player(), value, &strict));
        EXPECT_EQ(std::tie(strict.xmin, strict.xmax, strict.ymin, strict.ymax),
            std::tie(c.strict.xmin, c.strict.xmax, c.strict.ymin, c.strict.ymax));
    }
    SRECT r;
    const ScriptAtom withObject = object(plain({ { "x", object(newObject()) }, { "y", number(0) },
        { "width", number(1) }, { "height", number(1) } }));
    EXPECT_FALSE(SafeToRect(player(), withObject, &r));
    // Exactly one notice also means that the strict reads in the loop above raised none.
    ASSERT_EQ(player()->notices.size(), 1u);
    EXPECT_EQ(
        player()->notices[0], "SafeToRect(): 'x' must be numeric. Object.valueOf() is not supported.\n");
    EXPECT_TRUE(player()->objectReaders().rectFromObject(withObject, &r))
        << "the loose reader takes the object's number";
    // A missing member makes the loose reader fail as well; it doesn't fill in a 0.
    EXPECT_FALSE(player()->objectReaders().rectFromObject(object(plain({ { "x", number(1) } })), &r));
    EXPECT_FALSE(SafeToRect(player(), number(3), &r));
}

TEST_F(LegacyCoordinatesTest, MatricesAndCopies)
{
    MATRIX m;
    const ScriptAtom value = object(plain({ { "a", number(2) }, { "b", number(0) }, { "c", number(0) },
        { "d", number(0.5) }, { "tx", number(1.5) }, { "ty", number(-2) } }));
    ASSERT_TRUE(player()->objectReaders().matrixFromObject(value, &m));
    // Factors are scaled by 65536 and offsets by 20: 2 becomes 131072, 0.5 becomes 32768, 1.5
    // becomes 30 and -2 becomes -40.
    EXPECT_EQ(m.a, 131072);
    EXPECT_EQ(m.d, 32768);
    EXPECT_EQ(m.tx, 30);
    EXPECT_EQ(m.ty, -40);
    // Reading stops at the first missing member but has already written to the caller's matrix.
    // After false the matrix may be a mix of old and new fields.
    EXPECT_FALSE(player()->objectReaders().matrixFromObject(object(plain({ { "a", number(3) } })), &m));
    EXPECT_EQ(m.a, 3 * 65536) << "fields read before the missing one stay";
    // The object with all six members that matrixFromObject accepted is refused here, so the two
    // readers can't be swapped for each other.
    EXPECT_FALSE(player()->objectReaders().matrixFromLegacyMatrix(value, &m));

    // The argument of newArray doesn't add elements: after three pushes the pushed values sit at
    // indexes 0 to 2 and the count is 3.
    LegacyScriptObject* source = player()->newArray(3);
    source->push(number(1), 0);
    source->push(object(plain({ { "valueOf", ScriptAtom::undefined() } })), 0);
    source->push(string("x"), 0);
    ScriptAtom copy = object(source);
    // The count is returned and the atom is redirected to a new array. The source object keeps its
    // elements, so other holders of it see no change.
    EXPECT_EQ(player()->objectReaders().copyArrayAsNumbers(copy, -1), 3);
    ASSERT_TRUE(copy.isObject());
    EXPECT_NE(copy.objectValue(), source);
    ScriptAtom second;
    copy.objectValue()->getElementAt(1, &second);
    EXPECT_TRUE(second.isNumeric()) << "objects become their numbers";
    ScriptAtom third;
    copy.objectValue()->getElementAt(2, &third);
    EXPECT_EQ(text(third), "x") << "other values stay";
    ScriptAtom none = ScriptAtom::undefined();
    // The -1 marks a value that isn't an array, which keeps it apart from an empty array's count
    // of 0.
    EXPECT_EQ(player()->objectReaders().copyArrayAsNumbers(none, -1), -1);

    ScriptAtom point = object(plain({ { "x", string("4") }, { "z", number(1) } }));
    player()->objectReaders().copyPointNumbers(point);
    EXPECT_EQ(get(point.objectValue(), "x"), ScriptAtom::integer(4));
    // The missing y is not added as a 0 or NaN; members the object lacks stay absent.
    EXPECT_EQ(point.objectValue()->findMemberByName("y"), nullptr);
}

TEST_F(LegacyCoordinatesTest, FileTypeFilters)
{
    LegacyScriptObject* list = player()->newArray(3);
    list->push(object(plain({ { "description", string("Images") }, { "extension", string("*.png") } })), 0);
    list->push(
        object(plain({ { "description", string("Only") }, { "macType", ScriptAtom::integer(7) } })), 0);
    list->push(ScriptAtom::integer(5), 0);
    ScriptAtom value = object(list);
    // The list is replaced by a copy whose entries are rebuilt. A description is carried over only
    // together with its extension, while macType is kept by itself. An entry that isn't an object,
    // such as the 5, passes through unchanged.
    player()->objectReaders().copyFileTypeFilter(player(), value);
    ASSERT_TRUE(value.isObject());
    ScriptAtom first;
    value.objectValue()->getElementAt(0, &first);
    EXPECT_EQ(text(get(first.objectValue(), "extension")), "*.png");
    ScriptAtom second;
    value.objectValue()->getElementAt(1, &second);
    EXPECT_EQ(second.objectValue()->findMemberByName("description"), nullptr) << "without its extension";
    EXPECT_EQ(text(get(second.objectValue(), "macType")), "7");
    ScriptAtom third;
    value.objectValue()->getElementAt(2, &third);
    EXPECT_EQ(third, ScriptAtom::integer(5));
    ScriptAtom notAList = number(1);
    player()->objectReaders().copyFileTypeFilter(player(), notAList);
    ASSERT_TRUE(notAList.isObject());
    // A value that isn't a list becomes an empty list rather than null, so the result can be
    // walked without a further check.
    EXPECT_EQ(notAList.objectValue()->getLength(), 0);
}

} // namespace
