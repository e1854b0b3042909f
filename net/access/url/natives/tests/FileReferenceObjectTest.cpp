// net/access/url/natives/tests/FileReferenceObjectTest.cpp: the script
// FileReference, FileReferenceList and File's load as script calls them, on
// a player with the device's file system under the test's root: the one
// dialog session, the synchronous checks, load's events and data, a
// cancelled save, and the refused upload's security error.
#include "net/access/url/natives/FileReferenceObject.h"
#include "gen/platform/FileFilter.h"
#include "gen/platform/FileReference.h"
#include "gen/platform/FileReferenceList.h"
#include "gen/platform/URLRequest.h"
#include "platform/api/files/tests/FileFixture.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/StringCopies.h"

#include <chrono>
#include <thread>

namespace tvmplus::player_vm_test {
namespace {

class FileReferenceObjectTest : public FileTest {
protected:
    FileReferenceObjectTest() { config().overrideUserInvokedActions = true; }
    ~FileReferenceObjectTest() override
    {
        config() = PlayerConfiguration();
        CTFileManager::clearFaults();
    }
    PlayerConfiguration& config() { return player()->globals()->config(); }
    SecurityContext* caller() { return toplevel->currentSecurityContext(); }
    FileReferenceObject* reference()
    {
        return static_cast<FileReferenceObject*>(make(platformlib::classes::FileReference));
    }
    // Every event of the types the engine sends, with an error's id.
    void listenAll(EventDispatcherObject* target)
    {
        for (const char* type :
            { "select", "cancel", "open", "progress", "complete", "ioError", "securityError" }) {
            const std::string name = type;
            target->addEventListener(str(type), hold(listener([this, name](EventObject* e) {
                std::string line = name;
                if (name == "progress")
                    line += " "
                        + std::to_string(int64_t(core()->atomToNumber(
                            toplevel->getPublicProperty(e->toAtom(), str("bytesLoaded")))));
                if (name == "ioError" || name == "securityError")
                    line += " "
                        + std::to_string(int64_t(
                            core()->atomToNumber(toplevel->getPublicProperty(e->toAtom(), str("errorID")))));
                events.push_back(line);
            })),
                false, 0, false);
        }
    }
    void poll() { player()->getFileReferenceManager()->poll(); }
    void pollUntilEnd()
    {
        for (int i = 0; i < 2000; ++i) {
            poll();
            if (!events.empty() && (events.back() == "complete" || events.back().starts_with("ioError")))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ArrayObject* filters(std::initializer_list<const char*> macTypes)
    {
        ArrayObject* list = arrayClassOf(toplevel)->newArray();
        for (const char* macType : macTypes) {
            ScriptObject* filter = make(platformlib::classes::FileFilter,
                { str("Text")->toAtom(), str("*.txt")->toAtom(),
                    macType ? str(macType)->toAtom() : kNullObjectAtom });
            list->push(filter->toAtom());
        }
        return list;
    }
    ScriptObject* request(const char* url)
    {
        ScriptObject* made = make(platformlib::classes::URLRequest, { str(url)->toAtom() });
        return made;
    }
    std::vector<std::string> events;
};

TEST_F(FileReferenceObjectTest, OneBrowsingSessionForBothClassesEndingInOneCancel)
{
    FileReferenceObject* first = reference();
    FileReferenceObject* second = reference();
    auto* list = static_cast<FileReferenceListObject*>(make(platformlib::classes::FileReferenceList));
    listenAll(first);
    bool started = false;
    EXPECT_EQ(raised([&] { started = first->browse(nullptr); }), 0);
    EXPECT_TRUE(started);
    EXPECT_EQ(raised([&] { second->browse(nullptr); }), 2041);
    EXPECT_EQ(raised([&] { list->browse(nullptr); }), 2041);
    EXPECT_TRUE(events.empty());
    poll();
    poll();
    EXPECT_EQ(events, (std::vector<std::string> { "cancel" }));
    // The list's fileList stays as it was; its own browse now starts.
    EXPECT_EQ(toplevel->getPublicProperty(list->toAtom(), str("fileList")), kNullObjectAtom);
    EXPECT_EQ(raised([&] { started = list->browse(nullptr); }), 0);
    EXPECT_TRUE(started);
}

TEST_F(FileReferenceObjectTest, SynchronousChecks)
{
    FileReferenceObject* file = reference();
    // Content that may not reach the network browses nothing.
    player()->setNetworkingMode(2);
    EXPECT_EQ(raised([&] { file->browse(nullptr); }), 2146);
    player()->setNetworkingMode(0);
    // Filters mixing macType are refused; the operation stays free.
    EXPECT_EQ(raised([&] { file->browse(filters({ "TEXT", nullptr })); }), 2097);
    EXPECT_EQ(raised([&] { file->browse(filters({ nullptr, "TEXT" })); }), 2097);
    poll();
    // A ByteArray body is refused before any dialog.
    ScriptObject* withBytes = request("https://h.example/f.zip");
    ClassClosure* bytesClass = toplevel->builtinClass(builtinlib::classes::ByteArray);
    Atom self[1] = { bytesClass->toAtom() };
    platformlib::URLRequestSlotsAccess<>(withBytes).setM_data(bytesClass->construct(0, self));
    EXPECT_EQ(raised([&] { file->download(withBytes, nullptr); }), 2127);
    EXPECT_FALSE(player()->getFileReferenceManager()->hasSession());
    // Nothing known yet: the facts are refused.
    EXPECT_EQ(raised([&] { file->getName(); }), 2037);

    // A size beyond exact Numbers.
    put("big.bin", "x");
    FileObject* big = at("big.bin");
    CTFileManager::faults().reportedSize = int64_t(1) << 53;
    EXPECT_EQ(raised([&] { big->getSize(); }), 2038);
    CTFileManager::faults().reportedSize = (int64_t(1) << 53) - 1;
    EXPECT_EQ(raised([&] { big->getSize(); }), 0);
    CTFileManager::clearFaults();

    // Content of version 9 has no data and no load.
    player()->setRootMovieVersion(9);
    EXPECT_EQ(raised([&] { big->getData(); }), 2014);
    EXPECT_EQ(raised([&] { big->_load(); }), 2014);
}

TEST_F(FileReferenceObjectTest, FileUploadDisableRefusesOnlyRemoteContent)
{
    config().fileUploadDisable = true;
    put("up.bin", "x");
    FileObject* file = at("up.bin");
    struct Case {
        int32_t sandboxType;
        bool trusted;
        int32_t error;
    };
    // Null request: past the configuration an allowed caller meets 2007.
    const Case cases[] = { { 0, false, 2086 }, { 5, false, 2007 }, { 0, true, 2007 } };
    for (const Case& c : cases) {
        caller()->setSandboxType(c.sandboxType);
        caller()->setTrusted(c.trusted);
        EXPECT_EQ(raised([&] { file->upload(nullptr, str("Filedata"), false); }), c.error) << c.sandboxType;
        EXPECT_EQ(config().isFileUploadDisabledFor(caller()), c.error == 2086);
    }
    EXPECT_TRUE(config().isFileUploadDisabledFor(nullptr));
    config() = PlayerConfiguration();
    EXPECT_FALSE(config().isFileUploadDisabledFor(nullptr));
}

TEST_F(FileReferenceObjectTest, LoadDeliversOpenProgressAndCompleteThenData)
{
    put("empty.bin", "");
    std::string bytes(1048577, 'a');
    bytes[0] = 'Q';
    put("large.bin", bytes);
    FileObject* empty = at("empty.bin");
    listenAll(empty);
    ASSERT_EQ(raised([&] { empty->_load(); }), 0);
    EXPECT_EQ(empty->getData(), nullptr);
    pollUntilEnd();
    EXPECT_EQ(events, (std::vector<std::string> { "open", "complete" }));
    ASSERT_NE(empty->getData(), nullptr);
    EXPECT_EQ(empty->getData()->store().getLength(), 0u);

    events.clear();
    FileObject* large = at("large.bin");
    listenAll(large);
    ASSERT_EQ(raised([&] { large->_load(); }), 0);
    // A second load while one runs.
    EXPECT_EQ(raised([&] { large->_load(); }), 2174);
    poll();
    EXPECT_EQ(large->getData(), nullptr);
    pollUntilEnd();
    EXPECT_EQ(events,
        (std::vector<std::string> { "open", "progress 0", "open", "progress 524288", "progress 1048576",
            "progress 1048577", "complete" }));
    ByteArrayObject* data = large->getData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->store().getLength(), 1048577u);
    EXPECT_EQ(data->store().getPosition(), 0u);
    EXPECT_EQ(data->store().readableBuffer()[0], 'Q');

    // A file gone before the load reads it: "ioError" 2038.
    events.clear();
    put("gone.bin", "x");
    FileObject* gone = at("gone.bin");
    listenAll(gone);
    std::filesystem::remove(under("gone.bin"));
    ASSERT_EQ(raised([&] { gone->_load(); }), 0);
    pollUntilEnd();
    EXPECT_EQ(events, (std::vector<std::string> { "ioError 2038" }));
}

TEST_F(FileReferenceObjectTest, ACancelledSaveDialogGivesOnlyCancelAndWritesNothing)
{
    FileReferenceObject* file = reference();
    listenAll(file);
    ClassClosure* bytesClass = toplevel->builtinClass(builtinlib::classes::ByteArray);
    Atom self[1] = { bytesClass->toAtom() };
    auto* bytes = atomPointer<ByteArrayObject>(bytesClass->construct(0, self));
    bytes->store().write("mint", 4);
    const auto before = std::distance(std::filesystem::recursive_directory_iterator(m_root), {});
    ASSERT_EQ(raised([&] { file->_save(bytes, str("mint.txt")); }), 0);
    for (int i = 0; i < 5; ++i)
        poll();
    EXPECT_EQ(events, (std::vector<std::string> { "cancel" }));
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(m_root), {}), before);
    // The reference is free again; a refused name clears it too.
    EXPECT_EQ(raised([&] { file->_save(bytes, str("a|b")); }), 2087);
    EXPECT_EQ(raised([&] { file->_save(bytes, nullptr); }), 0);
}

TEST_F(FileReferenceObjectTest, ARefusedUploadCheckDispatchesSecurityError2049)
{
    put("up.bin", "x");
    FileObject* file = at("up.bin");
    listenAll(file);
    FileReferenceEngine* engine = file->engine();
    ASSERT_NE(engine, nullptr);
    engine->captureCaller(caller(), nullptr);
    ASSERT_TRUE(engine->beginOperation(FileReferenceEngine::kBrowseOrUpload));
    engine->onUploadCheckDone(false);
    EXPECT_EQ(events, (std::vector<std::string> { "securityError 2049" }));
    EXPECT_EQ(engine->busyOperation(), FileReferenceEngine::kNoOperation);
}

TEST_F(FileReferenceObjectTest, ACollectedReferenceWhoseEngineRunsIsPrunedWithoutAnEvent)
{
    put("slow.bin", std::string(3 * FileReferenceEngine::kChunkSize, 's'));
    FileReferenceManager* manager = player()->getFileReferenceManager();
    {
        auto* file = static_cast<FileObject*>(FileObject::make(toplevel, under("slow.bin")));
        ASSERT_EQ(raised([&] { file->_load(); }), 0);
        // Nothing holds the File but its running load; cancelling ends it.
        file->cancel();
    }
    core()->gc()->collect(false);
    core()->gc()->collect(false);
    poll();
    poll();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(manager->hasSession());
}

// Every privilege the checks ask for, granted.
class RecordingServices final : public RuntimeServices {
public:
    ScriptObject* checkRequest(Atom request, ClassClosure*) override
    {
        asked.push_back(atomIsString(request)
                ? std::string(StringUtf8Copy(atomPointer<String>(request)).c_str())
                : std::string("null"));
        return nullptr;
    }
    String* mapUrl(String*) override { return nullptr; }
    String* resolveUrl(String*, String*) override { return nullptr; }
    std::string take()
    {
        std::string out;
        for (const std::string& name : asked)
            out += (out.empty() ? "" : " ") + name;
        asked.clear();
        return out;
    }
    std::vector<std::string> asked;
};

TEST_F(FileReferenceObjectTest, ThePrivilegesEachCheckAsksByTheRecordsFlags)
{
    RecordingServices recording;
    core()->setRuntimeServices(&recording);
    FileReferenceObject* file = reference();
    EXPECT_EQ(raised([&] { file->checkReadAccess(); }), 2037);
    EXPECT_EQ(raised([&] { file->checkWriteAccess(); }), 2037);
    EXPECT_EQ(raised([&] { file->checkFileObjectAccess(); }), 2037);
    EXPECT_EQ(recording.take(), "");
    FileReferenceEngine* record = file->engine();
    record->setPath(under("f.txt"));
    record->setName("f.txt");
    const struct {
        int32_t flags;
        int32_t sandboxType;
        const char* read;
        const char* write;
    } cases[] = {
        { 0x01, 0, "", "fileWrite" }, // chosen by the user
        { 0x00, 0, "fileRead", "" }, { 0x08, 0, "fileRead", "fileWrite" },
        { 0x28, 0, "fileTemp", "fileTemp" }, { 0x18, 0, "fileAppstore", "fileAppstore" },
        { 0x48, 0, "fileRead", "fileWriteResource fileWrite" },
        { 0x48, 5, "", "fileWriteResource fileWrite" }, // the application's own path-access file
    };
    for (const auto& c : cases) {
        record->setFileFlags(uint8_t(c.flags));
        caller()->setSandboxType(c.sandboxType);
        EXPECT_EQ(raised([&] { file->checkReadAccess(); }), 0);
        EXPECT_EQ(recording.take(), c.read) << c.flags << " read";
        EXPECT_EQ(raised([&] { file->checkWriteAccess(); }), 0);
        EXPECT_EQ(recording.take(), c.write) << c.flags << " write";
    }
    caller()->setSandboxType(0);
    EXPECT_EQ(raised([&] { file->checkFileObjectAccess(); }), 0);
    EXPECT_EQ(recording.take(), "filePathAccess");
    // The file's facts are read checked.
    record->setFileFlags(0);
    raised([&] { file->getType(); });
    EXPECT_EQ(recording.take(), "fileRead");
    core()->setRuntimeServices(&services);
    services.refused = "fileRead";
    std::string message;
    raised([&] { file->getCreator(); }, &message);
    EXPECT_EQ(message, "fileRead");
}

} // namespace
} // namespace tvmplus::player_vm_test
