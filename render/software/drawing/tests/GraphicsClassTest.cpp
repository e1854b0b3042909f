// The Graphics class through script calls: the graphics getters of Shape
// and Sprite, what each method records in the owner's drawing, the errors
// raised before anything is recorded, graphics data replayed and read back,
// and a Graphics without owner.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/BitmapData.h"
#include "gen/platform/Graphics.h"
#include "gen/platform/GraphicsBitmapFill.h"
#include "gen/platform/GraphicsGradientFill.h"
#include "gen/platform/GraphicsPath.h"
#include "gen/platform/GraphicsStroke.h"
#include "gen/platform/Matrix.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Shape.h"
#include "gen/platform/Sprite.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/display/natives/GraphicsObject.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/drawing/tests/MemorySurfaces.h"
#include "render/software/raster/RasterEntry.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using platformlib::GraphicsDispatch;

// Calls the Graphics natives by dispatch id on a Shape's graphics object and checks the drawing
// commands that land in the owner node's VectorDrawing. The constructor makes the toplevel, sets
// the view's client, then builds the shape, so a test begins with nothing recorded. Tests mostly
// act through call(), which turns a script exception into an error id, and then look at the
// outcome through records() or kinds(). Both sides hang on shared members: call() uses graphics
// while records() reads the node of shape, so a test that reassigns graphics no longer observes
// what it draws.
class GraphicsClassTest : public PlayerCoreFixture {
protected:
    GraphicsClassTest()
        : toplevel(newToplevel())
    {
        player()->mainDisplayList()->view().setClient(std::make_unique<MemorySurfaces>());
        shape = construct(classes::Shape, {});
        keep(shape);
        graphics = atomPointer<ScriptObject>(
            callByDispatchId(toplevel, shape, platformlib::ShapeDispatch::graphics_get));
    }

    // Slot 0 of argv is the receiver and stays null, while the count passed on covers only the
    // real arguments. For { n(4), n(4) } that is a count of 2 with three atoms in the buffer;
    // counting the receiver too would make construct read one atom past the end.
    ScriptObject* construct(int32_t number, std::initializer_list<Atom> args)
    {
        std::vector<Atom> argv { kNullObjectAtom };
        argv.insert(argv.end(), args.begin(), args.end());
        return atomPointer<ScriptObject>(
            toplevel->platformClass(number)->construct(int32_t(args.size()), argv.data()));
    }
    // Calls method on the shape's Graphics; the id of the error it raised, 0
    // for none, with its message.
    template <typename... Args> int32_t call(uint32_t method, Args... args)
    {
        // Cleared first so that a call that succeeds leaves an empty message instead of the text
        // of an earlier error.
        message.clear();
        try {
            // Argument types are checked against the calling code's domain.
            CodeContextFrameGuard frame(core(), toplevel->codeContext());
            callByDispatchId(toplevel, graphics, method, args...);
        } catch (const ScriptException& e) {
            // The text is copied into the member because the exception ends with this handler,
            // while the tests compare and print the message after call() has returned.
            message = messageOf(e);
            return errorIdOf(e);
        }
        return 0;
    }
    // NaN passes through here as well, which is how the tests hand over invalid numbers. Colours
    // that need all 32 bits go through uintToAtom at the call instead.
    Atom n(double value) { return core()->doubleToAtom(value); }
    // A null pointer becomes the null string atom, not an empty string, so a test can tell a
    // missing word (error 2007 for a gradient type) from a wrong one (error 2008).
    Atom s(const char* text) { return text ? str(text)->toAtom() : kNullStringAtom; }
    Atom array(std::initializer_list<double> values)
    {
        ArrayObject* a = static_cast<ArrayClass*>(toplevel->getBuiltinClass(builtinlib::classes::Array))
                             ->newArray(uint32_t(values.size()));
        uint32_t i = 0;
        for (double v : values)
            a->setUintProperty(i++, n(v));
        return a->toAtom();
    }
    // The element argument is the builtin class number of the element type, and the vector gets
    // its full length up front, so the loop overwrites existing elements instead of growing it.
    // The values come in as doubles for both element types; ints({ 1, 2 }) stores them in a Vector
    // of int.
    Atom vectorOf(uint32_t element, std::initializer_list<double> values)
    {
        auto* vectors = static_cast<VectorClass*>(toplevel->getBuiltinClass(builtinlib::classes::Vector));
        ScriptObject* v
            = vectors->newTypedVector(toplevel->getBuiltinClass(element), uint32_t(values.size()));
        uint32_t i = 0;
        for (double value : values)
            v->setUintProperty(i++, n(value));
        return v->toAtom();
    }
    Atom ints(std::initializer_list<double> values) { return vectorOf(builtinlib::classes::int_, values); }
    Atom numbers(std::initializer_list<double> values)
    {
        return vectorOf(builtinlib::classes::Number, values);
    }

    // The cast is unchecked, so shape must stay a display object. It is looked up afresh on each
    // use and does not follow a reassigned graphics member.
    SObject* node() { return static_cast<DisplayObjectObject*>(shape)->node(); }
    // Returns a copy of the command list, taken anew at each call, so a vector kept from before a
    // later command does not show that command. A node without a drawing counts as having no
    // commands, which lets the tests compare sizes without a null check.
    std::vector<DrawingCommand> records()
    {
        VectorDrawing* drawing = node()->vectorDrawing();
        return drawing ? drawing->commands() : std::vector<DrawingCommand> {};
    }
    // Reduces the commands to their kinds, so that a whole sequence can be compared in one
    // expectation, order and count included.
    std::vector<uint8_t> kinds()
    {
        std::vector<uint8_t> out;
        for (const DrawingCommand& c : records())
            out.push_back(c.kind());
        return out;
    }

    PlayerToplevel* toplevel;
    ScriptObject* shape = nullptr;
    // The receiver of call(). It starts as the shape's own Graphics, and one test swaps in
    // another.
    ScriptObject* graphics = nullptr;
    // Text of the error raised by the latest call(), empty when that call succeeded.
    std::string message;
};

TEST_F(GraphicsClassTest, ShapeAndSpriteHandOutOneGraphicsEachThatDrawsIntoTheirNode)
{
    ASSERT_NE(graphics, nullptr);
    // A second read of the getter must give the same object, not a new wrapper around the same
    // drawing.
    EXPECT_EQ(atomPointer<ScriptObject>(
                  callByDispatchId(toplevel, shape, platformlib::ShapeDispatch::graphics_get)),
        graphics);
    EXPECT_EQ(static_cast<GraphicsObject*>(graphics)->owner(), shape);
    EXPECT_EQ(call(GraphicsDispatch::moveTo, n(1), n(2)), 0);
    // The y argument is NaN on purpose: the command is still recorded, without an error, and its y
    // is checked below to be 0.
    EXPECT_EQ(call(GraphicsDispatch::lineTo, n(3), n(NAN)), 0);
    EXPECT_EQ(call(GraphicsDispatch::curveTo, n(1), n(1), n(2), n(2)), 0);
    EXPECT_EQ(call(GraphicsDispatch::cubicCurveTo, n(1), n(1), n(2), n(2), n(3), n(3)), 0);
    EXPECT_EQ(call(GraphicsDispatch::endFill), 0);
    EXPECT_EQ(kinds(), (std::vector<uint8_t> { kDrawMove, kDrawLine, kDrawCurve, kDrawCubic, kDrawEndFill }));
    // Coordinates are recorded in twips, twenty to the pixel, so x = 1 reads back as 20. The x of
    // a move sits at byte offset 4 and the y of a line at offset 8.
    EXPECT_EQ(records()[0].i32(4), 20);
    EXPECT_EQ(records()[1].i32(8), 0);
    EXPECT_EQ(call(GraphicsDispatch::clear), 0);
    EXPECT_TRUE(records().empty());

    ScriptObject* sprite = construct(classes::Sprite, {});
    keep(sprite);
    const Atom spriteGraphics = callByDispatchId(toplevel, sprite, platformlib::SpriteDispatch::graphics_get);
    ASSERT_TRUE(atomIsObject(spriteGraphics));
    EXPECT_NE(atomPointer<ScriptObject>(spriteGraphics), graphics);
    callByDispatchId(toplevel, atomPointer<ScriptObject>(spriteGraphics), GraphicsDispatch::drawRect, n(0),
        n(0), n(10), n(10));
    VectorDrawing* drawing = static_cast<DisplayObjectObject*>(sprite)->node()->vectorDrawing();
    ASSERT_NE(drawing, nullptr);
    // A rectangle is one move and four lines, the last of which closes it, hence five commands.
    EXPECT_EQ(drawing->commandCount(), 5u);
}

TEST_F(GraphicsClassTest, StyleRecordsFromScriptArguments)
{
    // The work is a lambda because the whole table is built before the loop starts. Called
    // directly in the table, the commands would pile up in one drawing before the first check.
    struct Case {
        std::function<int32_t()> work;
        uint8_t kind;
        uint32_t offset, size; // the field checked: byte offset, 1, 2 or 4 bytes
        uint32_t value;
        const char* what;
    };
    // Widths are stored in twips and limited at both ends: 0.5 pixels would be 10 twips but is
    // recorded as 0, and 300 pixels is held at 255, giving 255 * 20 = 5100. Without a thickness
    // the byte at offset 2 is set, which marks the end of the line style.
    const Case cases[] = {
        { [&] { return call(GraphicsDispatch::lineStyle, n(0.5)); }, kDrawLineStyle, 8, 2, 0, "width 0.5" },
        { [&] { return call(GraphicsDispatch::lineStyle, n(300)); }, kDrawLineStyle, 8, 2, 5100,
            "width 300" },
        { [&] { return call(GraphicsDispatch::lineStyle); }, kDrawLineStyle, 2, 1, 1, "no thickness" },
        { [&] {
             // The miter limit is stored with 8 fraction bits, so 256 stands for 1.0. A limit of
             // 0.5 would be 128; it is raised to 1 first.
             return call(GraphicsDispatch::lineStyle, n(2), n(0), n(1), kFalseAtom, s("normal"), s(nullptr),
                 s("miter"), n(0.5));
         },
            kDrawLineStyle, 4, 2, 256, "miter 0.5" },
        { [&] {
             // The miter limit counts only for miter joints. With round joints the 5, which would
             // be stored as 1280, is dropped and the field stays 0.
             return call(GraphicsDispatch::lineStyle, n(2), n(0), n(1), kFalseAtom, s("normal"), s(nullptr),
                 s("round"), n(5));
         },
            kDrawLineStyle, 4, 2, 0, "round joints" },
        { [&] {
             // Pixel hinting, scale mode, caps and joints share one 16-bit field, so a single
             // comparison checks that each word sets its own bit and that no other bit is set.
             return call(GraphicsDispatch::lineStyle, n(1), n(0), n(1), kTrueAtom, s("horizontal"),
                 s("square"), s("bevel"));
         },
            kDrawLineStyle, 6, 2,
            LineFlags::kPixelHinting | LineFlags::kScaleHorizontal | LineFlags::kCapsSquare
                | LineFlags::kBevel,
            "line flags" },
        { [&] { return call(GraphicsDispatch::beginFill, core()->uintToAtom(0xFFFFFFFF)); }, kDrawSolidFill,
            8, 4, 0xFFFFFF, "no colour value" },
        { [&] { return call(GraphicsDispatch::beginFill, core()->uintToAtom(0xFFFFFFFF)); }, kDrawSolidFill,
            4, 1, 1, "no colour flag" },
        { [&] { return call(GraphicsDispatch::beginFill, n(0xFF0000), n(NAN)); }, kDrawSolidFill, 6, 2, 0,
            "NaN alpha" },
    };
    for (const Case& c : cases) {
        // The drawing must be empty before the case runs, since the checks expect exactly one
        // command and look at index 0.
        call(GraphicsDispatch::clear);
        EXPECT_EQ(c.work(), 0) << c.what << ": " << message;
        const std::vector<DrawingCommand> all = records();
        ASSERT_EQ(all.size(), 1u) << c.what;
        EXPECT_EQ(all[0].kind(), c.kind) << c.what;
        // Each field is read at its own width. Reading a 2-byte field with u32 would mix in the
        // two bytes that follow it.
        const uint32_t got = c.size == 1 ? all[0].byte(c.offset)
            : c.size == 2                ? all[0].u16(c.offset)
                                         : all[0].u32(c.offset);
        EXPECT_EQ(got, c.value) << c.what;
    }
}

TEST_F(GraphicsClassTest, ShapesAndPathsRecordTheirSequences)
{
    // With an ellipse width of 0 and no height given there are no corners to round, so the result
    // is a plain rectangle without any curve.
    EXPECT_EQ(call(GraphicsDispatch::drawRoundRect, n(0), n(0), n(100), n(50), n(0)), 0);
    EXPECT_EQ(kinds(), (std::vector<uint8_t> { kDrawMove, kDrawLine, kDrawLine, kDrawLine, kDrawLine }));
    call(GraphicsDispatch::clear);
    // An ellipse of 400 is held at 100 by 50: the first corner's anchor is
    // the rectangle's bottom centre.
    EXPECT_EQ(call(GraphicsDispatch::drawRoundRect, n(0), n(0), n(100), n(50), n(400)), 0);
    ASSERT_GE(records().size(), 3u);
    EXPECT_EQ(records()[2].kind(), kDrawCurve);
    // In twips, x = 1000 is 50 pixels, half the width of 100, and y = 1000 is 50 pixels, the full
    // height. Had the ellipse stayed at 400, the anchor would lie outside the rectangle.
    EXPECT_EQ(records()[2].i32(12), 1000);
    EXPECT_EQ(records()[2].i32(16), 1000);
    call(GraphicsDispatch::clear);
    // The circle and ellipse are rounded rectangles: eight curves between
    // four zero-length sides that still record.
    EXPECT_EQ(call(GraphicsDispatch::drawCircle, n(10), n(10), n(5)), 0);
    const size_t circle = records().size();
    EXPECT_EQ(records()[0].kind(), kDrawMove);
    // The start is at the circle's right edge: centre 10 plus radius 5 is 15 pixels, or 300 twips.
    EXPECT_EQ(records()[0].i32(4), 300);
    call(GraphicsDispatch::clear);
    // The box from (5, 5) with size 10 by 10 encloses the circle above, so the ellipse has to give
    // the same number of commands and the same starting x.
    EXPECT_EQ(call(GraphicsDispatch::drawEllipse, n(5), n(5), n(10), n(10)), 0);
    EXPECT_EQ(records().size(), circle);
    EXPECT_EQ(records()[0].i32(4), 300);
    call(GraphicsDispatch::clear);
    EXPECT_EQ(
        call(GraphicsDispatch::drawRoundRectComplex, n(0), n(0), n(100), n(100), n(80), n(80), n(80), n(80)),
        0);
    // A radius of 80 in a square of 100 is held at 50, half the side. The start is then at 100 -
    // 50 = 50 pixels, or 1000 twips; with the radius left at 80 it would be 20 pixels, or 400.
    EXPECT_EQ(records()[0].i32(8), 1000); // MoveTo (R, Bo - 50 px)
    call(GraphicsDispatch::clear);

    // Code 1 is a move and code 2 a line, and each takes one x, y pair, so two codes use up four
    // numbers.
    EXPECT_EQ(call(GraphicsDispatch::drawPath, ints({ 1, 2 }), numbers({ 0, 0, 10, 10 })), 0);
    EXPECT_EQ(call(GraphicsDispatch::drawPath, ints({ 1, 2 }), numbers({ 0, 0, 5, 5 }), s("evenOdd")), 0);
    // The first path brings a move command with it, while the second, drawn right after it, adds
    // only its own record.
    EXPECT_EQ(kinds(), (std::vector<uint8_t> { kDrawMove, kDrawPath, kDrawPath }));
    EXPECT_EQ(records()[1].u32(24), 0u);
    EXPECT_EQ(records()[2].u32(24), 1u);
    call(GraphicsDispatch::clear);
    // Without indices the vertices are taken in threes: six numbers are three points and make one
    // triangle. The next call has five points, which is allowed because its indices pick three of
    // them; its third vector holds one pair for each of the five points.
    EXPECT_EQ(call(GraphicsDispatch::drawTriangles, numbers({ 0, 0, 1, 0, 0, 1 })), 0);
    EXPECT_EQ(call(GraphicsDispatch::drawTriangles, numbers({ 0, 0, 1, 0, 0, 1, 1, 1, 2, 2 }),
                  ints({ 0, 1, 2 }), numbers({ 0, 0, 1, 0, 0, 1, 1, 1, 0, 0 })),
        0);
    // Unlike the second of two paths, the second mesh gets a move command of its own.
    EXPECT_EQ(kinds(), (std::vector<uint8_t> { kDrawMove, kDrawTriangles, kDrawMove, kDrawTriangles }));
}

TEST_F(GraphicsClassTest, ErrorsComeBeforeAnythingIsRecorded)
{
    ScriptObject* bitmap = construct(classes::BitmapData, { n(4), n(4) });
    keep(bitmap);
    ScriptObject* disposed = construct(classes::BitmapData, { n(4), n(4) });
    keep(disposed);
    // Disposed before the table runs, so that this object still passes as a BitmapData but has no
    // usable pixels. That separates error 2015 from the type error 1034 and the null error 2007.
    callByDispatchId(toplevel, disposed, platformlib::BitmapDataDispatch::dispose);
    struct Case {
        std::function<int32_t()> work;
        int32_t id; // 0: no error
        const char* text; // the message, or null when not checked
        size_t recorded; // records made
        const char* what;
    };
    const Case cases[] = {
        { [&] {
             // The colours and alphas also differ in length here, yet the error is about the type.
             // Lengths that differ raise nothing by themselves, as the next case shows.
             return call(GraphicsDispatch::beginGradientFill, s("conic"), array({ 1, 2 }), array({ 1 }),
                 array({ 0 }));
         },
            2008, "Error #2008: Parameter type must be one of the accepted values.", 0, "gradient type" },
        { [&] {
             // Three colours against two alphas: the call is dropped silently, with neither an
             // error nor a command.
             return call(GraphicsDispatch::beginGradientFill, s("linear"), array({ 1, 2, 3 }),
                 array({ 1, 1 }), array({ 0, 255, 255 }));
         },
            0, nullptr, 0, "alphas of another length" },
        { [&] {
             // Null alphas and ratios are accepted, unlike arrays of the wrong length, and the
             // style is recorded.
             return call(
                 GraphicsDispatch::lineGradientStyle, s("radial"), array({ 1, 2 }), s(nullptr), s(nullptr));
         },
            0, nullptr, 1, "gradient line" },
        { [&] {
             // A null type has its own error, 2007, where an unknown word such as "conic" gives
             // 2008.
             return call(
                 GraphicsDispatch::beginGradientFill, s(nullptr), array({ 1 }), s(nullptr), s(nullptr));
         },
            2007, nullptr, 0, "null type" },
        { [&] { return call(GraphicsDispatch::beginBitmapFill, kNullObjectAtom); }, 2007,
            "Error #2007: Parameter bitmap must be non-null.", 0, "null bitmap" },
        { [&] { return call(GraphicsDispatch::beginBitmapFill, disposed->toAtom()); }, 2015,
            "Error #2015: Invalid BitmapData.", 0, "disposed bitmap" },
        { [&] { return call(GraphicsDispatch::lineBitmapStyle, shape->toAtom()); }, 1034, nullptr, 0,
            "not a bitmap" },
        { [&] { return call(GraphicsDispatch::beginBitmapFill, bitmap->toAtom()); }, 0, nullptr, 1,
            "bitmap" },
        { [&] { return call(GraphicsDispatch::drawRect, n(0), n(0), n(NAN), n(1)); }, 2004,
            "Error #2004: One of the parameters is invalid.", 0, "NaN width" },
        { [&] { return call(GraphicsDispatch::drawRoundRect, n(0), n(0), n(1), n(1), n(NAN)); }, 2004,
            nullptr, 0, "NaN ellipse" },
        { [&] { return call(GraphicsDispatch::drawCircle, n(0), n(0), n(NAN)); }, 2004, nullptr, 0,
            "NaN radius" },
        { [&] {
             // A move and a line need four numbers and only three are given. Nothing is recorded,
             // not even the move, which does have its pair.
             return call(GraphicsDispatch::drawPath, ints({ 1, 2 }), numbers({ 0, 0, 10 }));
         },
            2004, nullptr, 0, "odd path data" },
        { [&] {
             return call(GraphicsDispatch::drawPath, ints({ 1 }), numbers({ 0, 0 }), s("inside"));
         },
            2008, "Error #2008: Parameter winding must be one of the accepted values.", 0, "winding" },
        { [&] {
             // Ten numbers are five points, which do not divide into triangles of three when there
             // are no indices.
             return call(GraphicsDispatch::drawTriangles, numbers({ 0, 0, 1, 0, 0, 1, 1, 1, 2, 2 }));
         },
            2004, nullptr, 0, "ten vertices without indices" },
        { [&] {
             // Null indices and a null third vector are passed just to reach the culling argument;
             // "front" is the word refused.
             return call(GraphicsDispatch::drawTriangles, numbers({ 0, 0, 1, 0, 0, 1 }), kNullObjectAtom,
                 kNullObjectAtom, s("front"));
         },
            2008, nullptr, 0, "culling" },
        { [&] { return call(GraphicsDispatch::beginShaderFill, kNullObjectAtom); }, 0, nullptr, 0,
            "shader fill" },
        { [&] { return call(GraphicsDispatch::lineShaderStyle, shape->toAtom()); }, 1034, nullptr, 0,
            "not a shader" },
    };
    for (const Case& c : cases) {
        // Commands from the case before would otherwise be counted in this one's total.
        call(GraphicsDispatch::clear);
        EXPECT_EQ(c.work(), c.id) << c.what << ": " << message;
        // Cases without a text check only the error id.
        if (c.text) {
            EXPECT_EQ(message, c.text) << c.what;
        }
        // For the cases that fail, a count of 0 shows that the arguments were checked before the
        // drawing was touched.
        EXPECT_EQ(records().size(), c.recorded) << c.what;
    }
}

TEST_F(GraphicsClassTest, CopyFromTakesTheSourceDrawingOrNone)
{
    ScriptObject* other = construct(classes::Shape, {});
    keep(other);
    ScriptObject* otherGraphics = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, other, platformlib::ShapeDispatch::graphics_get));
    callByDispatchId(toplevel, otherGraphics, GraphicsDispatch::drawRect, n(0), n(0), n(5), n(5));
    EXPECT_EQ(call(GraphicsDispatch::copyFrom, otherGraphics->toAtom()), 0);
    EXPECT_EQ(kinds(), (std::vector<uint8_t> { kDrawMove, kDrawLine, kDrawLine, kDrawLine, kDrawLine }));
    // A deep copy: clearing the source leaves the copy.
    callByDispatchId(toplevel, otherGraphics, GraphicsDispatch::clear);
    EXPECT_EQ(records().size(), 5u);
    EXPECT_EQ(call(GraphicsDispatch::copyFrom, kNullObjectAtom), 0);
    // Copying from null removes the drawing itself. The pointer is checked directly because
    // records() returns an empty list both for no drawing and for an empty one.
    EXPECT_EQ(node()->vectorDrawing(), nullptr);
}

TEST_F(GraphicsClassTest, AGraphicsWithoutOwnerIgnoresEveryCommand)
{
    ScriptObject* loose = construct(classes::Graphics, {});
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(static_cast<GraphicsObject*>(loose)->owner(), nullptr);
    // From here on call() goes to the Graphics without owner. The checks therefore rest on return
    // values, since records() still reads the shape's drawing.
    graphics = loose;
    // The same arguments raise error 2004 on a Graphics that has an owner, and the null bitmap
    // below raises 2007. Getting 0 for both shows that a missing owner ends the call before the
    // arguments are checked.
    EXPECT_EQ(call(GraphicsDispatch::drawRect, n(0), n(0), n(NAN), n(1)), 0);
    EXPECT_EQ(call(GraphicsDispatch::beginBitmapFill, kNullObjectAtom), 0);
    EXPECT_EQ(call(GraphicsDispatch::lineTo, n(1), n(1)), 0);
    EXPECT_EQ(call(GraphicsDispatch::drawCircle, n(1), n(1), n(1)), 0);
    const Atom read = callByDispatchId(toplevel, loose, GraphicsDispatch::readGraphicsData);
    ASSERT_TRUE(atomIsObject(read));
    // Reading back without an owner gives an empty vector, not null, so a script can loop over the
    // result without a check.
    EXPECT_EQ(static_cast<ObjectVectorObject*>(atomPointer<ScriptObject>(read))->getLength(), 0u);
}

TEST_F(GraphicsClassTest, GraphicsDataReplaysAsDrawingCalls)
{
    auto* vectors = static_cast<VectorClass*>(toplevel->getBuiltinClass(builtinlib::classes::Vector));
    ScriptObject* items = vectors->newTypedVector(toplevel->platformClass(classes::IGraphicsData), 0);
    keep(items);
    ScriptObject* fill = construct(classes::GraphicsSolidFill, { core()->uintToAtom(0x00FF00), n(0.5) });
    // The last argument is the stroke's fill; it is where the line's colour comes from when the
    // stroke is replayed.
    ScriptObject* stroke = construct(classes::GraphicsStroke,
        { n(3), kFalseAtom, s("normal"), s("none"), s("miter"), n(2), fill->toAtom() });
    ScriptObject* path
        = construct(classes::GraphicsPath, { ints({ 1, 2 }), numbers({ 0, 0, 10, 10 }), s("nonZero") });
    ScriptObject* endFill = construct(classes::GraphicsEndFill, {});
    ScriptObject* unstroke = construct(classes::GraphicsStroke, {});
    // Six items and six commands match only by chance: the path makes two commands, a move and the
    // path, and the null item is skipped.
    const Atom list[] = { fill->toAtom(), stroke->toAtom(), path->toAtom(), kNullObjectAtom,
        endFill->toAtom(), unstroke->toAtom() };
    // The vector starts at length 0, so each write lands exactly at the current length and
    // appends. Writing with a gap would raise a range error.
    for (uint32_t i = 0; i < std::size(list); ++i)
        items->setUintProperty(i, list[i]);
    EXPECT_EQ(call(GraphicsDispatch::drawGraphicsData, items->toAtom()), 0) << message;
    EXPECT_EQ(kinds(),
        (std::vector<uint8_t> {
            kDrawSolidFill, kDrawLineStyle, kDrawMove, kDrawPath, kDrawEndFill, kDrawLineStyle }));
    const std::vector<DrawingCommand> all = records();
    // Lengths are in twips, so 3 pixels are 60, and the miter limit of 2 is 2 * 256 = 512. The
    // line's colour equals that of the solid fill because the stroke carries the same fill object.
    EXPECT_EQ(all[0].u32(8), 0x00FF00u);
    EXPECT_EQ(all[1].u16(8), 60); // 3 pixels
    EXPECT_EQ(all[1].u32(12), 0x00FF00u);
    EXPECT_EQ(all[1].u16(4), 512); // miter 2
    EXPECT_EQ(all[3].u32(20), 2u); // non-zero
    EXPECT_EQ(all[5].byte(2), 1); // a stroke without fill ends the line
    EXPECT_EQ(call(GraphicsDispatch::drawGraphicsData, kNullObjectAtom), 0);
}

TEST_F(GraphicsClassTest, ReadGraphicsDataMakesGraphicsDataObjects)
{
    const Atom empty = callByDispatchId(toplevel, graphics, GraphicsDispatch::readGraphicsData);
    ASSERT_TRUE(atomIsObject(empty));
    EXPECT_EQ(static_cast<ObjectVectorObject*>(atomPointer<ScriptObject>(empty))->getLength(), 0u);

    // Reading back walks the render records the software raster installs.
    installSoftwareRaster();
    node()->setFlag(SObject::kVisible, true);
    call(GraphicsDispatch::lineStyle, n(2), core()->uintToAtom(0x0000FF));
    call(GraphicsDispatch::moveTo, n(0), n(0));
    call(GraphicsDispatch::lineTo, n(10), n(0));
    const Atom read = callByDispatchId(toplevel, graphics, GraphicsDispatch::readGraphicsData);
    ASSERT_TRUE(atomIsObject(read));
    auto* items = static_cast<ObjectVectorObject*>(atomPointer<ScriptObject>(read));
    // This has to stop the test on a short result: the length is unsigned, and length - 2 below
    // would wrap round to a huge index.
    ASSERT_GE(items->getLength(), 3u);
    auto item = [&](uint32_t i) { return atomPointer<ScriptObject>(items->getUintProperty(i)); };
    ClassClosure* strokes = toplevel->platformClass(classes::GraphicsStroke);
    ClassClosure* paths = toplevel->platformClass(classes::GraphicsPath);
    ClassClosure* solids = toplevel->platformClass(classes::GraphicsSolidFill);
    // The class is asserted before the slots are read, since the accessors below are laid over the
    // object as one particular class.
    ASSERT_TRUE(strokes->isInstance(item(0)->toAtom()));
    platformlib::GraphicsStrokeSlotsAccess<> stroke(item(0));
    EXPECT_EQ(stroke.thickness(), 2);
    ASSERT_NE(stroke.fill(), nullptr);
    EXPECT_TRUE(solids->isInstance(stroke.fill()->toAtom()));
    ASSERT_TRUE(paths->isInstance(item(1)->toAtom()));
    platformlib::GraphicsPathSlotsAccess<> path(item(1));
    auto* codes = static_cast<IntVectorObject*>(path.commands());
    auto* data = static_cast<DoubleVectorObject*>(path.data());
    ASSERT_NE(codes, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getLength(), 2 * codes->getLength()); // moves and lines take one point each
    // The run ends with a default stroke.
    platformlib::GraphicsStrokeSlotsAccess<> last(item(items->getLength() - 2));
    EXPECT_TRUE(strokes->isInstance(item(items->getLength() - 2)->toAtom()));
    // NaN is the thickness of a stroke built without arguments and marks the end of the line
    // style, so it is tested with isnan; it compares unequal even to itself.
    EXPECT_TRUE(std::isnan(last.thickness()));
    EXPECT_TRUE(toplevel->platformClass(classes::GraphicsEndFill)
                    ->isInstance(items->getUintProperty(items->getLength() - 1)));
    // The -1 covers an empty command vector, so the check fails instead of reading element 0 of
    // nothing.
    EXPECT_EQ(codes->getLength() > 0 ? codes->element(0) : -1, 1); // the run starts with a move
}

TEST_F(GraphicsClassTest, ReadGraphicsDataDescribesGradientAndBitmapFills)
{
    installSoftwareRaster();
    node()->setFlag(SObject::kVisible, true);
    // A 100 x 50 gradient box at (10, 20).
    ScriptObject* box
        = construct(classes::Matrix, { n(100 / 1638.4), n(0), n(0), n(50 / 1638.4), n(60), n(45) });
    ASSERT_EQ(call(GraphicsDispatch::beginGradientFill, s("linear"), array({ 0xFF0000, 0x0000FF }),
                  array({ 1, 0.5 }), array({ 0, 255 }), box->toAtom(), s("reflect"), s("linearRGB"), n(0)),
        0)
        << message;
    call(GraphicsDispatch::drawRect, n(10), n(20), n(100), n(50));
    call(GraphicsDispatch::endFill);
    ScriptObject* pixels
        = construct(classes::BitmapData, { n(4), n(2), kFalseAtom, core()->uintToAtom(0xFF336699) });
    // The bitmap is moved to the corner of the rectangle drawn next, and the rectangle has the
    // bitmap's size, 4 by 2, so each pixel shows once.
    ScriptObject* place = construct(classes::Matrix, { n(1), n(0), n(0), n(1), n(200), n(30) });
    ASSERT_EQ(call(GraphicsDispatch::beginBitmapFill, pixels->toAtom(), place->toAtom()), 0) << message;
    call(GraphicsDispatch::drawRect, n(200), n(30), n(4), n(2));
    call(GraphicsDispatch::endFill);

    const Atom read = callByDispatchId(toplevel, graphics, GraphicsDispatch::readGraphicsData);
    auto* items = static_cast<ObjectVectorObject*>(atomPointer<ScriptObject>(read));
    auto item = [&](uint32_t i) { return atomPointer<ScriptObject>(items->getUintProperty(i)); };
    // Each fill, its path, its end.
    ASSERT_EQ(items->getLength(), 6u);
    // With three items to a shape, the fills are at 0 and 3.
    ASSERT_TRUE(toplevel->platformClass(classes::GraphicsGradientFill)->isInstance(item(0)->toAtom()));
    ASSERT_TRUE(toplevel->platformClass(classes::GraphicsBitmapFill)->isInstance(item(3)->toAtom()));

    platformlib::GraphicsGradientFillSlotsAccess<> gradient(item(0));
    EXPECT_EQ(textOf(gradient.type_()), "linear");
    EXPECT_EQ(textOf(gradient.spreadMethod_()), "reflect");
    EXPECT_EQ(textOf(gradient.interpolationMethod_()), "linearRGB");
    EXPECT_EQ(gradient.focalPointRatio(), 0);
    auto element
        = [&](ArrayObject* list, uint32_t i) { return core()->atomToNumber(list->getUintProperty(i)); };
    // Each colour keeps its stop's alpha in the top byte.
    EXPECT_EQ(uint32_t(element(gradient.colors(), 0)), 0xFFFF0000u);
    // The alpha of this stop is not full, so the top byte is masked off before the colours are
    // compared.
    EXPECT_EQ(uint32_t(element(gradient.colors(), 1)) & 0xFFFFFF, 0x0000FFu);
    // Alpha comes back from a single byte, so 0.5 turns into 127 / 255 or 128 / 255, both within
    // 0.01. The next line then needs the alpha to match the colour's top byte exactly.
    EXPECT_NEAR(element(gradient.alphas(), 1), 0.5, 0.01);
    EXPECT_EQ(element(gradient.alphas(), 1) * 255, double(uint32_t(element(gradient.colors(), 1)) >> 24));
    EXPECT_EQ(element(gradient.ratios(), 1), 255);
    platformlib::MatrixSlotsAccess<> gradientBox(gradient.matrix());
    // The scales are fractions and are compared with a tolerance, while 60 and 45 pixels are whole
    // numbers of twips and come back exactly.
    EXPECT_NEAR(gradientBox.a(), 100 / 1638.4, 1e-4);
    EXPECT_NEAR(gradientBox.d(), 50 / 1638.4, 1e-4);
    EXPECT_EQ(gradientBox.tx(), 60);
    EXPECT_EQ(gradientBox.ty(), 45);

    // A new BitmapData over the same pixels, placed where the fill was.
    platformlib::GraphicsBitmapFillSlotsAccess<> bitmap(item(3));
    const Atom bitmapData = toplevel->getPublicProperty(item(3)->toAtom(), str("bitmapData"));
    ASSERT_TRUE(atomIsObject(bitmapData));
    ScriptObject* shown = atomPointer<ScriptObject>(bitmapData);
    EXPECT_NE(shown, pixels);
    EXPECT_EQ(
        core()->atomToNumber(callByDispatchId(toplevel, shown, platformlib::BitmapDataDispatch::width_get)),
        4);
    // (3, 1) is the last pixel of the 4 by 2 bitmap, so a wrong width or height would show up
    // here.
    EXPECT_EQ(uint32_t(core()->atomToNumber(callByDispatchId(
                  toplevel, shown, platformlib::BitmapDataDispatch::getPixel32, intToAtom(3), intToAtom(1)))),
        0xFF336699u);
    platformlib::MatrixSlotsAccess<> placed(bitmap.matrix());
    EXPECT_NEAR(placed.a(), 1, 1e-4);
    EXPECT_NEAR(placed.b(), 0, 1e-4);
    EXPECT_EQ(placed.tx(), 200);
    EXPECT_EQ(placed.ty(), 30);
    // Repeat and smooth were left out of the beginBitmapFill call, so these are its defaults,
    // carried through the drawing and back.
    EXPECT_TRUE(bitmap.repeat());
    EXPECT_FALSE(bitmap.smooth());
}

} // namespace
} // namespace tvmplus::player_vm_test
