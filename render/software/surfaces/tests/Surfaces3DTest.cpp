// render/software/surfaces/tests/Surfaces3DTest.cpp: nodes becoming
// three-dimensional through the renderer's hooks: their 3D record and
// mode, the chains between 3D nodes, and their world matrices.
#include "render/software/surfaces/Surfaces3D.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/software/surfaces/DisplayContexts.h"

namespace {

class Surfaces3DTest : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        installDisplayContexts();
    }
    SObject* node(SObject* parent = nullptr)
    {
        SObject* n = SObject::create(m_gc.get(), nullptr);
        n->matrix.setIdentity(player);
        if (parent)
            parent->appendChild(n);
        return n;
    }
};

TEST_F(Surfaces3DTest, ANodeTurnsThreeDimensionalAndBack)
{
    SObject* root = node();
    SObject* card = node(root);
    card->matrix.setTranslate(2000, 1000, player);
    card->enable3D(player);
    ASSERT_TRUE(card->is3DActive());
    EXPECT_TRUE(card->ownTarget()->requestedReasons & RenderTarget::k3DMode);
    // The former 2D transform is now the 3D one; the 2D matrix is the identity.
    EXPECT_EQ(card->transform3D()->local.m[12], 2000);
    EXPECT_EQ(card->transform3D()->local.m[13], 1000);
    EXPECT_EQ(card->matrix.tx, 0);
    EXPECT_EQ(card->matrix.getA(), 1);
    EXPECT_FALSE(root->is3DActive());

    card->disable3D(player);
    EXPECT_FALSE(card->is3DActive());
    EXPECT_EQ(card->transform3D(), nullptr);
    EXPECT_FALSE(card->ownTarget()->requestedReasons & RenderTarget::k3DMode);
}

TEST_F(Surfaces3DTest, ChainsBetweenThreeDimensionalNodesStayUnbroken)
{
    SObject* root = node();
    SObject* a = node(root);
    SObject* b = node(a);
    SObject* c = node(b);
    SObject* d = node(c);
    SObject* aside = node(b);
    a->enable3D(player);
    d->enable3D(player);
    EXPECT_TRUE(b->is3DActive());
    EXPECT_TRUE(c->is3DActive());
    EXPECT_FALSE(root->is3DActive());
    EXPECT_FALSE(aside->is3DActive()) << "no 3D node below it";
    EXPECT_EQ(d->find3DAncestor(), c);
    EXPECT_EQ(a->find3DAncestor(), nullptr);

    // Downward: a 3D ancestor made after its 3D descendant fills the gap.
    SObject* top = node();
    SObject* mid = node(top);
    SObject* leaf = node(mid);
    leaf->enable3D(player);
    EXPECT_FALSE(mid->is3DActive());
    top->enable3D(player);
    EXPECT_TRUE(mid->is3DActive());
}

TEST_F(Surfaces3DTest, WorldMatricesProjectDepthZeroOntoThe2DPosition)
{
    // A root without 3D data has no world matrix.
    SObject* root = node();
    Matrix3D m;
    m.m[0] = 7;
    EXPECT_FALSE(root->getMatrix3D(m, nullptr));
    EXPECT_EQ(m, Matrix3D::identity());

    SObject* card = node(root);
    card->matrix.setTranslate(2000, 1000, player);
    card->enable3D(player);
    const int32_t k = card->rasterFactor3D();
    // The root's stage matrix takes twips to raster units.
    root->stageMatrix.setScaleFloat(float(k) / 20, float(k) / 20);
    const PerspectiveProjection projection
        = PerspectiveProjection::forMovieRoot(55, float(k), SRECT { 0, 11000, 0, 8000 }, MATRIX::identity());
    ASSERT_TRUE(card->getMatrix3D(m, &projection));
    const RasterPoint p = projectPointToRaster(m, 0, 0, 0, &projection);
    EXPECT_EQ(p.x, 100 * k);
    EXPECT_EQ(p.y, 50 * k);
    const RasterPoint q = projectPointToRaster(m, 400, 200, 0, &projection);
    EXPECT_EQ(q.x, 120 * k);
    EXPECT_EQ(q.y, 60 * k);

    // The root itself, made 3D, is its local matrix scaled to the raster.
    SObject* alone = node();
    alone->matrix.setTranslate(200, 0, player);
    alone->enable3D(player);
    ASSERT_TRUE(alone->getMatrix3D(m, nullptr));
    EXPECT_FLOAT_EQ(m.m[0], float(alone->rasterFactor3D()) / 20);
}

} // namespace
