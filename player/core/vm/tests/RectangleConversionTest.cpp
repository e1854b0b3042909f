// player/core/vm/tests/RectangleConversionTest.cpp: the integer rectangle of
// a script Rectangle: rounding to even, the edge limit and NaN.
#include "player/core/vm/RectangleConversion.h"

#include <limits>

#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"

namespace tvmplus::player_vm_test {
namespace {

// Builds a script Rectangle from four numbers, converts it with rectangleToIntegerRect and
// compares all four edges, one table row at a time. The right and bottom edges come from x + width
// and y + height, so an out-of-range or NaN operand shows up in the edge of the sum.
class RectangleConversionTest : public PlayerCoreFixture { };

TEST_F(RectangleConversionTest, EdgesAreClampedThenRoundedToEven)
{
    PlayerToplevel* toplevel = newToplevel();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Row one sums to 2.5 and 3.5, and the ties go to the even 2 and 4. Row three's 2e9 stops at
    // 1073741823, which is 2^30 - 1. A NaN edge becomes 0.
    const struct {
        double x, y, width, height;
        SRECT expected; // xmin, xmax, ymin, ymax
    } cases[] = {
        { 1.5, 2.5, 1, 1, { 2, 2, 2, 4 } },
        { 0.4, -0.6, 0.2, 0, { 0, 1, -1, -1 } },
        { -2e9, 0, 4e9, nan, { -1073741823, 1073741823, 0, 0 } },
        { nan, 1e300, 1, -1e300, { 0, 0, 1073741823, 0 } },
    };
    for (const auto& c : cases) {
        Atom argv[5] = { kUndefinedAtom, core()->doubleToAtom(c.x), core()->doubleToAtom(c.y),
            core()->doubleToAtom(c.width), core()->doubleToAtom(c.height) };
        Atom rectangle = toplevel->platformClass(platformlib::classes::Rectangle)->construct(4, argv);
        const SRECT rect = rectangleToIntegerRect(atomPointer<ScriptObject>(rectangle));
        EXPECT_EQ(rect.xmin, c.expected.xmin) << c.x;
        EXPECT_EQ(rect.xmax, c.expected.xmax) << c.x;
        EXPECT_EQ(rect.ymin, c.expected.ymin) << c.x;
        EXPECT_EQ(rect.ymax, c.expected.ymax) << c.x;
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
