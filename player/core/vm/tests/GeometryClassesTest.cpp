// player/core/vm/tests/GeometryClassesTest.cpp: the methods of Point,
// Rectangle, Matrix and ColorTransform as compiled code calls them, by
// their dispatch ids: edges of the containment tests, inversion without a
// guard, the gradient box, the unmasked colour and the texts.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gen/platform/ColorTransform.h"
#include "gen/platform/Matrix.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Point.h"
#include "gen/platform/Rectangle.h"
#include "gen/platform/Vector3D.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/builtins/classes/DispatchCall.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using platformlib::ColorTransformDispatch;
using platformlib::MatrixDispatch;
using platformlib::PointDispatch;
using platformlib::RectangleDispatch;

// Builds geometry objects through their script constructors and calls their methods by dispatch
// id, passing arguments and results as atoms. The helpers box numbers going in and unbox numbers,
// truth values and error ids coming out, while slot accessors read or write fields directly where
// the text form or a getter would hide the detail. Many steps reuse an object that an earlier step
// changed, so the order of the calls within a test matters.
class GeometryClassesTest : public PlayerCoreFixture {
protected:
    GeometryClassesTest()
        : toplevel(newToplevel())
    {
    }

    ScriptObject* make(int32_t number, std::vector<double> values)
    {
        ClassClosure* type = toplevel->platformClass(number);
        // The class goes first as the receiver and is left out of the count passed to construct: {
        // 1.5, -2 } makes three atoms but a count of 2. An empty list makes a count of 0, which
        // leaves the constructor to its default values.
        std::vector<Atom> argv { type->toAtom() };
        for (double v : values)
            argv.push_back(core()->doubleToAtom(v));
        ScriptObject* object
            = atomPointer<ScriptObject>(type->construct(int32_t(values.size()), argv.data()));
        keep(object);
        return object;
    }
    ScriptObject* point(double x, double y) { return make(classes::Point, { x, y }); }
    ScriptObject* rectangle(double x, double y, double w, double h)
    {
        return make(classes::Rectangle, { x, y, w, h });
    }
    ScriptObject* matrix(std::vector<double> values) { return make(classes::Matrix, std::move(values)); }

    // Each argument is cast to Atom, not boxed, so a double has to go through num() and an object
    // through toAtom(); a bare double would be turned into the bits of an unrelated atom.
    template <class... Args> Atom call(ScriptObject* object, uint32_t id, Args... args)
    {
        return callByDispatchId(toplevel, object, id, Atom(args)...);
    }
    Atom num(double v) { return core()->doubleToAtom(v); }
    // Only the true atom counts as true; no script conversion is applied to other values.
    bool truth(Atom a) { return a == kTrueAtom; }
    double number(Atom a) { return core()->atomToNumber(a); }
    // The error id a call raised, 0 when it returned.
    template <class Body> int32_t errorOf(Body&& body)
    {
        try {
            body();
        } catch (const ScriptException& e) {
            return errorIdOf(e);
        }
        return 0;
    }

    PlayerToplevel* toplevel;
};

TEST_F(GeometryClassesTest, PointArithmeticAndText)
{
    ScriptObject* p = point(1.5, -2);
    EXPECT_EQ(text(call(p, PointDispatch::toString)), "(x=1.5, y=-2)");
    EXPECT_EQ(number(call(point(3, 4), PointDispatch::length_get)), 5);
    // Normalising a zero point changes nothing; -1 reverses at unit length.
    ScriptObject* zero = point(0, 0);
    call(zero, PointDispatch::normalize, num(10));
    // Scaling by 10 / 0 would make x NaN, and NaN fails this comparison.
    EXPECT_EQ(platformlib::PointSlotsAccess<>(zero).x(), 0);
    ScriptObject* q = point(3, 4);
    // The length is 5, so the factor is -1 / 5 and (3, 4) becomes (-0.6, -0.8); the checks allow
    // for rounding.
    call(q, PointDispatch::normalize, num(-1));
    EXPECT_DOUBLE_EQ(platformlib::PointSlotsAccess<>(q).x(), -0.6);
    EXPECT_DOUBLE_EQ(platformlib::PointSlotsAccess<>(q).y(), -0.8);
    // interpolate: f = 1 the first point, f = 0 the second.
    ClassClosure* type = toplevel->platformClass(classes::Point);
    // A static method is dispatched through the class's own vtable with the class as receiver,
    // unlike the instance calls that go through call().
    const Atom first = callByDispatchId(type->vtable(), PointDispatch::class_interpolate, type->toAtom(),
        point(10, 0)->toAtom(), point(0, 0)->toAtom(), num(1));
    EXPECT_EQ(text(call(atomPointer<ScriptObject>(first), PointDispatch::toString)), "(x=10, y=0)");
    const Atom distance = callByDispatchId(type->vtable(), PointDispatch::class_distance, type->toAtom(),
        point(0, 0)->toAtom(), point(3, 4)->toAtom());
    EXPECT_EQ(number(distance), 5);
    // NaN is never equal, and a null argument is error 1009 before any change.
    EXPECT_FALSE(truth(call(point(NAN, 0), PointDispatch::equals, point(NAN, 0)->toAtom())));
    EXPECT_TRUE(truth(call(point(1, 2), PointDispatch::equals, point(1, 2)->toAtom())));
    EXPECT_EQ(errorOf([&] { call(p, PointDispatch::copyFrom, kNullObjectAtom); }), 1009);
    // The x of 1.5 from the start of the test is still there, so the failed copyFrom wrote nothing
    // to it.
    EXPECT_EQ(platformlib::PointSlotsAccess<>(p).x(), 1.5);
    EXPECT_EQ(errorOf([&] {
        callByDispatchId(type->vtable(), PointDispatch::class_interpolate, type->toAtom(), kNullObjectAtom,
            point(0, 0)->toAtom(), num(1));
    }),
        1009);
}

TEST_F(GeometryClassesTest, RectangleEdges)
{
    ScriptObject* r = rectangle(0, 0, 10, 10);
    // contains: left and top edges in, right and bottom out.
    const struct {
        double x, y;
        bool inside;
    } points[] = { { 0, 0, true }, { 0, 5, true }, { 5, 0, true }, { 10, 5, false }, { 5, 10, false },
        { 9.99, 9.99, true }, { NAN, 1, false } };
    // The NaN row is outside because every ordered comparison with NaN is false.
    for (const auto& c : points)
        EXPECT_EQ(truth(call(r, RectangleDispatch::contains, num(c.x), num(c.y))), c.inside)
            << c.x << "," << c.y;
    // containsRect: an equal rectangle is inside; a zero-sized one on the
    // left or top edge is not.
    const struct {
        double x, y, w, h;
        bool inside;
    } rects[] = { { 0, 0, 10, 10, true }, { 0, 5, 0, 1, false }, { 5, 0, 1, 0, false }, { 2, 2, 3, 3, true },
        { 5, 5, 6, 1, false } };
    // The right edge is judged differently from contains: a rectangle ending at 10 fits, although
    // the point x = 10 does not. The last row ends at 5 + 6 = 11 and fails. The zero-width row at
    // x = 0 fails because its right edge does not lie beyond the left edge of r.
    for (const auto& c : rects)
        EXPECT_EQ(truth(call(r, RectangleDispatch::containsRect, rectangle(c.x, c.y, c.w, c.h)->toAtom())),
            c.inside)
            << c.x << "," << c.y << "," << c.w << "," << c.h;
    // Rectangles that only touch intersect in the empty rectangle.
    ScriptObject* touching = rectangle(10, 0, 5, 10);
    // The shared strip runs from x = 10 to x = 10 and has no width. The result is then all zeros,
    // not a zero-width rectangle left at x = 10.
    const Atom cut = call(r, RectangleDispatch::intersection, touching->toAtom());
    EXPECT_EQ(
        text(call(atomPointer<ScriptObject>(cut), RectangleDispatch::toString)), "(x=0, y=0, w=0, h=0)");
    EXPECT_FALSE(truth(call(r, RectangleDispatch::intersects, touching->toAtom())));
    const Atom overlap = call(r, RectangleDispatch::intersection, rectangle(5, 5, 10, 10)->toAtom());
    EXPECT_EQ(
        text(call(atomPointer<ScriptObject>(overlap), RectangleDispatch::toString)), "(x=5, y=5, w=5, h=5)");
    // An empty receiver answers without looking at a null argument.
    EXPECT_FALSE(truth(call(rectangle(0, 0, 0, 0), RectangleDispatch::intersects, kNullObjectAtom)));
    // union with an empty operand copies the other, negative size or not.
    const Atom joined
        = call(rectangle(0, 0, -1, 5), RectangleDispatch::union_, rectangle(1, 2, -3, 4)->toAtom());
    // The width of -1 makes the receiver empty, so the operand is copied as it stands and its own
    // width of -3 is not normalised.
    EXPECT_EQ(
        text(call(atomPointer<ScriptObject>(joined), RectangleDispatch::toString)), "(x=1, y=2, w=-3, h=4)");
    // Moving the left edge keeps the right one; bottomRight reads through
    // the right and bottom properties.
    ScriptObject* moved = rectangle(0, 0, 10, 10);
    // The width shrinks from 10 to 6 to make up for the move, so right is still 4 + 6 = 10.
    call(moved, RectangleDispatch::left_set, num(4));
    EXPECT_EQ(number(call(moved, RectangleDispatch::right_get)), 10);
    const Atom corner = call(moved, RectangleDispatch::bottomRight_get);
    EXPECT_EQ(text(call(atomPointer<ScriptObject>(corner), PointDispatch::toString)), "(x=10, y=10)");
    // NaN <= 0 is false, so a NaN width alone does not make a rectangle empty. Here the height of
    // 0 does; with a height of 1 on the next line nothing does.
    EXPECT_TRUE(truth(call(rectangle(0, 0, NAN, 0), RectangleDispatch::isEmpty)));
    EXPECT_FALSE(truth(call(rectangle(0, 0, NAN, 1), RectangleDispatch::isEmpty)));
}

TEST_F(GeometryClassesTest, MatrixInversionConcatenationAndBoxes)
{
    // With b and c both 0 the diagonal is inverted entry by entry, and 1 / 0 gives infinity
    // instead of an error.
    ScriptObject* flat = matrix({ 0, 0, 0, 0, 5, 5 });
    call(flat, MatrixDispatch::invert);
    platformlib::MatrixSlotsAccess<> f(flat);
    EXPECT_TRUE(std::isinf(f.a()));
    EXPECT_TRUE(std::isinf(f.d()));
    // Here b and c are not 0 and the determinant is 1 * 4 - 2 * 2 = 0; this case resets the matrix
    // to the identity, unlike the flat one above.
    ScriptObject* singular = matrix({ 1, 2, 2, 4, 0, 0 });
    call(singular, MatrixDispatch::invert);
    EXPECT_EQ(text(call(singular, MatrixDispatch::toString)), "(a=1, b=0, c=0, d=1, tx=0, ty=0)");
    ScriptObject* skew = matrix({ 2, 1, 1, 1, 3, 4 });
    call(skew, MatrixDispatch::invert);
    // The determinant is 2 * 1 - 1 * 1 = 1, so a and d swap and b and c change sign. The
    // translation is carried back through the inverse: tx = -(1 * 3 - 1 * 4) = 1 and ty = -(-1 * 3
    // + 2 * 4) = -5.
    EXPECT_EQ(text(call(skew, MatrixDispatch::toString)), "(a=1, b=-1, c=-1, d=2, tx=1, ty=-5)");
    ScriptObject* box = matrix({});
    // A scale of 1 stands for a box 1638.4 wide, and the translation is half the size, 819.2,
    // since no offset is passed.
    call(box, MatrixDispatch::createGradientBox, num(1638.4), num(1638.4));
    platformlib::MatrixSlotsAccess<> b(box);
    EXPECT_EQ(b.a(), 1);
    EXPECT_EQ(b.d(), 1);
    EXPECT_EQ(b.tx(), 819.2);
    EXPECT_EQ(b.ty(), 819.2);
    // Scale then translate, then rotate a quarter turn.
    ScriptObject* m = matrix({ 2, 0, 0, 2, 0, 0 });
    // concat applies its argument after the receiver: (1, 1) doubles to (2, 2) and then moves to
    // (7, 8). The opposite order would give (12, 14).
    call(m, MatrixDispatch::concat, matrix({ 1, 0, 0, 1, 5, 6 })->toAtom());
    const Atom moved = call(m, MatrixDispatch::transformPoint, point(1, 1)->toAtom());
    EXPECT_EQ(text(call(atomPointer<ScriptObject>(moved), PointDispatch::toString)), "(x=7, y=8)");
    // This turn maps (x, y) to (-y, x), and the translation turns too: (5, 6) becomes (-6, 5).
    call(m, MatrixDispatch::concat, matrix({ 0, 1, -1, 0, 0, 0 })->toAtom());
    EXPECT_EQ(text(call(m, MatrixDispatch::toString)), "(a=0, b=2, c=-2, d=0, tx=-6, ty=5)");
    EXPECT_EQ(errorOf([&] { call(m, MatrixDispatch::concat, kNullObjectAtom); }), 1009);
    EXPECT_EQ(text(call(m, MatrixDispatch::toString)), "(a=0, b=2, c=-2, d=0, tx=-6, ty=5)");
}

// The row and column copies see (a c tx / b d ty / 0 0 1); w is never
// touched, an index outside the matrix changes nothing and never looks at
// the vector, and a null vector raises 1009 only where it is used.
TEST_F(GeometryClassesTest, MatrixRowsAndColumnsCopyThroughVector3D)
{
    using platformlib::Vector3DSlotsAccess;
    ScriptObject* m = matrix({ 1, 2, 3, 4, 5, 6 });
    // w starts at 9, unlike the 7 in the other fields, so a copy that wrote it would be noticed.
    ScriptObject* v = make(classes::Vector3D, { 7, 7, 7, 9 });
    auto read = [&] {
        Vector3DSlotsAccess<> f(v);
        return std::vector<double> { f.x(), f.y(), f.z(), f.w() };
    };
    const struct {
        uint32_t id;
        uint32_t index;
        std::vector<double> expected;
    } reads[] = {
        { MatrixDispatch::copyRowTo, 0, { 1, 3, 5, 9 } },
        { MatrixDispatch::copyRowTo, 1, { 2, 4, 6, 9 } },
        { MatrixDispatch::copyRowTo, 2, { 0, 0, 1, 9 } },
        { MatrixDispatch::copyColumnTo, 0, { 1, 2, 0, 9 } },
        { MatrixDispatch::copyColumnTo, 1, { 3, 4, 0, 9 } },
        { MatrixDispatch::copyColumnTo, 2, { 5, 6, 1, 9 } },
    };
    // The same vector serves every row, which works because each copy overwrites x, y and z. The
    // last row leaves { 5, 6, 1, 9 }, the values the check after the loop expects.
    for (const auto& c : reads) {
        SCOPED_TRACE(c.index);
        call(m, c.id, core()->uintToAtom(c.index), v->toAtom());
        EXPECT_EQ(read(), c.expected);
    }
    call(m, MatrixDispatch::copyRowTo, core()->uintToAtom(3), v->toAtom());
    EXPECT_EQ(read(), (std::vector<double> { 5, 6, 1, 9 })) << "row 3 changes nothing";

    Vector3DSlotsAccess<>(v).setX(10);
    Vector3DSlotsAccess<>(v).setY(20);
    Vector3DSlotsAccess<>(v).setZ(30);
    // Row 1 is b, d and ty, so x, y and z land in those three and leave a, c and tx alone.
    call(m, MatrixDispatch::copyRowFrom, core()->uintToAtom(1), v->toAtom());
    EXPECT_EQ(text(call(m, MatrixDispatch::toString)), "(a=1, b=10, c=3, d=20, tx=5, ty=30)");
    call(m, MatrixDispatch::copyRowFrom, core()->uintToAtom(2), v->toAtom());
    EXPECT_EQ(text(call(m, MatrixDispatch::toString)), "(a=1, b=10, c=3, d=20, tx=5, ty=30)")
        << "the fixed row";
    // Column 2 is tx, ty and the fixed 1; x and y are stored, and the z of 30 has no field to go
    // to.
    call(m, MatrixDispatch::copyColumnFrom, core()->uintToAtom(2), v->toAtom());
    EXPECT_EQ(text(call(m, MatrixDispatch::toString)), "(a=1, b=10, c=3, d=20, tx=10, ty=20)");

    EXPECT_EQ(
        errorOf([&] { call(m, MatrixDispatch::copyRowTo, core()->uintToAtom(0), kNullObjectAtom); }), 1009);
    EXPECT_EQ(
        errorOf([&] { call(m, MatrixDispatch::copyColumnFrom, core()->uintToAtom(5), kNullObjectAtom); }), 0);
}

TEST_F(GeometryClassesTest, ColorTransformColourAndConcatenation)
{
    // The four multipliers come first and the four offsets after them, so 0.5 and 7 both belong to
    // alpha, which setting the colour must leave alone.
    ScriptObject* t = make(classes::ColorTransform, { 1, 1, 1, 0.5, 0, 0, 0, 7 });
    // 0xFF8040 splits into 0xFF = 255, 0x80 = 128 and 0x40 = 64 as offsets, and the red multiplier
    // drops to 0 so that the old colour no longer contributes.
    call(t, ColorTransformDispatch::color_set, num(double(0xFF8040)));
    platformlib::ColorTransformSlotsAccess<> f(t);
    EXPECT_EQ(f.redOffset(), 255);
    EXPECT_EQ(f.greenOffset(), 128);
    EXPECT_EQ(f.blueOffset(), 64);
    EXPECT_EQ(f.redMultiplier(), 0);
    EXPECT_EQ(f.alphaMultiplier(), 0.5);
    EXPECT_EQ(f.alphaOffset(), 7);
    EXPECT_EQ(number(call(t, ColorTransformDispatch::color_get)), double(0xFF8040));
    // An offset above 255 is not masked on reading: 256 shifted left by 16 is 0x1000000, which
    // together with 0x8040 gives 0x1008040.
    f.setRedOffset(256);
    EXPECT_EQ(number(call(t, ColorTransformDispatch::color_get)), double(0x1008040));
    ScriptObject* a = make(classes::ColorTransform, { 2, 1, 1, 1, 10, 0, 0, 0 });
    // The argument's offset is scaled by the receiver's multiplier before it is added: 10 + 2 * 5
    // = 20. Applied the other way round, the result would be 5 + 1 * 10 = 15.
    call(a, ColorTransformDispatch::concat,
        make(classes::ColorTransform, { 1, 1, 1, 1, 5, 0, 0, 0 })->toAtom());
    platformlib::ColorTransformSlotsAccess<> g(a);
    EXPECT_EQ(g.redMultiplier(), 2);
    EXPECT_EQ(g.redOffset(), 20);
    EXPECT_EQ(text(call(make(classes::ColorTransform, {}), ColorTransformDispatch::toString)),
        "(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, "
        "greenOffset=0, "
        "blueOffset=0, alphaOffset=0)");
}

} // namespace
} // namespace tvmplus::player_vm_test
