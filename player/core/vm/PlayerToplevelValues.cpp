// player/core/vm/PlayerToplevelValues.cpp: the geometry values native code
// builds, each constructed through its platform class with numbers as the
// script's own number atoms.
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

namespace {

// Builds geometry objects for native code by constructing the matching platform class with plain
// number arguments. Each maker lays out its numbers in the order of the constructor's parameters
// and passes them to constructPlatform, converting units where native records differ from script.
constexpr int32_t kColorTransformClass = 33;
constexpr int32_t kMatrixClass = 71;
constexpr int32_t kPointClass = 80;
constexpr int32_t kRectangleClass = 88;
constexpr double kTwipsPerPixel = 20.0;
constexpr double kMultiplierUnit = 256.0;

} // namespace

Atom PlayerToplevel::constructPlatform(int32_t classNumber, int32_t argc, const double* numbers)
{
    // Slot 0 is the receiver and stays undefined, so number i goes to slot i + 1 and argc does not
    // count the receiver. Nine slots allow at most eight numbers, which newColorTransform uses in
    // full.
    Atom argv[9] = { kUndefinedAtom };
    for (int32_t i = 0; i < argc; ++i)
        argv[i + 1] = core()->doubleToAtom(numbers[i]);
    return platformClass(classNumber)->construct(argc, argv);
}

Atom PlayerToplevel::newRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const double numbers[4] = { double(x), double(y), double(width), double(height) };
    return constructPlatform(kRectangleClass, 4, numbers);
}

Atom PlayerToplevel::newRectangleFromBounds(const BoundsRecord& bounds)
{
    // Edges become a size: xmin 10 and xmax 110 give x 10 and width 100. No unit is converted
    // here.
    const double numbers[4]
        = { bounds.xmin, bounds.ymin, bounds.xmax - bounds.xmin, bounds.ymax - bounds.ymin };
    return constructPlatform(kRectangleClass, 4, numbers);
}

Atom PlayerToplevel::newPoint(double x, double y)
{
    const double numbers[2] = { x, y };
    return constructPlatform(kPointClass, 2, numbers);
}

Atom PlayerToplevel::newMatrix(const TwipsMatrix& m)
{
    // Only the translation is in twips: a tx of 200 becomes 10 pixels, while a to d pass
    // unchanged.
    const double numbers[6] = { m.a, m.b, m.c, m.d, m.tx / kTwipsPerPixel, m.ty / kTwipsPerPixel };
    return constructPlatform(kMatrixClass, 6, numbers);
}

Atom PlayerToplevel::newColorTransform(const ColorTransformRecord& t)
{
    // Multipliers are in 256ths, so 256 becomes 1.0 and 128 becomes 0.5; the double divisor keeps
    // the fraction. Offsets are passed as they are.
    const double numbers[8] = { t.redMultiplier / kMultiplierUnit, t.greenMultiplier / kMultiplierUnit,
        t.blueMultiplier / kMultiplierUnit, t.alphaMultiplier / kMultiplierUnit, double(t.redOffset),
        double(t.greenOffset), double(t.blueOffset), double(t.alphaOffset) };
    return constructPlatform(kColorTransformClass, 8, numbers);
}

} // namespace tvmplus
