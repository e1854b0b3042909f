// player/display/natives/tests/Geometry3DTest.cpp: the script 3D geometry
// (Matrix3D, Vector3D, Utils3D, PerspectiveProjection), Transform, and the
// 3D path of the display objects' properties and point methods.
#include <algorithm>
#include <cmath>
#include <string>

#include "gen/platform/ColorTransform.h"
#include "gen/platform/Matrix.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Point.h"
#include "gen/platform/Vector3D.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/Geometry3DValues.h"
#include "player/display/natives/Matrix3DObject.h"
#include "player/display/natives/PerspectiveProjectionObject.h"
#include "player/display/natives/TransformObject.h"
#include "player/display/natives/Utils3DClass.h"
#include "player/display/natives/tests/DisplayObjectsFixture.h"
#include "render/software/surfaces/Surfaces3D.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using platformlib::Vector3DDispatch;

// Shared helpers for the 3D geometry tests. Script objects are built through their classes, as
// script would build them, and the helpers turn plain C++ numbers into script vectors and matrices
// and back, so the tests can compare doubles.
class Geometry3DTest : public DisplayObjectsFixture {
protected:
    // Runs before the test body, so the 3D surfaces are installed before a test turns a node 3D.
    Geometry3DTest() { installSurfaces3D(); }

    template <class T> T* makeObject(int32_t classNumber, int32_t argc = 0, Atom* argv = nullptr)
    {
        return make<T>(classNumber, argc, argv);
    }
    ContainerObject* sprite() { return makeObject<ContainerObject>(classes::Sprite); }
    // A sprite at (100, 80) under a movie root whose matrix is the identity;
    // the root's stage matrix is left to the test.
    ContainerObject* cardUnderARoot(SObject*& root)
    {
        // The root is created with the address of this member, so the definition lives as long as
        // the fixture and not just as long as this call.
        m_rootKind.kind = CharacterDefinition::kMovieRoot;
        root = SObject::create(core()->gc(), &m_rootKind);
        // With an identity root the card's own position is also its position under the root: (100,
        // 80) pixels is (2000, 1600) twips.
        root->matrix.setIdentity(player());
        ContainerObject* card = sprite();
        root->appendChild(card->node());
        card->setX(100);
        card->setY(80);
        return card;
    }
    Matrix3DObject* matrix3D() { return makeObject<Matrix3DObject>(classes::Matrix3D); }
    Matrix3DObject* matrix3D(std::initializer_list<double> values)
    {
        Matrix3DObject* m = matrix3D();
        // Pass sixteen values. A list of fifteen leaves the new matrix at identity without raising
        // an error, as Matrix3DRawDataLengths shows.
        m->setRawData(numbers(values));
        return m;
    }
    ScriptObject* numbers(std::initializer_list<double> values)
    {
        // The vector gets its final length first and is then filled by index. An empty list gives
        // a vector of length 0, which tests pass as an output to be lengthened.
        ScriptObject* v = hold(newNumberVector(toplevel, uint32_t(values.size())));
        uint32_t i = 0;
        for (double d : values)
            setNumberVectorAt(v, i++, d);
        return v;
    }
    std::vector<double> raw(Matrix3DObject* m)
    {
        // Copies the elements into plain doubles, giving a snapshot that stays as it was when the
        // matrix is changed later.
        ScriptObject* v = m->getRawData();
        std::vector<double> out;
        for (uint32_t i = 0; i < numberVectorLength(v); ++i)
            out.push_back(numberVectorAt(v, i));
        return out;
    }
    ScriptObject* vector3D(double x, double y, double z, double w = 0)
    {
        return hold(newVector3D(toplevel, { x, y, z, w }));
    }
    Atom call(ScriptObject* self, uint32_t id, std::initializer_list<Atom> args = {})
    {
        // Calls a method by its dispatch id, as script would, so argument checks raise script
        // errors. It passes on at most two arguments.
        Atom argv[4];
        uint32_t n = 0;
        for (Atom a : args)
            argv[n++] = a;
        switch (n) {
        case 0:
            return callByDispatchId(toplevel, self, id);
        case 1:
            return callByDispatchId(toplevel, self, id, argv[0]);
        default:
            return callByDispatchId(toplevel, self, id, argv[0], argv[1]);
        }
    }
    TransformObject* transformOf(DisplayObjectObject* object) { return hold(object->getTransform()); }
    ScriptObject* scriptMatrix(double a, double b, double c, double d, double tx, double ty)
    {
        // The first slot is the receiver and is not counted, hence 6 arguments in an array of 7.
        // The translation is in pixels, as script gives it.
        Atom argv[7]
            = { kNullObjectAtom, core()->doubleToAtom(a), core()->doubleToAtom(b), core()->doubleToAtom(c),
                  core()->doubleToAtom(d), core()->doubleToAtom(tx), core()->doubleToAtom(ty) };
        return hold(atomPointer<ScriptObject>(platformlib::Matrix_new(toplevel, 6, argv)));
    }
    static const std::vector<double>& identityRaw()
    {
        // Sixteen elements stored column by column, so the translation sits at indices 12, 13 and
        // 14, which the tests below read directly.
        static const std::vector<double> v { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
        return v;
    }

private:
    // Definition that marks a node as a movie root. Nodes made by cardUnderARoot refer to it, so
    // it has to be a member.
    CharacterDefinition m_rootKind;
};

// --- Transform ------------------------------------------------------------------------------

TEST_F(Geometry3DTest, TransformMatrixAndColourConversions)
{
    ContainerObject* s = sprite();
    TransformObject* t = transformOf(s);
    // Pixels become whole twips, 20 to the pixel: 1.26 * 20 = 25.2 gives 25 and -25.2 gives -25.
    // Flooring would give -26, which is why both signs are tried.
    t->setMatrix(scriptMatrix(1, 0, 0, 1, 1.26, -1.26));
    EXPECT_EQ(s->node()->matrix.tx, 25); // truncated
    EXPECT_EQ(s->node()->matrix.ty, -25);
    // The getter reads the stored twips, so script gets back 25 / 20 = 1.25 and not the 1.26 it
    // wrote.
    platformlib::MatrixSlotsAccess<> back(t->getMatrix());
    EXPECT_EQ(back.tx(), 1.25);
    EXPECT_TRUE(s->node()->hasFlag(SObject::kScriptTransform));

    struct Case {
        double multiplier;
        int16_t stored;
    };
    // Multipliers are stored as 16-bit fixed point with 256 for 1. So 1.5 gives 384 and -0.5 gives
    // -128, while 200 gives 51200, which does not fit and wraps to 51200 - 65536 = -14336.
    const Case cases[] = { { 1.5, 384 }, { 200, int16_t(uint16_t(51200)) }, { -0.5, -128 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multiplier);
        Atom argv[9] = { kNullObjectAtom, core()->doubleToAtom(c.multiplier) };
        // Slot 1 holds the red multiplier under test. Slots 2 to 4 are the other multipliers, left
        // neutral at 1, and slots 5 to 8 are the offsets, left at 0.
        for (int i = 2; i < 9; ++i)
            argv[i] = core()->doubleToAtom(i < 5 ? 1 : 0);
        ScriptObject* ct
            = hold(atomPointer<ScriptObject>(platformClass(classes::ColorTransform)->construct(8, argv)));
        t->setColorTransform(ct);
        EXPECT_EQ(s->node()->colorTransform().redMultiplier, c.stored);
        platformlib::ColorTransformSlotsAccess<> read(t->getColorTransform());
        // Reading divides the stored value by 256, so the wrapped case comes back as -14336 / 256
        // = -56 and not as 200.
        EXPECT_EQ(read.redMultiplier(), c.stored / 256.0);
    }
    EXPECT_EQ(raised([&] { t->setColorTransform(nullptr); }), 2007);
}

// Assigning a null matrix depends on the version of the root movie: 9 raises an error, 10 turns
// the object 3D.
TEST_F(Geometry3DTest, NullMatrixMakesVersion10Content3D)
{
    ContainerObject* s = sprite();
    TransformObject* t = transformOf(s);
    s->setX(30);
    player()->setRootMovieVersion(9);
    std::string message;
    EXPECT_EQ(raised([&] { t->setMatrix(nullptr); }, &message), 2007);
    EXPECT_NE(message.find("matrix"), std::string::npos) << message;
    // The refused assignment must leave the node as it was, still 2D.
    EXPECT_FALSE(s->node()->is3DActive());

    player()->setRootMovieVersion(10);
    t->setMatrix(nullptr);
    ASSERT_TRUE(s->node()->is3DActive());
    EXPECT_EQ(t->getMatrix(), nullptr);
    EXPECT_EQ(s->getX(), 30); // its former 2D transform is its 3D one
    // The translation has moved into the 3D record, so the flat matrix must be left without it;
    // otherwise the 30 pixels would be held in both places.
    EXPECT_EQ(s->node()->matrix.tx, 0);

    // A Matrix makes it 2D again; matrix3D then reads null.
    t->setMatrix(scriptMatrix(1, 0, 0, 1, 5, 6));
    EXPECT_FALSE(s->node()->is3DActive());
    EXPECT_EQ(t->getMatrix3D(), nullptr);
    // 5 pixels are 100 twips. The new matrix replaces the position of 30 that the 3D transform
    // held.
    EXPECT_EQ(s->node()->matrix.tx, 100);
}

// Covers the tie between a Matrix3D and a node: one matrix serves one node at a time, changes to
// it reach the node, and a null assignment ends the tie.
TEST_F(Geometry3DTest, Matrix3DAssignment)
{
    ContainerObject* a = sprite();
    ContainerObject* b = sprite();
    TransformObject* ta = transformOf(a);
    TransformObject* tb = transformOf(b);
    Matrix3DObject* m = matrix3D();
    m->appendTranslation(10, 20, 30);
    ta->setMatrix3D(m);
    ASSERT_TRUE(a->node()->is3DActive());
    EXPECT_EQ(a->getZ(), 30);
    EXPECT_EQ(ta->getMatrix(), nullptr);
    ta->setMatrix3D(m); // the same object again: accepted
    // The matrix is already bound to a, so b is refused. Were it accepted, one change to the
    // matrix would have two nodes to move.
    EXPECT_EQ(raised([&] { tb->setMatrix3D(m); }), 2189);
    Matrix3DObject* zeros = matrix3D();
    zeros->setRawData(numbers({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    // An all-zero matrix has no inverse and is refused with its own error, before b becomes 3D
    // with it.
    EXPECT_EQ(raised([&] { tb->setMatrix3D(zeros); }), 2188);

    // Two reads give one object; changing it moves the node at once.
    Matrix3DObject* first = ta->getMatrix3D();
    EXPECT_EQ(ta->getMatrix3D(), first);
    EXPECT_EQ(transformOf(a)->getMatrix3D(), first);
    first->appendTranslation(5, 0, 0);
    EXPECT_EQ(a->getX(), 15);
    // Script sees 10 + 5 = 15 pixels, while the node's 3D record keeps its translation in twips:
    // 15 * 20 = 300.
    EXPECT_EQ(a->node()->transform3D()->local.m[12], 300);

    // Null makes it 2D again with an identity matrix; the object keeps its values.
    ta->setMatrix3D(nullptr);
    EXPECT_FALSE(a->node()->is3DActive());
    // The unbinding has to clear the matrix's link to the node as well, or later changes to the
    // matrix would still look for that node.
    EXPECT_EQ(first->boundNode(), nullptr);
    EXPECT_EQ(raw(first)[12], 15);
    EXPECT_EQ(a->node()->matrix.tx, 0);
}

TEST_F(Geometry3DTest, PerspectiveAndRelativeMatrices)
{
    ContainerObject* nested = sprite();
    // A node that is not a movie root and was given no projection reads null; the default is not
    // made for it.
    EXPECT_EQ(transformOf(nested)->getPerspectiveProjection(), nullptr);
    EXPECT_EQ(transformOf(nested)->getRelativeMatrix3D(nested), nullptr) << "2D object";
    EXPECT_EQ(raised([&] { transformOf(nested)->getRelativeMatrix3D(nullptr); }), 2007);

    // The movie's root gets its default projection on demand.
    CharacterDefinition rootKind;
    rootKind.kind = CharacterDefinition::kMovieRoot;
    SObject* rootNode = SObject::create(core()->gc(), &rootKind);
    ContainerObject* root = sprite();
    // The sprite's node is given the movie root definition, and that is what makes the getter
    // supply a projection here where the nested sprite got null.
    root->node()->setCharacter(&rootKind);
    PerspectiveProjectionObject* pp = hold(transformOf(root)->getPerspectiveProjection());
    ASSERT_NE(pp, nullptr);
    EXPECT_NEAR(pp->getFieldOfView(), 55, 1e-9);
    (void)rootNode;

    // A projection given to a node is a copy, recomputed on its next use.
    PerspectiveProjectionObject* wide
        = makeObject<PerspectiveProjectionObject>(classes::PerspectiveProjection);
    wide->setFieldOfView(90);
    transformOf(nested)->setPerspectiveProjection(wide);
    ASSERT_NE(nested->node()->ownProjection(), nullptr);
    // The assignment leaves the copy marked as not computed, yet the getter on the next line
    // already has to report the 90 degrees.
    EXPECT_FALSE(nested->node()->ownProjection()->computed);
    EXPECT_NEAR(hold(transformOf(nested)->getPerspectiveProjection())->getFieldOfView(), 90, 1e-9);
    // Null removes the node's own projection altogether and does not put a default one in its
    // place.
    transformOf(nested)->setPerspectiveProjection(nullptr);
    EXPECT_EQ(nested->node()->ownProjection(), nullptr);

    // Relative to itself a 3D object is the identity.
    nested->setZ(50);
    // The node is 3D by now through its z. While it was 2D the same call returned null, as checked
    // at the top of this test.
    Matrix3DObject* relative = hold(transformOf(nested)->getRelativeMatrix3D(nested));
    ASSERT_NE(relative, nullptr);
    const std::vector<double> r = raw(relative);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(r[i], identityRaw()[i], 1e-5) << i;
}

// --- Matrix3D -------------------------------------------------------------------------------

// The determinant follows the running content's compatibility record: the
// current rule from content level 10 (its switch set), the older rule below.
// A row swap, the same in either storage order, tells them apart.
TEST_F(Geometry3DTest, TheDeterminantRuleFollowsTheCompatibilitySwitch)
{
    // Exchanges the first and fourth rows and equals its own transpose, so the storage order
    // cannot affect the result. Its true determinant is -1, and the older rule gives 1.
    Matrix3DObject* swap = matrix3D({ 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0 });
    const struct {
        int32_t level;
        double determinant;
    } cases[] = { { 9, 1 }, { 10, -1 }, { 29, -1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        auto* context = SecurityContext::create(core()->gc(), this, 10);
        // The context is kept before the next allocation, since the toplevel made from it is also
        // garbage collected.
        keep(context);
        PlayerToplevel* content = core()->newToplevel(context, c.level);
        keep(content);
        // getDeterminant takes no argument for the rule; it goes by the code that is running. The
        // guard makes this content the running code until the end of the loop body.
        CodeContextFrameGuard running(core(), content->codeContext());
        EXPECT_NEAR(swap->getDeterminant(), c.determinant, 1e-6);
    }
}

TEST_F(Geometry3DTest, Matrix3DRawDataLengths)
{
    Matrix3DObject* m = matrix3D();
    EXPECT_EQ(raw(m), identityRaw());
    // Fifteen elements: ignored by the constructor and by rawData, refused by copyRawDataFrom.
    ScriptObject* fifteen = numbers({ 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0 });
    // The receiver slot can stay null here because make fills it in before constructing.
    Atom argv[2] = { kNullObjectAtom, fifteen->toAtom() };
    Matrix3DObject* made = makeObject<Matrix3DObject>(classes::Matrix3D, 1, argv);
    EXPECT_EQ(raw(made), identityRaw());
    m->setRawData(fifteen);
    EXPECT_EQ(raw(m), identityRaw());
    EXPECT_EQ(raised([&] { m->copyRawDataFrom(fifteen, 0, false); }), 2004);
    // A start index past the end is refused too: index 5 in a vector of 3 leaves nothing to read.
    EXPECT_EQ(raised([&] { m->copyRawDataFrom(numbers({ 1, 2, 3 }), 5, false); }), 2004);

    m->appendTranslation(1, 2, 3);
    EXPECT_EQ(raw(m)[12], 1);
    EXPECT_EQ(raw(m)[13], 2);
    EXPECT_EQ(raw(m)[14], 3);

    // copyRawDataTo lengthens its vector; transposed on request.
    ScriptObject* out = numbers({});
    // Writing sixteen elements from index 2 needs a length of 2 + 16 = 18, so the empty vector has
    // to grow.
    m->copyRawDataTo(out, 2, true);
    EXPECT_EQ(numberVectorLength(out), 18u);
    // Transposing moves the x translation from index 12 to index 3, and the start offset of 2 puts
    // it at 5.
    EXPECT_EQ(numberVectorAt(out, 2 + 3), 1);
    EXPECT_EQ(raised([&] { m->copyRawDataTo(out, 268435456, false); }), 2004);
    // Rows are numbered 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(raised([&] { m->copyRowTo(4, vector3D(0, 0, 0)); }), 2004);
    ScriptObject* row = vector3D(0, 0, 0);
    // Row 0 is made of elements 0, 4, 8 and 12, here 1, 0, 0, 1. The x translation therefore
    // arrives in w.
    m->copyRowTo(0, row);
    EXPECT_EQ(readVector3D(row).w, 1);
}

TEST_F(Geometry3DTest, Matrix3DScalesInversionAndDecomposition)
{
    Matrix3DObject* m = matrix3D();
    EXPECT_EQ(raised([&] { m->appendScale(0, 1, 1); }), 2183);
    EXPECT_EQ(raised([&] { m->prependScale(1, 1, 0); }), 2183);
    // Both refused calls must leave the matrix untouched, with no axis scaled before the zero is
    // noticed.
    EXPECT_EQ(raw(m), identityRaw());

    // A singular matrix does not invert and keeps its values.
    Matrix3DObject* flat = matrix3D({ 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 });
    const std::vector<double> before = raw(flat);
    EXPECT_FALSE(flat->invert());
    EXPECT_EQ(raw(flat), before);

    // R_z(90 degrees) . S(2, 2, 2).
    m->appendScale(2, 2, 2);
    // Appending applies the rotation after the scale: the x axis becomes (2, 0, 0) and then (0, 2,
    // 0).
    m->appendRotation(90, vector3D(0, 0, 1), nullptr);
    ScriptObject* parts = hold(m->decompose(hold(core()->newStringLatin1("eulerAngles"))));
    const auto part
        = [&](uint32_t i) { return readVector3D(atomPointer<ScriptObject>(parts->getUintProperty(i))); };
    EXPECT_NEAR(part(0).x, 0, 1e-6);
    EXPECT_EQ(part(0).w, 0);
    EXPECT_NEAR(part(1).x, 0, 1e-6);
    EXPECT_NEAR(part(1).y, 0, 1e-6);
    // decompose returns translation, rotation and scale, in that order. Angles come out in radians
    // although appendRotation takes degrees, so 90 reads as pi / 2.
    EXPECT_NEAR(part(1).z, M_PI / 2, 1e-6);
    EXPECT_NEAR(part(2).x, 2, 1e-6);
    EXPECT_NEAR(part(2).z, 2, 1e-6);
    EXPECT_EQ(part(2).w, 0);
    const std::vector<double> original = raw(m);
    Matrix3DObject* rebuilt = matrix3D();
    EXPECT_TRUE(rebuilt->recompose(parts, hold(core()->newStringLatin1("eulerAngles"))));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(raw(rebuilt)[i], original[i], 1e-6) << i;

    // Zero scales recompose; a scale of 1.0005 decomposes to 1.
    ScriptObject* zeroScale = hold(m->decompose(hold(core()->newStringLatin1("eulerAngles"))));
    // Overwrites the scale part. recompose accepts the zero that appendScale and prependScale
    // refuse with an error.
    writeVector3D(atomPointer<ScriptObject>(zeroScale->getUintProperty(2)), { 0, 1, 1, 0 });
    EXPECT_TRUE(rebuilt->recompose(zeroScale, hold(core()->newStringLatin1("eulerAngles"))));
    Matrix3DObject* nearOne = matrix3D();
    nearOne->appendScale(1.0005, 1, 1);
    ScriptObject* snapped = hold(nearOne->decompose(hold(core()->newStringLatin1("eulerAngles"))));
    // Compared exactly: 1.0005 is close enough to 1 to be replaced by it, so a result merely near
    // 1 would fail.
    EXPECT_EQ(readVector3D(atomPointer<ScriptObject>(snapped->getUintProperty(2))).x, 1);

    // Styles: xyz is refused, quoted; a quaternion of length 1.1 is refused.
    std::string message;
    EXPECT_EQ(raised([&] { m->decompose(hold(core()->newStringLatin1("xyz"))); }, &message), 2187);
    EXPECT_NE(message.find("xyz"), std::string::npos) << message;
    EXPECT_EQ(raised([&] { m->decompose(nullptr); }), 2007);
    ScriptObject* quaternion = hold(m->decompose(hold(core()->newStringLatin1("quaternion"))));
    writeVector3D(atomPointer<ScriptObject>(quaternion->getUintProperty(1)), { 1.1, 0, 0, 0 });
    EXPECT_EQ(
        raised([&] { rebuilt->recompose(quaternion, hold(core()->newStringLatin1("quaternion"))); }), 2004);
    // A quarter turn about z as a quaternion: the sine and cosine of half the angle, 45 degrees,
    // go in z and w. The squares add up to 0.5 + 0.5 = 1, the length recompose accepts.
    writeVector3D(
        atomPointer<ScriptObject>(quaternion->getUintProperty(1)), { 0, 0, std::sqrt(0.5), std::sqrt(0.5) });
    EXPECT_TRUE(rebuilt->recompose(quaternion, hold(core()->newStringLatin1("quaternion"))));
    EXPECT_NEAR(raw(rebuilt)[1], 2, 1e-5); // R_z(90 degrees) . S(2, 2, 2) again
}

TEST_F(Geometry3DTest, Matrix3DDeterminantFollowsTheRunningContent)
{
    // Outside script code the core's default record applies: the current rule.
    Matrix3DObject* m = matrix3D();
    m->appendScale(2, 3, 4);
    // The two rules differ in sign for this matrix: 2 * 3 * 4 = 24, or -24 under the older one.
    // Asking which rule applies keeps the test right under either.
    const double expected = currentDeterminantRule(toplevel) ? 24 : -24;
    EXPECT_EQ(m->getDeterminant(), expected);
    EXPECT_EQ(matrix3D()->getDeterminant(), currentDeterminantRule(toplevel) ? 1 : -1);
}

// --- Vector3D and Utils3D -------------------------------------------------------------------

TEST_F(Geometry3DTest, Vector3DArithmetic)
{
    // w is 7 to show that it takes no part: the length is sqrt(9 + 16) = 5, and w is still 7 after
    // the division.
    ScriptObject* v = vector3D(3, 4, 0, 7);
    EXPECT_EQ(core()->atomToNumber(call(v, Vector3DDispatch::normalize)), 5);
    const Vector3DValue n = readVector3D(v);
    EXPECT_DOUBLE_EQ(n.x, 0.6);
    EXPECT_DOUBLE_EQ(n.y, 0.8);
    EXPECT_EQ(n.z, 0);
    EXPECT_EQ(n.w, 7);
    ScriptObject* zero = vector3D(0, 0, 0);
    // A zero vector reports length 0 and is left alone; dividing by that length would turn its
    // components into NaN.
    EXPECT_EQ(core()->atomToNumber(call(zero, Vector3DDispatch::normalize)), 0);
    EXPECT_EQ(readVector3D(zero).x, 0);

    // nearEquals with allFour compares w too and changes neither vector.
    ScriptObject* a = vector3D(1, 2, 3, 4);
    ScriptObject* b = vector3D(1.05, 2, 3, 9);
    // The call passes just a tolerance. x differs by 0.05, within 0.1, and w differs by 5, which
    // does not count here.
    EXPECT_TRUE(core()->atomToBoolean(
        call(a, Vector3DDispatch::nearEquals, { b->toAtom(), core()->doubleToAtom(0.1) })));
    ScriptObject* cross = atomPointer<ScriptObject>(
        call(vector3D(1, 0, 0), Vector3DDispatch::crossProduct, { vector3D(0, 1, 0)->toAtom() }));
    EXPECT_EQ(readVector3D(cross).z, 1);
    // The result carries w = 1, although both operands had w = 0.
    EXPECT_EQ(readVector3D(cross).w, 1);
    EXPECT_EQ(readVector3D(b).w, 9);
    // A null operand raises the null reference error 1009 here, not the null argument error 2007
    // seen in the transform tests.
    EXPECT_EQ(raised([&] { call(a, Vector3DDispatch::dotProduct, { kNullObjectAtom }); }), 1009);

    // The cosine clamp: a cosine rounding above 1 is NaN only without it.
    EXPECT_TRUE(std::isnan(angleFromCosine(1.0000000000000002, false)));
    // The clamp brings the cosine back to exactly 1, whose angle is 0. Likewise -1.5 becomes -1,
    // whose angle is pi.
    EXPECT_EQ(angleFromCosine(1.0000000000000002, true), 0);
    EXPECT_EQ(angleFromCosine(-1.5, true), M_PI);
}

TEST_F(Geometry3DTest, ProjectVectorsNeedsWholeTriples)
{
    // projectVectors is called on the class object itself, so the test needs that object and no
    // instance.
    auto* utils = static_cast<Utils3DClass*>(platformClass(classes::Utils3D));
    Matrix3DObject* m = matrix3D();
    m->appendTranslation(0, 0, 1);
    ScriptObject* seven = numbers({ 1, 2, 3, 4, 5, 6, 7 });
    ScriptObject* projected = numbers({});
    ScriptObject* uvts = numbers({});
    // Seven numbers are two triples and one left over. The outputs are still sized for the two
    // whole points, 2 * 2 = 4 coordinates and 2 * 3 = 6 texture values, but the projection does
    // not run.
    utils->projectVectors(m, seven, projected, uvts);
    EXPECT_EQ(numberVectorLength(projected), 4u);
    EXPECT_EQ(numberVectorLength(uvts), 6u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(numberVectorAt(projected, i), 0) << "nothing projected";

    // w = z: the projection divides by depth.
    Matrix3DObject* perspective = matrix3D({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0 });
    // Two points, (2, 4, 2) and (3, 3, 3). The first has w = 2, so it projects to (1, 2) and its
    // third texture value becomes 1 / w = 0.5.
    ScriptObject* six = numbers({ 2, 4, 2, 3, 3, 3 });
    utils->projectVectors(perspective, six, projected, uvts);
    EXPECT_EQ(numberVectorAt(projected, 0), 1); // 2 / 2
    EXPECT_EQ(numberVectorAt(projected, 1), 2);
    EXPECT_EQ(numberVectorAt(uvts, 2), 0.5);
    EXPECT_EQ(raised([&] { utils->projectVectors(m, nullptr, projected, uvts); }), 2007);
}

// --- PerspectiveProjection ------------------------------------------------------------------

TEST_F(Geometry3DTest, PerspectiveProjectionDefaultsAndLimits)
{
    PerspectiveProjectionObject* p = makeObject<PerspectiveProjectionObject>(classes::PerspectiveProjection);
    EXPECT_NEAR(p->getFieldOfView(), 55, 1e-9);
    platformlib::PointSlotsAccess<> centre(p->getProjectionCenter());
    EXPECT_EQ(centre.x(), 250);
    EXPECT_EQ(centre.y(), 250);
    // The focal length follows from the field of view and a half width of 250: 250 / tan(27.5
    // degrees) is about 480.25.
    EXPECT_NEAR(p->getFocalLength(), 480.25, 0.01);

    // Both ends of the range are excluded: 0 and 180 are refused, while 179.9 is accepted. NaN
    // needs its own check because it compares false with both limits.
    EXPECT_EQ(raised([&] { p->setFieldOfView(180); }), 2182);
    EXPECT_EQ(raised([&] { p->setFieldOfView(0); }), 2182);
    EXPECT_EQ(raised([&] { p->setFieldOfView(NAN); }), 2182);
    EXPECT_EQ(raised([&] { p->setFieldOfView(179.9); }), 0);
    EXPECT_NEAR(p->getFieldOfView(), 179.9, 1e-9);
    std::string message;
    EXPECT_EQ(raised([&] { p->setFocalLength(0); }, &message), 2186);
    EXPECT_NE(message.find("Invalid focalLength 0."), std::string::npos) << message;
    // Setting the focal length changes the field of view: at 250, equal to the half width, it is 2
    // * atan(1) = 90 degrees.
    p->setFocalLength(250);
    EXPECT_NEAR(p->getFieldOfView(), 90, 1e-4);
    EXPECT_NEAR(p->getFocalLength(), 250, 1e-3);
    EXPECT_EQ(raised([&] { p->setProjectionCenter(nullptr); }), 2007);

    Matrix3DObject* m = hold(p->toMatrix3D());
    const std::vector<double> r = raw(m);
    // Elements 10 and 11 are 1 and element 15 is 0, so w comes out as z and the later division is
    // by depth. Element 0 is the focal length.
    EXPECT_EQ(r[10], 1);
    EXPECT_EQ(r[11], 1);
    EXPECT_EQ(r[15], 0);
    EXPECT_NEAR(r[0], 250, 1e-3);
}

// --- 3D display objects ---------------------------------------------------------------------

TEST_F(Geometry3DTest, ThreeDimensionalProperties)
{
    ContainerObject* s = sprite();
    EXPECT_EQ(s->getScaleZ(), 1);
    EXPECT_EQ(s->getZ(), 0);
    s->setX(40);
    s->setY(30);
    // Writing z turns the node 3D even when the value is the 0 it already reads.
    s->setZ(0);
    ASSERT_TRUE(s->node()->is3DActive());
    EXPECT_EQ(s->getX(), 40);
    EXPECT_EQ(s->getY(), 30);
    // The position now lives in the 3D record, so the flat matrix must equal a fresh identity,
    // built in place by the lambda.
    EXPECT_EQ(s->node()->matrix, [&] {
        MATRIX m;
        m.setIdentity(player());
        return m;
    }());

    s->setScaleZ(0);
    // A zero depth scale is kept as a tiny positive number. A true zero would empty the third
    // column and leave the matrix without an inverse.
    EXPECT_EQ(s->getScaleZ(), 1.175494351e-36);
    // Made 3D by a property, it has a Matrix3D that mirrors it.
    Matrix3DObject* mirror = transformOf(s)->getMatrix3D();
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(raw(mirror)[12], 40);
    EXPECT_FLOAT_EQ(float(raw(mirror)[10]), 1.175494351e-36f);
    s->setZ(12);
    EXPECT_EQ(raw(mirror)[14], 12) << "property changes come back into the bound Matrix3D";

    // An assigned Matrix3D reads its Euler angle; writing it keeps the
    // translation and scale, and the bound Matrix3D follows.
    ContainerObject* t = sprite();
    Matrix3DObject* m = matrix3D();
    m->appendScale(2, 2, 2);
    m->appendRotation(30, vector3D(1, 0, 0), nullptr);
    // The translation is appended last so that it stays 7, 8, 9. Appended first, it would be
    // scaled and rotated along with everything else.
    m->appendTranslation(7, 8, 9);
    transformOf(t)->setMatrix3D(m);
    EXPECT_NEAR(t->getRotationX(), 30, 1e-4);
    t->setRotationX(60);
    EXPECT_NEAR(t->getRotationX(), 60, 1e-4);
    EXPECT_NEAR(t->getScaleY(), 2, 1e-5);
    EXPECT_EQ(t->getX(), 7);
    EXPECT_EQ(t->getZ(), 9);
    // Element 5 is the y scale times the cosine of the angle: 2 * cos(60) = 1, where the 30 degree
    // turn had left about 1.73.
    EXPECT_NEAR(raw(m)[5], 2 * std::cos(M_PI / 3), 1e-5) << "the bound Matrix3D was refreshed";
    // On a 3D node the plain rotation property is the turn about z.
    t->setRotation(90);
    EXPECT_NEAR(t->getRotationZ(), 90, 1e-4);
}

// A node turned into 3D keeps the scales and rotation script gave it: a
// mirrored clip turned about y turns as a mirror, not as a clip flipped
// about x and z (which draws the turn the other way round).
TEST_F(Geometry3DTest, A2DNodeKeepsItsScalesAndRotationIn3D)
{
    struct Case {
        double scaleX, scaleY, rotation;
    } cases[] = { { -1, 1, 0 }, { -1, 1, 30 }, { 1, -0.5, -60 }, { 2, 2, 45 }, { -1, -1, 170 } };
    for (const Case& c : cases) {
        ContainerObject* s = sprite();
        s->setScaleX(c.scaleX);
        s->setScaleY(c.scaleY);
        s->setRotation(c.rotation);
        // This call turns the node 3D, so it has to follow the 2D properties whose survival is
        // being checked.
        s->setRotationY(30);
        const std::string what = std::to_string(c.scaleX) + " " + std::to_string(c.rotation);
        EXPECT_NEAR(s->getRotation(), c.rotation, 1e-4) << what;
        EXPECT_NEAR(s->getScaleX(), c.scaleX, 1e-4) << what;
        EXPECT_NEAR(s->getScaleY(), c.scaleY, 1e-4) << what;
        EXPECT_EQ(s->getRotationX(), 0) << what;
        Matrix3D expected = Matrix3D::rotationZ(float(c.rotation * M_PI / 180));
        // Prepending puts the turn about y before the turn about z, and the column scales act
        // before both. A point is scaled, turned about y, then turned about z.
        expected.prepend(Matrix3D::rotationY(float(M_PI / 6)));
        expected.scaleColumns(float(c.scaleX), float(c.scaleY), 1);
        const std::vector<double> got = raw(transformOf(s)->getMatrix3D());
        // Stops at 12 because the last column holds the translation, which this test does not set.
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(got[i], expected.m[i], 1e-4) << what << " element " << i;
    }
    // A skewed matrix has no such properties: it is decomposed as it is.
    ContainerObject* skewed = sprite();
    transformOf(skewed)->setMatrix(scriptMatrix(1, 0, 0.5, 1, 0, 0));
    // Writes the z it already has, purely to make the node 3D. The skew of 0.5 must then show up
    // in element 4, the x part of the second column.
    skewed->setZ(0);
    EXPECT_NEAR(raw(transformOf(skewed)->getMatrix3D())[4], 0.5, 1e-5);
}

// A 2D matrix from the timeline takes a node back to 2D; the Matrix3D that
// mirrored it must not write into the record the node gets later.
TEST_F(Geometry3DTest, AMatrix3DLetGoByItsNodeNeverWritesIntoALaterRecord)
{
    ContainerObject* s = sprite();
    s->setZ(0);
    Matrix3DObject* held = transformOf(s)->getMatrix3D();
    ASSERT_NE(held, nullptr);
    MATRIX flat;
    flat.setIdentity(player());
    flat.tx = 5 * 20;
    // Sets the flat matrix on the node directly, not through the Transform object, so the bound
    // Matrix3D has to be let go by this path as well.
    s->node()->setMatrixAndProperties(flat);
    EXPECT_FALSE(s->node()->is3DActive());
    EXPECT_EQ(s->node()->transform3D(), nullptr);
    EXPECT_EQ(s->getX(), 5);
    // Gives the node a new 3D record, starting from the 5 pixels of the flat matrix. The held
    // matrix belonged to the earlier record.
    s->setZ(0);
    ASSERT_TRUE(s->node()->is3DActive());
    held->appendTranslation(7, 0, 0);
    // If the held matrix were still tied to the node, its change would show here as an x other
    // than 5.
    EXPECT_EQ(s->getX(), 5);
    EXPECT_EQ(raw(held)[12], 7) << "the let-go Matrix3D keeps its own values";
}

TEST_F(Geometry3DTest, PointMethodsProjectAndUnproject)
{
    // A movie root whose stage matrix takes twips to raster units, and a
    // card turned about y under it.
    SObject* root = nullptr;
    ContainerObject* card = cardUnderARoot(root);
    card->setRotationY(40);
    const int32_t k = card->node()->rasterFactor3D();
    // A twip becomes k / 20 raster units, so a pixel becomes k of them. The factor is asked of the
    // node, not assumed.
    root->stageMatrix.setScaleFloat(float(k) / 20, float(k) / 20);

    ContainerObject* flat = sprite();
    EXPECT_EQ(
        raised([&] { flat->globalToLocal3D(hold(atomPointer<ScriptObject>(toplevel->newPoint(1, 1)))); }),
        2004);
    // On a 2D object this direction raises nothing and returns a point at 0, unlike
    // globalToLocal3D just above.
    platformlib::PointSlotsAccess<> none(flat->local3DToGlobal(vector3D(5, 5, 0)));
    EXPECT_EQ(none.x(), 0);

    // The local origin lands where the 2D position was; a local point comes
    // back from its global position.
    platformlib::PointSlotsAccess<> origin(card->local3DToGlobal(vector3D(0, 0, 0)));
    EXPECT_NEAR(origin.x(), 100, 0.5);
    EXPECT_NEAR(origin.y(), 80, 0.5);
    platformlib::PointSlotsAccess<> global(card->local3DToGlobal(vector3D(30, 20, 0)));
    // Without perspective the point would lie 30 * cos(40 degrees), about 23 pixels, from the
    // origin, well short of 130.
    EXPECT_LT(global.x(), 130) << "turned away, x shortens";
    ScriptObject* local
        = card->globalToLocal3D(hold(atomPointer<ScriptObject>(toplevel->newPoint(global.x(), global.y()))));
    const Vector3DValue back = readVector3D(local);
    // Projected points are whole raster units: within one pixel.
    EXPECT_NEAR(back.x, 30, 1.0);
    EXPECT_NEAR(back.y, 20, 1.0);
    // The point found lies in the card's own plane, so z is exactly 0 whatever the turn.
    EXPECT_EQ(back.z, 0);
    EXPECT_EQ(back.w, 1);
}

// The focus rectangle of a node turned about y is where the projection
// shows its bounds: the box of its corners as local3DToGlobal puts them,
// not where its flat matrices would.
TEST_F(Geometry3DTest, TheFocusRectangleOfATurnedNodeIsItsProjectedBox)
{
    SObject* root = nullptr;
    ContainerObject* card = cardUnderARoot(root);
    // The sprite has no content, so its bounds are set by hand, in twips.
    card->node()->bounds = SRECT { 0, 600, 0, 400 }; // 30 x 20 pixels
    DisplayList* list = player()->mainDisplayList();
    const SRECT flat = list->surfaceBounds(card->node());
    // Position plus bounds in twips: x from 100 * 20 = 2000 to 2600, y from 80 * 20 = 1600 to
    // 2000. It is measured before the turn and before the stage matrix is set.
    EXPECT_EQ(flat, (SRECT { 2000, 2600, 1600, 2000 }));
    card->setRotationY(40);
    const int32_t k = card->node()->rasterFactor3D();
    root->stageMatrix.setScaleFloat(float(k) / 20, float(k) / 20);
    const SRECT turned = list->surfaceBounds(card->node());
    // Fails early if the turn is ignored and the flat matrices still decide the rectangle.
    EXPECT_NE(turned, flat);
    double xs[4];
    double ys[4];
    // The same 30 x 20 box in pixels, since local3DToGlobal takes pixels while the bounds are in
    // twips.
    const double corners[4][2] = { { 0, 0 }, { 30, 0 }, { 0, 20 }, { 30, 20 } };
    for (int i = 0; i < 4; ++i) {
        platformlib::PointSlotsAccess<> p(card->local3DToGlobal(vector3D(corners[i][0], corners[i][1], 0)));
        xs[i] = p.x();
        ys[i] = p.y();
    }
    // Projected points are whole raster units: within a pixel.
    EXPECT_NEAR(turned.xmin / 20.0, *std::min_element(xs, xs + 4), 1.0);
    // Each side is compared with the extreme over all four corners, because under perspective the
    // two corners of one edge no longer share a coordinate.
    EXPECT_NEAR(turned.xmax / 20.0, *std::max_element(xs, xs + 4), 1.0);
    EXPECT_NEAR(turned.ymin / 20.0, *std::min_element(ys, ys + 4), 1.0);
    EXPECT_NEAR(turned.ymax / 20.0, *std::max_element(ys, ys + 4), 1.0);
}

} // namespace
} // namespace tvmplus::player_vm_test
