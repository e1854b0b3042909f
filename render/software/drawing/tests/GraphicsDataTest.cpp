// The graphics data classes through the booted platform library: the
// constructors' defaults, the validating properties and the errors they
// raise, GraphicsPath's builders and the command constants.
#include "gen/platform/GraphicsGradientFill.h"
#include "gen/platform/GraphicsPath.h"
#include "gen/platform/GraphicsPathCommand.h"
#include "gen/platform/GraphicsStroke.h"
#include "gen/platform/GraphicsTrianglePath.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

using platformlib::GraphicsGradientFillDispatch;
using platformlib::GraphicsGradientFillSlotsAccess;
using platformlib::GraphicsPathDispatch;
using platformlib::GraphicsPathSlotsAccess;
using platformlib::GraphicsStrokeDispatch;
using platformlib::GraphicsStrokeSlotsAccess;

// Builds graphics data objects from the booted platform library and checks their slots, their
// setters and the errors they raise, without drawing anything. Work that may fail runs inside
// raised(), which turns a script exception into an id and a message. State is read through the
// generated slot accessors, with textOf(), ints() and numbers() converting strings and typed
// vectors to plain C++ values. The tests share just the toplevel and make their own objects, so
// one test's changes do not reach another.
class GraphicsDataTest : public PlayerCoreFixture {
protected:
    GraphicsDataTest()
        : toplevel(newToplevel())
    {
    }

    // The default values stand for work that raised nothing: id 0 and an empty message.
    struct Raised {
        int32_t id = 0;
        std::string message;
    };
    // Only script exceptions are caught; anything else thrown by the work leaves the helper and
    // fails the test. The id and message are copied out, so they outlive the exception.
    Raised raised(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const ScriptException& e) {
            return { errorIdOf(e), messageOf(e) };
        }
        return {};
    }
    Atom atom(const char* text) { return text ? str(text)->toAtom() : kNullStringAtom; }
    // The leading null is the receiver slot and is not counted in the argument count. Errors from
    // the constructor pass straight through, which is why the tests of refused words wrap this
    // call in raised().
    ScriptObject* construct(int32_t number, std::initializer_list<Atom> args)
    {
        std::vector<Atom> argv { kNullObjectAtom };
        argv.insert(argv.end(), args.begin(), args.end());
        const Atom made = toplevel->platformClass(number)->construct(int32_t(args.size()), argv.data());
        return atomPointer<ScriptObject>(made);
    }
    // A null string reads as "(null)", so an unset slot makes a comparison fail with readable text
    // instead of a null access.
    static std::string textOf(String* s) { return s ? PlayerCoreFixture::text(s->toAtom()) : "(null)"; }
    // A null vector gives an empty result, because the loop condition tests the pointer before the
    // length. The cast is unchecked, so the argument must be null or a Vector of int. A test that
    // needs to tell null from empty has to look at the slot itself.
    std::vector<int32_t> ints(ScriptObject* vector)
    {
        std::vector<int32_t> out;
        auto* v = static_cast<IntVectorObject*>(vector);
        for (uint32_t i = 0; v && i < v->getLength(); ++i)
            out.push_back(int32_t(core()->atomToNumber(v->getUintProperty(i))));
        return out;
    }
    // The counterpart of ints() for a Vector of Number; NaN elements come through unchanged.
    std::vector<double> numbers(ScriptObject* vector)
    {
        std::vector<double> out;
        auto* v = static_cast<DoubleVectorObject*>(vector);
        for (uint32_t i = 0; v && i < v->getLength(); ++i)
            out.push_back(core()->atomToNumber(v->getUintProperty(i)));
        return out;
    }

    PlayerToplevel* toplevel;
};

TEST_F(GraphicsDataTest, DefaultsOfStrokesAndGradients)
{
    GraphicsStrokeSlotsAccess<> stroke(construct(platformlib::classes::GraphicsStroke, {}));
    // A default thickness of NaN, not 0, keeps "no line" apart from a line of width 0.
    EXPECT_TRUE(std::isnan(stroke.thickness()));
    EXPECT_FALSE(stroke.pixelHinting());
    EXPECT_EQ(textOf(stroke.caps_()), "none");
    EXPECT_EQ(textOf(stroke.joints_()), "round");
    EXPECT_EQ(textOf(stroke.scaleMode_()), "normal");
    EXPECT_EQ(stroke.miterLimit(), 3);
    EXPECT_EQ(stroke.fill(), nullptr);

    GraphicsGradientFillSlotsAccess<> gradient(construct(platformlib::classes::GraphicsGradientFill, {}));
    EXPECT_EQ(textOf(gradient.type_()), "linear");
    EXPECT_EQ(textOf(gradient.spreadMethod_()), "pad");
    EXPECT_EQ(textOf(gradient.interpolationMethod_()), "rgb");
    EXPECT_EQ(gradient.focalPointRatio(), 0);
    // The lists and the matrix start as null, not as empty objects, so code that reads them has to
    // allow for that.
    EXPECT_EQ(gradient.colors(), nullptr);
    EXPECT_EQ(gradient.matrix(), nullptr);
}

TEST_F(GraphicsDataTest, ValidatingPropertiesAcceptTheirWordsAndNameThemselvesOtherwise)
{
    struct Case {
        int32_t cls;
        uint32_t setter;
        const char* value;
        const char* property; // null: accepted
    };
    // The less obvious rows: "none" is an accepted spread method, a null word is refused with the
    // same error 2008 as an unknown one, and "RGB" is refused because the comparison respects
    // case, the accepted word being "rgb".
    const Case cases[] = {
        { platformlib::classes::GraphicsGradientFill, GraphicsGradientFillDispatch::spreadMethod_set, "none",
            nullptr },
        { platformlib::classes::GraphicsGradientFill, GraphicsGradientFillDispatch::spreadMethod_set,
            "reflect", nullptr },
        { platformlib::classes::GraphicsGradientFill, GraphicsGradientFillDispatch::spreadMethod_set,
            "mirror", "spreadMethod" },
        { platformlib::classes::GraphicsGradientFill, GraphicsGradientFillDispatch::spreadMethod_set, nullptr,
            "spreadMethod" },
        { platformlib::classes::GraphicsGradientFill, GraphicsGradientFillDispatch::type_set, "radial",
            nullptr },
        { platformlib::classes::GraphicsGradientFill, GraphicsGradientFillDispatch::type_set, "conic",
            "type" },
        { platformlib::classes::GraphicsGradientFill, GraphicsGradientFillDispatch::interpolationMethod_set,
            "linearRGB", nullptr },
        { platformlib::classes::GraphicsGradientFill, GraphicsGradientFillDispatch::interpolationMethod_set,
            "RGB", "interpolationMethod" },
        { platformlib::classes::GraphicsPath, GraphicsPathDispatch::winding_set, "nonZero", nullptr },
        { platformlib::classes::GraphicsPath, GraphicsPathDispatch::winding_set, "odd", "winding" },
        { platformlib::classes::GraphicsStroke, GraphicsStrokeDispatch::caps_set, "square", nullptr },
        { platformlib::classes::GraphicsStroke, GraphicsStrokeDispatch::caps_set, "butt", "caps" },
        { platformlib::classes::GraphicsStroke, GraphicsStrokeDispatch::joints_set, "miter", nullptr },
        { platformlib::classes::GraphicsStroke, GraphicsStrokeDispatch::joints_set, "sharp", "joints" },
        { platformlib::classes::GraphicsStroke, GraphicsStrokeDispatch::scaleMode_set, "horizontal",
            nullptr },
        { platformlib::classes::GraphicsStroke, GraphicsStrokeDispatch::scaleMode_set, "both", "scaleMode" },
    };
    for (const Case& c : cases) {
        // A new object for each row, so a value set by one case cannot influence the next.
        ScriptObject* object = construct(c.cls, {});
        const Raised r = raised([&] { callByDispatchId(toplevel, object, c.setter, atom(c.value)); });
        if (!c.property) {
            EXPECT_EQ(r.id, 0) << c.value;
            continue;
        }
        EXPECT_EQ(r.id, 2008) << c.value;
        // The property's own name is part of the message, so the setter for caps, given "butt",
        // must say "Parameter caps must be one of the accepted values."
        EXPECT_EQ(r.message,
            std::string("Error #2008: Parameter ") + c.property + " must be one of the accepted values.");
    }
    // A refused value leaves the property as it was.
    ScriptObject* fill = construct(platformlib::classes::GraphicsGradientFill, {});
    // The outcome is ignored here, as the loop above covers the error itself. What counts is the
    // slot afterwards, which must still hold the default "pad".
    raised(
        [&] { callByDispatchId(toplevel, fill, GraphicsGradientFillDispatch::spreadMethod_set, atom("x")); });
    EXPECT_EQ(textOf(GraphicsGradientFillSlotsAccess<>(fill).spreadMethod_()), "pad");
}

TEST_F(GraphicsDataTest, ConstructorsRefuseWordsInTheirOrder)
{
    // Scale mode is checked before caps, caps before joints.
    Raised r = raised([&] {
        // All three words are wrong at once, so the one named in the message shows which check
        // comes first.
        construct(platformlib::classes::GraphicsStroke,
            { core()->nanAtom(), kFalseAtom, atom("sideways"), atom("butt"), atom("sharp") });
    });
    EXPECT_EQ(r.id, 2008);
    EXPECT_NE(r.message.find("scaleMode"), std::string::npos);
    r = raised([&] {
        // "none" is a valid scale mode, so the check moves on to the caps and stops at "butt".
        construct(platformlib::classes::GraphicsStroke,
            { core()->nanAtom(), kFalseAtom, atom("none"), atom("butt") });
    });
    EXPECT_NE(r.message.find("caps"), std::string::npos);
    r = raised([&] {
        // The spread method is the sixth argument. The four nulls before it are accepted, so the
        // error can only come from "wrap".
        construct(platformlib::classes::GraphicsGradientFill,
            { atom("linear"), kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom,
                atom("wrap") });
    });
    EXPECT_NE(r.message.find("spreadMethod"), std::string::npos);
    r = raised([&] {
        // Culling comes fourth, after three vectors that may be null.
        construct(platformlib::classes::GraphicsTrianglePath,
            { kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, atom("front") });
    });
    EXPECT_EQ(r.id, 2008);
    EXPECT_NE(r.message.find("culling"), std::string::npos);
    r = raised([&] {
        construct(platformlib::classes::GraphicsPath, { kNullObjectAtom, kNullObjectAtom, atom("inside") });
    });
    EXPECT_NE(r.message.find("winding"), std::string::npos);
}

TEST_F(GraphicsDataTest, PathBuildersMakeTheirVectorsAndPushCodesAndNumbers)
{
    ScriptObject* path = construct(platformlib::classes::GraphicsPath, {});
    // A new path has no vectors at all; the first builder call makes them.
    EXPECT_EQ(GraphicsPathSlotsAccess<>(path).commands(), nullptr);
    // The wide form pushes four numbers for its one point: two zeros as padding, then x and y. The
    // path therefore holds 0, 0, 5, 6 under the single code 5.
    callByDispatchId(
        toplevel, path, GraphicsPathDispatch::wideLineTo, core()->doubleToAtom(5), core()->doubleToAtom(6));
    EXPECT_EQ(ints(GraphicsPathSlotsAccess<>(path).commands()), (std::vector<int32_t> { 5 }));
    EXPECT_EQ(numbers(GraphicsPathSlotsAccess<>(path).data()), (std::vector<double> { 0, 0, 5, 6 }));
    callByDispatchId(
        toplevel, path, GraphicsPathDispatch::lineTo, core()->doubleToAtom(1), core()->doubleToAtom(2));
    // A plain line adds code 2 and only its own pair, at the end of the vectors that the first
    // call made.
    EXPECT_EQ(ints(GraphicsPathSlotsAccess<>(path).commands()), (std::vector<int32_t> { 5, 2 }));
    EXPECT_EQ(numbers(GraphicsPathSlotsAccess<>(path).data()), (std::vector<double> { 0, 0, 5, 6, 1, 2 }));
    // Every builder, and NaN pushed as it is.
    ScriptObject* all = construct(platformlib::classes::GraphicsPath, {});
    const Atom n = core()->doubleToAtom(1);
    // The builder does not replace NaN, unlike lineTo on a Graphics, which records it as 0.
    callByDispatchId(toplevel, all, GraphicsPathDispatch::moveTo, core()->nanAtom(), n);
    callByDispatchId(toplevel, all, GraphicsPathDispatch::curveTo, n, n, n, n);
    callByDispatchId(toplevel, all, GraphicsPathDispatch::cubicCurveTo, n, n, n, n, n, n);
    callByDispatchId(toplevel, all, GraphicsPathDispatch::wideMoveTo, n, n);
    EXPECT_EQ(ints(GraphicsPathSlotsAccess<>(all).commands()), (std::vector<int32_t> { 1, 3, 6, 4 }));
    const std::vector<double> data = numbers(GraphicsPathSlotsAccess<>(all).data());
    // Two numbers for the move, four for the curve, six for the cubic and four for the wide move,
    // padding included, make 16.
    ASSERT_EQ(data.size(), 16u);
    EXPECT_TRUE(std::isnan(data[0]));
}

TEST_F(GraphicsDataTest, PathCommandCodes)
{
    using Codes = platformlib::GraphicsPathCommandClassSlotsAccess<>;
    // The constants are static, so the accessor is given the class object itself and no instance
    // is made. Their values match the codes that the path builders push, such as 5 for a wide line
    // and 6 for a cubic curve.
    Codes codes(toplevel->platformClass(platformlib::classes::GraphicsPathCommand));
    EXPECT_EQ(codes.NO_OP(), 0);
    EXPECT_EQ(codes.MOVE_TO(), 1);
    EXPECT_EQ(codes.WIDE_LINE_TO(), 5);
    EXPECT_EQ(codes.CUBIC_CURVE_TO(), 6);
}

} // namespace
} // namespace tvmplus::player_vm_test
