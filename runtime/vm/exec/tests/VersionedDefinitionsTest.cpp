// runtime/vm/exec/tests/VersionedDefinitionsTest.cpp: the API versions a
// library block's names take when their URI is one the host versions.
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/tests/ParserFixture.h"

namespace tvmplus {
namespace {

class VersionedDefinitionsTest : public ParserFixture {
protected:
    // The block parsed into a domain of its own as a library of the program
    // (privileged: it has a native-class row).
    PoolObject* loadLibrary()
    {
        static const NativeClassEntry natives[] = {
            { nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
            { nullptr, NativeClassEntry::kEndOfTable, 0, 0, 0, 0, 0, 0, 0, 0 },
        };
        const BlockBytes b = testBlock("versioned_definitions");
        BlockBindings bindings(
            descriptorFor(b.bytes, b.size), nullptr, natives, BlockBindings::Bytes::Temporary);
        return TqbParser::decodeBlock(core(), b.bytes, b.size, nullptr, domain, &bindings, 0);
    }
    Namespace* versioned(int32_t apiVersion)
    {
        return core()->getVersionedNamespace(
            core()->internNamespace(core()->newNamespaceOfKind(uri, Namespace::kPublic)), apiVersion);
    }
    // The script that defines name, as code of that API version sees it.
    uint64_t definitionSeenAt(const char* name, int32_t apiVersion)
    {
        return domain->scripts()->get(core()->internStringLatin1(name), versioned(apiVersion));
    }

    Domain* domain = Domain::create(core(), nullptr);
    String* uri = core()->internStringLatin1("versioned.uri");
};

TEST_F(VersionedDefinitionsTest, AHostsVersionedUriGivesTheLibrarysNamesTheirVersions)
{
    static const char* const kUris[] = { "versioned.uri", nullptr };
    core()->addVersionedUris(kUris);
    PoolObject* pool = loadLibrary();
    ASSERT_NE(pool, nullptr);
    ASSERT_TRUE(pool->isPrivileged());

    // Unmarked: every version sees it.
    EXPECT_NE(definitionSeenAt("unmarked", 76), 0u);
    EXPECT_EQ(definitionSeenAt("unmarked", 75), 0u);

    // Named in the set of versions 9 and 6 (API index 5): entered at the
    // lowest, 6, though the set's first member is of version 9.
    EXPECT_NE(definitionSeenAt("inSet", 6), 0u);
    EXPECT_NE(definitionSeenAt("inSet", 9), 0u);
    EXPECT_EQ(definitionSeenAt("inSet", 4), 0u);
}

} // namespace
} // namespace tvmplus
