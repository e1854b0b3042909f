// player/sharedobjects/tests/LegacySharedObjectTest.cpp
//
// The legacy entry of shared objects (legacy class 2106) and the records it
// makes for legacy peers: find and create, the encoding-0 body headed by the
// data version, change tracking of the data object, the refusals, and the
// argument conversion.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/tests/LegacyFixture.h"
#include "net/access/SecurityContext.h"
#include "platform/ios/CTFileManager.h"
#include "player/sharedobjects/SharedObjectFile.h"
#include "player/sharedobjects/SharedObjectRecord.h"

namespace {

using tvmplus::SharedObject;
using tvmplus::SharedObjectList;
using Bytes = std::vector<uint8_t>;

enum : uint32_t { kFindLocal = 202, kCreateLocal = 204, kDeleteAll = 206, kGetDiskUsage = 207 };

class LegacySharedObjectTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        LegacyFixture::SetUp();
        char pattern[] = "/tmp/vh-legacy-saves-XXXXXX";
        m_root = mkdtemp(pattern);
        CTFileManager::setHostRoot(m_root.c_str());
        SharedObject::installLegacyNative();
        enterMovie("app:/game.qmv", 5);
        restart();
    }
    void TearDown() override
    {
        LegacyFixture::TearDown();
        CTFileManager::setHostRoot(nullptr);
        std::filesystem::remove_all(m_root);
    }
    void enterMovie(const char* url, int32_t sandboxType)
    {
        SecurityContext* context = SecurityContext::create(gc(), &m_domain, 10);
        context->setUrl(url);
        context->setSandboxType(sandboxType);
        player()->setCurrentSecurityContext(context);
    }
    // A new list, as at the next start: the open records are forgotten.
    void restart() { player()->adoptSharedObjectList(std::make_unique<SharedObjectList>(player())); }

    ScriptAtom call(uint32_t operation, std::vector<ScriptAtom> arguments)
    {
        LegacyNativeCall native;
        native.player = player();
        native.methodId = operation;
        native.argumentCount = int32_t(arguments.size());
        native.arguments = arguments.data();
        sharedObjectNative(native);
        return native.result;
    }
    // A fresh peer made the object of name at "/"; null when refused.
    LegacyScriptObject* open(const char* name)
    {
        LegacyScriptObject* peer = newObject();
        const ScriptAtom made = call(kCreateLocal, { ScriptAtom::object(peer), string(name), string("/") });
        return made.word == ScriptAtom::boolean(true).word ? peer : nullptr;
    }
    static SharedObject* record(LegacyScriptObject* peer)
    {
        return static_cast<SharedObject*>(peer->nativeData());
    }
    LegacyScriptObject* data(LegacyScriptObject* peer) { return get(peer, "data").objectValue(); }
    static Bytes fileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_root;
    int m_domain = 0;
};

TEST_F(LegacySharedObjectTest, ALegacySaveIsFoundWhileOpenAndReadBackOnTheNextStart)
{
    EXPECT_TRUE(call(kFindLocal, { string("slot1"), string("/") }).typeCode() == kAtomTypeNull);
    LegacyScriptObject* peer = open("slot1");
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->kind(), kKindSharedObject);
    ASSERT_TRUE(get(peer, "data").isObject());
    EXPECT_EQ(data(peer)->kind(), kKindSharedObjectData);
    // The key ignores ASCII case; the secure object is another one.
    EXPECT_EQ(call(kFindLocal, { string("SLOT1"), string("/") }).word, ScriptAtom::object(peer).word);
    EXPECT_TRUE(call(kFindLocal, { string("slot1"), string("/"), ScriptAtom::boolean(true) }).typeCode()
        == kAtomTypeNull);

    // Only an assignment of the data makes the record dirty.
    EXPECT_FALSE(record(peer)->isDirty());
    data(peer)->setNumberByName("score", 42);
    EXPECT_TRUE(record(peer)->isDirty());
    ASSERT_EQ(record(peer)->flush(false, 0), 1);
    EXPECT_FALSE(record(peer)->isDirty());

    // The body is encoding 0 after the data version.
    const std::string path = record(peer)->paths().secondRootFilePath;
    Bytes bytes = fileBytes(path);
    tvmplus::SharedObjectFile::Header header;
    ASSERT_EQ(tvmplus::SharedObjectFile::parseHeader(bytes.data(), int64_t(bytes.size()), header),
        tvmplus::SharedObjectFile::Check::Loadable);
    const Bytes body(bytes.begin() + header.bodyStart, bytes.begin() + header.recordEnd);
    const Bytes expected
        = { 0, 0, 0, 0, 0, 5, 's', 'c', 'o', 'r', 'e', 0x00, 0x40, 0x45, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(body, expected);

    // A data version the file holds is kept by the next write.
    bytes[size_t(header.bodyStart) + 3] = 9;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    restart();
    LegacyScriptObject* again = open("slot1");
    ASSERT_NE(again, nullptr);
    EXPECT_DOUBLE_EQ(get(data(again), "score").numberValue(), 42);
    EXPECT_FALSE(record(again)->isDirty()) << "reading the file changes nothing to write";
    EXPECT_EQ(record(again)->version(), 9u);
    data(again)->setNumberByName("level", 2);
    ASSERT_EQ(record(again)->flush(false, 0), 1);
    EXPECT_EQ(fileBytes(path)[size_t(header.bodyStart) + 3], 9);
}

// A save whose member is a legacy XML document (marker 15) is read back as
// a document through the global XML class; another member set and flushed,
// the document is written again as its markup.
TEST_F(LegacySharedObjectTest, ASavedDocumentIsWrittenAgainAsItsMarkup)
{
    ASSERT_NE(player()->getGlobalObject(true), nullptr);
    LegacyScriptObject* peer = open("doc");
    ASSERT_NE(peer, nullptr);
    data(peer)->setNumberByName("runs", 1);
    ASSERT_EQ(record(peer)->flush(false, 0), 1);
    const std::string path = record(peer)->paths().secondRootFilePath;
    Bytes bytes = fileBytes(path);
    tvmplus::SharedObjectFile::Header header;
    ASSERT_EQ(tvmplus::SharedObjectFile::parseHeader(bytes.data(), int64_t(bytes.size()), header),
        tvmplus::SharedObjectFile::Check::Loadable);
    // The member "d" holding "<a><b/></a>" in place of "runs"; the record
    // length of the header follows the body.
    auto member = [](const std::string& markup) {
        Bytes out { 0, 1, 'd', 15, 0, 0, 0, uint8_t(markup.size()) };
        out.insert(out.end(), markup.begin(), markup.end());
        out.push_back(0);
        return out;
    };
    Bytes saved(bytes.begin(), bytes.begin() + header.bodyStart + 4);
    const Bytes stored = member("<a><b/></a>");
    saved.insert(saved.end(), stored.begin(), stored.end());
    const uint32_t length = uint32_t(saved.size() - 6);
    for (int i = 0; i < 4; ++i)
        saved[size_t(2 + i)] = uint8_t(length >> (24 - 8 * i));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(saved.data()), std::streamsize(saved.size()));
    restart();
    LegacyScriptObject* again = open("doc");
    ASSERT_NE(again, nullptr);
    const ScriptAtom document = get(data(again), "d");
    ASSERT_TRUE(document.isObject());
    EXPECT_EQ(document.objectValue()->kind(), kKindXML);
    data(again)->setNumberByName("runs", 2);
    ASSERT_EQ(record(again)->flush(false, 0), 1);
    const Bytes written = fileBytes(path);
    const Bytes markup = member("<a><b /></a>");
    EXPECT_NE(std::search(written.begin(), written.end(), markup.begin(), markup.end()), written.end());
}

TEST_F(LegacySharedObjectTest, RefusedRequestsMakeNothing)
{
    // A peer that already serves an object keeps its record.
    LegacyScriptObject* peer = open("slot1");
    ASSERT_NE(peer, nullptr);
    SharedObject* first = record(peer);
    EXPECT_EQ(call(kCreateLocal, { ScriptAtom::object(peer), string("slot2"), string("/") }).word,
        ScriptAtom::boolean(false).word);
    EXPECT_EQ(record(peer), first);

    LegacyScriptObject* fresh = newObject();
    struct Case {
        const char* what;
        std::vector<ScriptAtom> arguments;
    };
    const std::vector<Case> cases = {
        { "no peer", { string("slot2"), string("slot2"), string("/") } },
        { "fewer than three arguments", { ScriptAtom::object(fresh), string("slot2") } },
        { "secure without https",
            { ScriptAtom::object(fresh), string("slot2"), string("/"), ScriptAtom::boolean(true) } },
        { "a path outside the movie's",
            { ScriptAtom::object(fresh), string("slot2"), string("/elsewhere") } },
    };
    for (const Case& each : cases) {
        EXPECT_EQ(call(kCreateLocal, each.arguments).word, ScriptAtom::boolean(false).word) << each.what;
        EXPECT_EQ(fresh->nativeData(), nullptr) << each.what;
        EXPECT_EQ(fresh->kind(), kKindPlainObject) << each.what;
    }

    // Content the container keeps off the network keeps no object.
    player()->setNetworkingMode(2);
    EXPECT_TRUE(call(kFindLocal, { string("slot1"), string("/") }).typeCode() == kAtomTypeNull);
    EXPECT_EQ(open("slot3"), nullptr);
    player()->setNetworkingMode(0);

    // Only the player's own pages see or delete the usage of a domain.
    EXPECT_TRUE(call(kDeleteAll, { string("app:/game.qmv") }).isUndefined());
    EXPECT_TRUE(call(kGetDiskUsage, { string("app:/game.qmv") }).isUndefined());
}

TEST_F(LegacySharedObjectTest, APeersRecordIsDeletedOnceWhateverEndsThePeer)
{
    // At the teardown the player's list goes first, the record with the
    // heap; the teardown row goes last.
    const LegacyDeath deaths[]
        = { LegacyDeath::ByCount, LegacyDeath::InOneSweepWithItsRecord, LegacyDeath::AtTeardown };
    for (LegacyDeath death : deaths) {
        SCOPED_TRACE(int(death));
        LegacyScriptObject* peer = open("slot1");
        ASSERT_NE(peer, nullptr);
        SharedObject* made = record(peer);
        CountedRelease::wrap(peer);
        ASSERT_NE(CountedRelease::wrapped, nullptr);

        kill(peer, death);
        EXPECT_EQ(CountedRelease::calls, 1);
        EXPECT_EQ(CountedRelease::data, made);
        if (death != LegacyDeath::AtTeardown) {
            EXPECT_TRUE(call(kFindLocal, { string("slot1"), string("/") }).typeCode() == kAtomTypeNull)
                << "the deleted record left the list";
        }
    }
}

TEST_F(LegacySharedObjectTest, ArgumentsAreConvertedAsTheOperationReadsThem)
{
    struct Case {
        uint32_t operation;
        int converted; // the argument made a string (s) or a number (n)
        char to;
    };
    const Case cases[] = { { 0, 1, 's' }, { 204, 1, 's' }, { 205, 1, 's' }, { 302, 1, 's' }, { 303, 1, 's' },
        { 5, 0, 'n' }, { 202, 0, 's' }, { 203, 0, 's' } };
    for (const Case& each : cases) {
        ScriptAtom arguments[2] = { number(12), number(12) };
        if (each.to == 'n')
            arguments[0] = string("12");
        LegacyNativeCall native;
        native.player = player();
        native.methodId = each.operation;
        native.argumentCount = 2;
        native.arguments = arguments;
        SharedObject::coerceNativeArguments(native);
        const ScriptAtom converted = arguments[each.converted];
        const ScriptAtom other = arguments[1 - each.converted];
        if (each.to == 's') {
            EXPECT_TRUE(converted.isText()) << each.operation;
            EXPECT_EQ(text(converted), "12") << each.operation;
            EXPECT_TRUE(other.isNumeric()) << each.operation << ": only one argument changes";
        } else {
            EXPECT_TRUE(converted.isNumeric()) << each.operation;
            EXPECT_DOUBLE_EQ(converted.numberValue(), 12) << each.operation;
        }
    }
    // One argument: the second is not read.
    ScriptAtom single = number(1);
    LegacyNativeCall native;
    native.player = player();
    native.methodId = 204;
    native.argumentCount = 1;
    native.arguments = &single;
    SharedObject::coerceNativeArguments(native);
    EXPECT_TRUE(single.isNumeric());
}

} // namespace
