// Render resource lists: nodes join at the end, the list's walks visit
// them in order, and any node leaving keeps the list whole.
#include "render/software/surfaces/RenderResourceList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Tests the list with nodes that write to a shared string when the list calls them, so one
// comparison checks both which nodes were visited and in what order. A node joins its owner
// through the base constructor, which makes declaration order the list order. Its byte size
// doubles as an identity for order(), which walks the links without adding to the log.
class Node final : public RenderResourceNode {
public:
    Node(RenderResourceList* owner, char name, std::string& log, bool ready = true, size_t bytes = 0)
        : RenderResourceNode(owner)
        , m_name(name)
        , m_log(log)
        , m_ready(ready)
        , m_bytes(bytes)
    {
    }
    // Upper case tells a release from a readiness check: 'b' logs \"B\" here and \"b\" in ready().
    // Names must be lower-case letters.
    void release() override { m_log += char(m_name - 'a' + 'A'); }
    bool ready() override
    {
        m_log += m_name;
        return m_ready;
    }
    size_t size() override { return m_bytes; }

private:
    char m_name;
    // A reference, so the string has to outlive the nodes; the tests declare it first.
    std::string& m_log;
    bool m_ready;
    size_t m_bytes;
};

// The names of the nodes from first to last.
std::string order(const RenderResourceList& list)
{
    std::string names;
    // Shows the last digit of the size, so 12 would read as \"2\"; tests that use this give sizes
    // 1 to 3.
    for (RenderResourceNode* node = list.first(); node; node = node->next())
        names += static_cast<char>('0' + (node->size() % 10));
    return names;
}

TEST(RenderResourceListTest, NodesJoinAtTheEndAndTheWalksVisitThemInOrder)
{
    std::string log;
    RenderResourceList list;
    Node a(&list, 'a', log, true, 1);
    Node b(&list, 'b', log, false, 2);
    Node c(&list, 'c', log, true, 3);
    EXPECT_TRUE(list.checkLinks());
    EXPECT_EQ(order(list), "123");
    EXPECT_EQ(a.owner(), &list);

    list.releaseAll();
    EXPECT_EQ(log, "ABC");
    // Drops the letters of releaseAll, so that the log below holds those of allReady alone.
    log.clear();
    // b is not ready, so c is never asked and leaves no letter.
    EXPECT_FALSE(list.allReady());
    EXPECT_EQ(log, "ab") << "stops at the first node that is not ready";
    EXPECT_EQ(list.totalSize(), 6u);

    RenderResourceList empty;
    EXPECT_TRUE(empty.allReady());
    EXPECT_EQ(empty.totalSize(), 0u);
    EXPECT_TRUE(empty.checkLinks());
}

TEST(RenderResourceListTest, ANodeRemovedOrDestroyedLeavesTheListWhole)
{
    std::string log;
    RenderResourceList list;
    // The list is shared by the three passes, while the nodes die at the end of each, so every
    // pass must start from an emptied list.
    for (int gone : { 0, 1, 2 }) {
        SCOPED_TRACE(gone);
        std::vector<std::unique_ptr<Node>> nodes;
        for (size_t i = 0; i < 3; ++i)
            nodes.push_back(std::make_unique<Node>(&list, char('a' + i), log, true, i + 1));
        nodes[size_t(gone)].reset();
        EXPECT_TRUE(list.checkLinks());
        // Sizes are 1, 2 and 3, so losing index 1 leaves 6 - 1 - 1 = 4.
        EXPECT_EQ(list.totalSize(), 6u - size_t(gone) - 1);
        // Removing by hand, then adopting again, puts it last.
        Node* first = nodes[gone == 0 ? 1 : 0].get();
        list.remove(first);
        EXPECT_EQ(first->owner(), nullptr);
        EXPECT_EQ(first->next(), nullptr);
        EXPECT_EQ(first->previous(), nullptr);
        EXPECT_TRUE(list.checkLinks());
        list.adopt(first);
        EXPECT_EQ(list.last(), first);
        list.adopt(first);
        EXPECT_EQ(list.last(), first) << "a node of this list is left alone";
        EXPECT_TRUE(list.checkLinks());
    }
    // The nodes of the last pass left the list through their destructors.
    EXPECT_EQ(list.first(), nullptr);

    // A node of another list is not taken; removing it here does nothing.
    RenderResourceList other;
    Node stranger(&other, 's', log, true, 9);
    // Neither call may touch the stranger's links, which belong to the other list.
    list.adopt(&stranger);
    list.remove(&stranger);
    EXPECT_EQ(stranger.owner(), &other);
    EXPECT_TRUE(other.checkLinks());
    EXPECT_EQ(list.first(), nullptr);
}

TEST(RenderResourceListTest, AListThatGoesFirstUnlinksItsNodes)
{
    std::string log;
    // Held by pointer so that it can be destroyed while its nodes still live.
    auto list = std::make_unique<RenderResourceList>();
    Node a(list.get(), 'a', log);
    Node b(list.get(), 'b', log);
    Node lone(nullptr, 'l', log);
    EXPECT_EQ(lone.owner(), nullptr);
    // The owner must be cleared here, or the node destructors would later reach into a deleted
    // list.
    list.reset();
    EXPECT_EQ(a.owner(), nullptr);
    EXPECT_EQ(b.previous(), nullptr);
    EXPECT_EQ(a.next(), nullptr);
    // The nodes' own destructors then find no list.
}

} // namespace
