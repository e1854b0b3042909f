// Solid colour entries of nodes and the glyph mesh table against a
// resource-cache double.
#include "player/display/GlyphMeshTable.h"
#include "player/display/tests/records/RecordsFixture.h"

#include <list>

namespace {

// Checks two parts of the display code through their visible results. The solid colour tests feed
// channels through a node and read back the entries it recorded, and the mesh table test runs
// lookups and evictions against a small cache. That cache calls back into the table when it runs
// over its limit, so the table must drop an evicted mesh's entry and reference itself.
class SolidColorTest : public RecordsFixture { };

TEST_F(SolidColorTest, OpaqueStaysTranslucentIsPremultiplied)
{
    SObject* node = shapeNode();
    TransformState state;
    uint32_t layer = 3;
    node->addSolidColor(ColorChannels { 40, 80, 120, 255 }, state, &layer);
    // Initialisers run blue, green, red, alpha. Zero alpha still makes an entry and takes a layer
    // number, but its channels come out black.
    node->addSolidColor(ColorChannels { 40, 80, 120, 0 }, state, &layer);
    node->addSolidColor(ColorChannels { 200, 100, 50, 127 }, state, &layer);
    EXPECT_EQ(layer, 6u);
    const std::vector<ColorFields> colors = colorsOf(node->colors);
    ASSERT_EQ(colors.size(), 3u);
    // Newest first.
    EXPECT_FALSE(colors[2].translucent);
    EXPECT_EQ(colors[2].channels.red, 120);
    EXPECT_EQ(colors[2].channels.blue, 40);
    EXPECT_EQ(colors[2].layerOrder, 3u);
    EXPECT_TRUE(colors[1].translucent);
    EXPECT_EQ(colors[1].channels.red, 0);
    EXPECT_EQ(colors[1].channels.green, 0);
    EXPECT_EQ(colors[1].channels.blue, 0);
    // Premultiplying scales by alpha plus one: 127 gives 128, so red 50 becomes 6400 >> 8 = 25.
    EXPECT_EQ(colors[0].channels.red, (128 * 50) >> 8);
    EXPECT_EQ(colors[0].channels.blue, (128 * 200) >> 8);
}

TEST_F(SolidColorTest, AnOffsetsOnlyTransformAddsWithoutMultiplying)
{
    SObject* node = shapeNode();
    TransformState state;
    state.colorTransform.flags = ::ColorTransform::kHasOffsets;
    // With only the offsets flag set this zero must be ignored: red is 70 + 10 = 80, where
    // applying it would leave 10.
    state.colorTransform.redMultiplier = 0;
    state.colorTransform.redOffset = 10;
    state.colorTransform.blueOffset = 300;
    uint32_t layer = 0;
    node->addSolidColor(ColorChannels { 50, 60, 70, 255 }, state, &layer);
    const ColorFields c = colorOf(node->colors);
    EXPECT_EQ(c.channels.red, 80);
    EXPECT_EQ(c.channels.green, 60);
    // 50 + 300 is clamped to 255 and does not wrap.
    EXPECT_EQ(c.channels.blue, 255);
}

// A least-recently-used cache that keeps at most limit bytes.
class CacheDouble final : public MeshResourceCache {
public:
    explicit CacheDouble(size_t limit)
        : m_limit(limit)
    {
    }
    void add(ResourceCacheNode* node) override
    {
        m_nodes.push_back(node);
        m_total += node->size;
        while (m_total > m_limit && !m_nodes.empty()) {
            ResourceCacheNode* oldest = m_nodes.front();
            // The node leaves the list and the total before its callback runs, so nothing here
            // still refers to it if the callback frees it.
            m_nodes.pop_front();
            m_total -= oldest->size;
            oldest->evicted(oldest, oldest->user);
        }
    }
    void touch(ResourceCacheNode* node) override
    {
        m_nodes.remove(node);
        m_nodes.push_back(node);
    }
    void unlink(ResourceCacheNode* node) override
    {
        m_nodes.remove(node);
        // The size is subtracted whether or not the node was found, so callers may unlink only
        // nodes still in the list.
        m_total -= node->size;
    }
    size_t count() const { return m_nodes.size(); }

private:
    size_t m_limit;
    size_t m_total = 0;
    std::list<ResourceCacheNode*> m_nodes;
};

class MeshDouble final : public CompositorMesh {
public:
    void retain() override { ++references; }
    void release() override { --references; }
    size_t sizeFor(uint32_t) const override { return 100; }
    int32_t references = 0;
};

TEST(GlyphMeshTable, EvictedMeshesAreLookedUpAgainAndAddedBack)
{
    CacheDouble cache(250);
    MeshDouble meshes[3];
    GlyphMeshTable* table = nullptr;
    ASSERT_TRUE(GlyphMeshTable::add(table, &cache, 10, &meshes[0]));
    ASSERT_TRUE(GlyphMeshTable::add(table, &cache, 137, &meshes[1]));
    // A key already present is refused and keeps its first mesh.
    EXPECT_FALSE(GlyphMeshTable::add(table, &cache, 10, &meshes[2]));
    EXPECT_EQ(GlyphMeshTable::find(table, 10), &meshes[0]);
    // Key 10 was used last: adding a third evicts 137.
    ASSERT_TRUE(GlyphMeshTable::add(table, &cache, 264, &meshes[2]));
    EXPECT_EQ(GlyphMeshTable::find(table, 137), nullptr);
    EXPECT_EQ(meshes[1].references, 0);
    EXPECT_EQ(table->count(), 2u);
    // At 100 bytes each, two meshes fit in 250; this third one pushes out key 10, now the oldest.
    ASSERT_TRUE(GlyphMeshTable::add(table, &cache, 137, &meshes[1]));
    EXPECT_EQ(GlyphMeshTable::find(table, 137), &meshes[1]);

    GlyphMeshTable::destroy(table);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(cache.count(), 0u);
    // Covers the refused, evicted and destroyed cases alike: every retain was matched by a
    // release.
    for (const MeshDouble& mesh : meshes)
        EXPECT_EQ(mesh.references, 0);
}

} // namespace
