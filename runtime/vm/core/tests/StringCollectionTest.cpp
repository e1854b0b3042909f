// runtime/vm/core/tests/StringCollectionTest.cpp
//
// Strings and the intern tables across real collections: what is reachable
// keeps its characters (through masters and buffers, which only other
// strings refer to), what is not is reclaimed without touching the living.
#include <string>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

class StringCollectionTest : public CoreFixture {};

TEST_F(StringCollectionTest, ReachableStringsKeepTheirCharacters)
{
    String* slots[4] = {};
    VHgc::GCRoot root(gc(), slots, sizeof slots);
    // A dependent string whose master nothing else holds, an in-place
    // append result, and a 16-bit string.
    slots[0] = latin1("a master that only its substring holds")->substring(2, 8);
    String* grown = latin1("pq", 16);
    slots[1] = String::appendString(grown, latin1("rs"));
    grown = nullptr;
    slots[2] = wide(u"\u0100\u0101\u0102");
    slots[3] = String::concatStrings(latin1("left "), latin1("right"));
    // Garbage around them, so the sweep has something to free.
    for (int i = 0; i < 2000; ++i)
        latin1("short-lived garbage text")->substring(1, 9);
    collect();
    collect();
    EXPECT_EQ(textOf(slots[0]), "master");
    EXPECT_EQ(textOf(slots[1]), "pqrs");
    EXPECT_EQ(unitsOf(slots[2]), u"\u0100\u0101\u0102");
    EXPECT_EQ(textOf(slots[3]), "left right");
    root.destroy();
}

TEST_F(StringCollectionTest, InternedStringsAndNamespacesOutliveCollections)
{
    // Until the collector asks the core before it sweeps, the tables are
    // roots: interned entries stay valid across collections.
    for (int i = 0; i < 1500; ++i)
        core()->internStringLatin1Len(("name" + std::to_string(i)).c_str(), -1);
    String* uri = core()->internStringLatin1("urn:kept");
    core()->internNamespace(core()->newNamespaceForIndex(uri, Namespace::kPublic, 3));
    collect();
    for (int i = 0; i < 1500; ++i) {
        const std::string name = "name" + std::to_string(i);
        String* s = core()->stringTable().find(TextView::latin1(name.c_str(), int32_t(name.size())));
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(textOf(s), name);
    }
    Namespace* ns = core()->findNamespace(Namespace::makeUriWord(uri, Namespace::kPublic), 3);
    ASSERT_NE(ns, nullptr);
    EXPECT_EQ(textOf(ns->uri()), "urn:kept");
    EXPECT_EQ(textOf(core()->constant(ConstantString::processingInstruction)), "processing-instruction");
}

} // namespace
} // namespace tvmplus
