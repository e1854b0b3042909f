// The program's compiled-block table is the list of content libraries the
// build links in: every library's stub (the file movies carry, written by
// the generator) finds its own descriptor, once, and nothing else is listed.
#include "platform/linux/app/ProgramBlocks.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The stub files of the linked content libraries, as the build lists them
// (separated by colons).
std::vector<std::string> contentStubs()
{
    std::vector<std::string> paths;
    std::stringstream list(VH_CONTENT_LIBRARY_STUBS);
    for (std::string path; std::getline(list, path, ':');)
        if (!path.empty())
            paths.push_back(path);
    return paths;
}

TEST(ProgramBlocksTest, EveryLinkedContentLibraryIsListedOnceByItsStub)
{
    const tvmplus::CompiledBlockTable* table = programBlocks();
    ASSERT_NE(table, nullptr);
    const std::vector<std::string> stubs = contentStubs();
    // The host's test script is always among them, and first.
    ASSERT_FALSE(stubs.empty());
    EXPECT_NE(stubs.front().find("/gen/hostscript/"), std::string::npos) << stubs.front();
    ASSERT_EQ(table->count, stubs.size());

    tvmplus::installCompiledBlockTable(table);
    std::set<const tvmplus::CompiledBlockDescriptor*> found;
    for (size_t i = 0; i < stubs.size(); ++i) {
        SCOPED_TRACE(stubs[i]);
        std::ifstream file(stubs[i], std::ios::binary);
        const std::string stub((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Version word 0, then the block's digest.
        ASSERT_EQ(stub.size(), 4 + tvmplus::CompiledBlockDescriptor::kDigestSize);
        const auto* digest = reinterpret_cast<const uint8_t*>(stub.data() + 4);
        const tvmplus::CompiledBlockDescriptor* descriptor = tvmplus::findCompiledBlock(digest);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor, table->descriptors[i]) << "listed in the order libraries join";
        EXPECT_EQ(std::memcmp(descriptor->digest, digest, tvmplus::CompiledBlockDescriptor::kDigestSize), 0);
        EXPECT_NE(descriptor->block, nullptr);
        EXPECT_TRUE(found.insert(descriptor).second) << "listed twice";
    }
    tvmplus::installCompiledBlockTable(nullptr);
}

} // namespace
