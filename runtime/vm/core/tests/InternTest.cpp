// runtime/vm/core/tests/InternTest.cpp
#include <string>

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

class InternTest : public CoreFixture { };

TEST_F(InternTest, TheFirstObjectWins)
{
    String* first = latin1("fresh name");
    String* second = latin1("fresh name");
    EXPECT_EQ(core()->internString(first), first);
    EXPECT_TRUE(first->isInterned());
    EXPECT_EQ(core()->internString(second), first);
    EXPECT_FALSE(second->isInterned()) << "the second is not flagged";
    // Every raw-text form finds the same object, without making a string.
    EXPECT_EQ(core()->internStringLatin1("fresh name"), first);
    EXPECT_EQ(core()->internStringLatin1Len("fresh name!", 10), first);
    EXPECT_EQ(core()->internStringUTF16(u"fresh name", -1), first);
    EXPECT_EQ(core()->findInternedUTF8(reinterpret_cast<const uint8_t*>("fresh name"), 10), first);
    EXPECT_EQ(core()->internSubstring(latin1("a fresh name!"), 2, 12), first);
    EXPECT_EQ(core()->findInternedUTF8(reinterpret_cast<const uint8_t*>("never seen"), 10), nullptr);
}

TEST_F(InternTest, LookingUpPresentTextMakesNothing)
{
    core()->internStringLatin1("seventeen");
    String* seven = core()->internInt(7);
    const uint64_t before = gc()->getAllocatedBytes();
    String* found = nullptr;
    EXPECT_TRUE(core()->findInternedUint(7, found));
    EXPECT_EQ(found, seven);
    EXPECT_EQ(core()->internStringLatin1Len("seventeen", -1)->length(), 9);
    EXPECT_EQ(core()->internStringUTF16(u"seventeen", 9)->length(), 9);
    EXPECT_EQ(gc()->getAllocatedBytes(), before) << "no temporary string";
    EXPECT_FALSE(core()->findInternedUint(12345, found))
        << "one-character names are interned, longer ones not";
}

TEST_F(InternTest, IntegerAndNumberKeys)
{
    EXPECT_EQ(textOf(core()->internUint(3000000000u)), "3000000000");
    EXPECT_EQ(core()->internUint(3000000000u), core()->internStringLatin1("3000000000"));
    EXPECT_EQ(core()->internInt(-42), core()->internStringLatin1("-42"));
    EXPECT_EQ(core()->internInt(INT32_MIN), core()->internStringLatin1("-2147483648"));
    String* found = nullptr;
    EXPECT_TRUE(core()->findInternedUint(3000000000u, found));
    EXPECT_EQ(core()->internNumber(1.5), core()->internStringLatin1("1.5"));
    EXPECT_EQ(core()->internAtomString(intToAtom(12)), core()->internStringLatin1("12"));
    EXPECT_EQ(core()->internAtomString(kTrueAtom), core()->constant(ConstantString::true_));
    EXPECT_EQ(core()->internAtomString(kNullStringAtom), core()->constant(ConstantString::null));
    EXPECT_EQ(core()->internAtomString(kUndefinedAtom), core()->constant(ConstantString::undefined));
    EXPECT_EQ(core()->internAtomString(latin1("abc")->toAtom()), core()->internStringLatin1("abc"));
}

TEST_F(InternTest, ADeletedSlotIsReusedAfterACollection)
{
    StringInternTable& table = core()->stringTable();
    // Only the table refers to "doomed": marking does not reach it.
    core()->internStringLatin1Len("doomed", 6);
    const uint32_t live = table.count();
    markAndPresweep();
    EXPECT_EQ(table.count(), live - 1);
    EXPECT_EQ(table.deletedCount(), 1u);
    EXPECT_EQ(table.find(TextView::latin1("doomed", 6)), nullptr);

    String* again = core()->internStringLatin1Len("doomed", 6);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(table.deletedCount(), 0u) << "the marker's slot is reused";
    EXPECT_EQ(table.count(), live);
    EXPECT_EQ(core()->internStringLatin1("constructor"), core()->constant(ConstantString::constructor))
        << "what the core holds stays";
}

TEST_F(InternTest, GrowthRule)
{
    EXPECT_TRUE(StringInternTable::needsRebuild(1024, 819, 0));
    EXPECT_FALSE(StringInternTable::needsRebuild(1024, 818, 0));
    EXPECT_EQ(StringInternTable::rebuiltSize(1024, 819), 2048u);
    EXPECT_TRUE(StringInternTable::needsRebuild(1024, 400, 420));
    EXPECT_EQ(StringInternTable::rebuiltSize(1024, 400), 1024u) << "only the markers go";
}

TEST_F(InternTest, TheTableDoublesAt819Of1024)
{
    StringInternTable& table = core()->stringTable();
    ASSERT_EQ(table.size(), 1024u);
    int n = 0;
    while (table.count() < 819)
        core()->internStringLatin1Len(("name" + std::to_string(n++)).c_str(), -1);
    EXPECT_EQ(table.size(), 1024u) << "the check runs before a probe";
    String* probeResult = core()->internStringLatin1("name0");
    EXPECT_EQ(table.size(), 2048u);
    EXPECT_EQ(probeResult, core()->internStringLatin1Len("name0", 5)) << "entries survive the rebuild";
    for (int i = 0; i < n; ++i) {
        const std::string name = "name" + std::to_string(i);
        ASSERT_NE(table.find(TextView::latin1(name.c_str(), int32_t(name.size()))), nullptr) << name;
    }
}

TEST_F(InternTest, NamespacesDifferingOnlyByApiVersionAreDistinct)
{
    String* uri = core()->internStringLatin1("http://example.org/ns");
    Namespace* v0 = core()->internNamespace(core()->newNamespaceForIndex(uri, Namespace::kPublic, 0));
    Namespace* v2 = core()->internNamespace(core()->newNamespaceForIndex(uri, Namespace::kPublic, 2));
    EXPECT_NE(v0, v2);
    EXPECT_EQ(v0->apiVersion(), 0);
    EXPECT_EQ(v2->apiVersion(), 3);
    EXPECT_EQ(core()->internNamespace(core()->newNamespaceForIndex(uri, Namespace::kPublic, 0)), v0);
    EXPECT_EQ(core()->findNamespace(v2->uriWord(), 3), v2);
    EXPECT_EQ(core()->findNamespace(Namespace::makeUriWord(uri, Namespace::kProtected), 0), nullptr);
    EXPECT_EQ(v0->prefix(), kUndefinedAtom);
    EXPECT_EQ(core()->publicNamespace()->prefix(), core()->emptyString()->toAtom());

    // A private namespace (null prefix) is never shared.
    const uint32_t count = core()->namespaceTable().count();
    Namespace* priv = Namespace::create(gc(), kNullStringAtom, uri, Namespace::kPrivate, 0);
    EXPECT_EQ(core()->internNamespace(priv), priv);
    EXPECT_EQ(core()->namespaceTable().count(), count);
    EXPECT_EQ(core()->newNamespaceOfKind(uri, Namespace::kPublic)->apiVersion(), 76);
    EXPECT_EQ(core()->newNamespaceOfKind(uri, Namespace::kProtected)->apiVersion(), 0);
}

TEST_F(InternTest, UnmarkedNamespacesLeaveAndTheRestAreStillFound)
{
    String* uri = core()->internStringLatin1("urn:x");
    // The public namespace is held by the core; the other one by nothing.
    Namespace* keep = core()->publicNamespace();
    Namespace* drop = core()->internNamespace(core()->newNamespaceForIndex(uri, Namespace::kPublic, 7));
    const uint32_t count = core()->namespaceTable().count();
    markAndPresweep();
    EXPECT_EQ(core()->namespaceTable().count(), count - 1);
    EXPECT_EQ(core()->findNamespace(keep->uriWord(), keep->apiVersion()), keep);
    EXPECT_EQ(core()->findNamespace(drop->uriWord(), drop->apiVersion()), nullptr);
}

TEST_F(InternTest, VersionMarkers)
{
    const char16_t single[] = { char16_t(0xE294 + 5), 0 };
    TvmCore::VersionMarker m = core()->stripVersionMarker(core()->internStringUTF16(single, 1));
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.apiIndex, 5);
    EXPECT_EQ(m.uri, core()->emptyString());
    const char16_t marked[] = { u'u', u'r', u'n', char16_t(0xE2E0), 0 };
    m = core()->stripVersionMarker(core()->internStringUTF16(marked, -1));
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.apiIndex, 76);
    EXPECT_EQ(m.uri, core()->internStringLatin1("urn"));
    String* plain = core()->internStringLatin1("urn");
    m = core()->stripVersionMarker(plain);
    EXPECT_FALSE(m.found);
    EXPECT_EQ(m.uri, plain);
}

TEST_F(InternTest, StringFactories)
{
    EXPECT_EQ(core()->newStringUTF8(reinterpret_cast<const uint8_t*>("\xC0\x80"), 2, true), nullptr);
    EXPECT_EQ(core()->newStringUTF8OrEmpty(nullptr), core()->emptyString());
    const char16_t bigEndian[] = { 0x4100, 0x0001, 0 };
    EXPECT_EQ(unitsOf(core()->newStringEndianUTF16(false, bigEndian, -1)), u"A\u0100");
    EXPECT_EQ(core()->newStringEndianUTF16(false, bigEndian, 0), core()->emptyString());
    std::u16string longText(3000, char16_t(0x6100));
    String* s = core()->newStringEndianUTF16(false, longText.data(), int32_t(longText.size()));
    EXPECT_EQ(s->length(), 3000);
    EXPECT_EQ(s->charCodeAt(2999), uint32_t('a'));
}

} // namespace
} // namespace tvmplus

namespace tvmplus {
namespace {

TEST_F(InternTest, NamespacesFromValues)
{
    Namespace* fromText = core()->newNamespace(latin1("urn:y")->toAtom(), Namespace::kPublic);
    EXPECT_EQ(fromText->uri(), core()->internStringLatin1("urn:y")) << "the URI is interned";
    EXPECT_EQ(fromText->prefix(), kUndefinedAtom);
    EXPECT_EQ(fromText->apiVersion(), core()->getDefaultApiVersion());
    Namespace* fromEmpty = core()->newNamespace(core()->emptyString()->toAtom(), Namespace::kPublic);
    EXPECT_EQ(fromEmpty->prefix(), core()->emptyString()->toAtom());
    Namespace* fromNamespace = core()->newNamespace(fromText->toAtom(), Namespace::kPublic);
    EXPECT_EQ(fromNamespace->uri(), fromText->uri());
    EXPECT_NE(fromNamespace, fromText) << "not interned";
    EXPECT_EQ(core()->newNamespace(intToAtom(12), Namespace::kPublic)->uri(), core()->internInt(12));
    EXPECT_TRUE(core()->isNamespaceVisible(core()->publicNamespace()));
    String* uri = core()->internStringLatin1("urn:z");
    EXPECT_FALSE(core()->isNamespaceVisible(core()->newNamespaceForIndex(uri, Namespace::kPublic, 10)));
}

} // namespace
} // namespace tvmplus

namespace tvmplus {
namespace {

TEST_F(InternTest, PublicNamespacesOfVersionedUrisAreTakenAtTheAskedVersion)
{
    static const char* const kUris[] = { "urn:versioned", nullptr };
    String* uri = core()->internStringLatin1("urn:versioned");
    String* other = core()->internStringLatin1("urn:plain");
    EXPECT_TRUE(core()->isVersionedUri(core()->emptyString())) << "from construction";
    EXPECT_FALSE(core()->isVersionedUri(uri));
    core()->addVersionedUris(kUris);
    EXPECT_TRUE(core()->isVersionedUri(uri));

    Namespace* unversioned = core()->internNamespace(core()->newNamespaceOfKind(uri, Namespace::kPublic));
    Namespace* five = core()->getVersionedNamespace(unversioned, 5);
    EXPECT_EQ(five->apiVersion(), 5);
    EXPECT_EQ(five->uri(), uri);
    EXPECT_EQ(five, core()->findNamespace(unversioned->uriWord(), 5)) << "interned";
    EXPECT_EQ(core()->getVersionedNamespace(unversioned, 5), five) << "the same object each time";

    // Other URIs and other kinds stay as they are.
    Namespace* plain = core()->internNamespace(core()->newNamespaceOfKind(other, Namespace::kPublic));
    EXPECT_EQ(core()->getVersionedNamespace(plain, 5), plain);
    Namespace* inside = core()->internNamespace(core()->newNamespaceOfKind(uri, Namespace::kPackageInternal));
    EXPECT_EQ(core()->getVersionedNamespace(inside, 5), inside);

    // The core's public namespaces: one per API index, of the empty URI.
    NamespaceSet* publics = core()->publicNamespaces();
    ASSERT_EQ(publics->count(), uint32_t(kApiIndexCount));
    for (uint32_t i = 0; i < publics->count(); ++i) {
        EXPECT_TRUE(isUnnamedPublic(publics->member(i))) << i;
        EXPECT_EQ(publics->member(i)->apiVersion(), apiVersionForIndex(int32_t(i), 0)) << i;
    }
    EXPECT_EQ(publics->member(0), core()->publicNamespace());
}

TEST_F(InternTest, LongTextsUseScratchMemory)
{
    // Beyond the native-stack buffers: decoded and swapped in scratch memory.
    std::string longName(3000, 'n');
    longName += "\xC3\xA9";
    String* interned = core()->internStringUTF8(
        reinterpret_cast<const uint8_t*>(longName.data()), int32_t(longName.size()));
    ASSERT_NE(interned, nullptr);
    EXPECT_EQ(
        core()->findInternedUTF8(reinterpret_cast<const uint8_t*>(longName.data()), int32_t(longName.size())),
        interned);
    std::u16string swapped(2500, char16_t(0x6200)); // 'b' byte-swapped
    for (int round = 0; round < 3; ++round) {
        String* s = core()->newStringEndianUTF16(false, swapped.data(), int32_t(swapped.size()));
        EXPECT_EQ(s->length(), 2500);
        EXPECT_EQ(s->charCodeAt(1234), uint32_t('b'));
    }
}

} // namespace
} // namespace tvmplus
