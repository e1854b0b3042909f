// platform/api/files/tests/FileTest.cpp: the script File as the application's
// folders need it — the paths and URLs a File takes and gives back, the
// errors of those it refuses, and the application's directory and storage
// directory with their "app:" and "app-storage:" URLs, which never climb
// out of their directory.
#include "gen/platform/File.h"
#include "platform/api/ApplicationObject.h"
#include "platform/api/files/FileObject.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/RuntimeServices.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace tvmplus::player_vm_test {
namespace {

// The runtime's "app:/": the bundle folder.
class BundleServices final : public RuntimeServices {
public:
    ScriptObject* checkRequest(Atom, ClassClosure*) override { return nullptr; }
    String* mapUrl(String* url) override
    {
        return url && url->equalsLatin1("app:/") ? url->core()->newStringLatin1("/bundle/") : nullptr;
    }
    String* resolveUrl(String*, String*) override { return nullptr; }
};

// The device's root for the test: its application support lies there.
std::string testRoot()
{
    return std::filesystem::temp_directory_path().string() + "/vh-file-" + std::to_string(getpid());
}

// A player of the process's platform globals, which has the device's file
// system, made under the test's root.
CorePlayer* playerWithFiles(VHgc::GC* gc)
{
    std::filesystem::create_directories(testRoot());
    CTFileManager::setHostRoot(testRoot().c_str());
    static CTGlobals globals;
    return new CorePlayer(&globals, gc);
}

class FileTest : public RaisingFixture {
protected:
    FileTest()
        : RaisingFixture(&playerWithFiles)
        , frame(core(), toplevel->codeContext())
        , m_root(testRoot())
    {
        core()->setRuntimeServices(&services);
        core()->setApplicationId(str("com.example.parlour"));
        core()->setPublisherId(str(""));
    }
    ~FileTest() override
    {
        core()->setRuntimeServices(nullptr);
        CTFileManager::setHostRoot(nullptr);
        std::filesystem::remove_all(m_root);
    }
    ClassClosure* fileClass() { return platformClass(platformlib::classes::File); }
    // A File made from text, or the id of the error its making raised.
    ScriptObject* made(const char* text, int32_t* error = nullptr)
    {
        Atom argv[2] = { fileClass()->toAtom(), text ? str(text)->toAtom() : kNullObjectAtom };
        ScriptObject* file = nullptr;
        const int32_t id
            = raised([&] { file = hold(atomPointer<ScriptObject>(fileClass()->construct(1, argv))); });
        if (error)
            *error = id;
        return file;
    }
    std::string read(ScriptObject* file, const char* name)
    {
        std::string out;
        const int32_t id = raised([&] {
            const Atom value = toplevel->getPublicProperty(file->toAtom(), str(name));
            out = atomIsString(value) ? textOf(atomPointer<String>(value)) : "null";
        });
        return id ? "error " + std::to_string(id) : out;
    }
    int32_t write(ScriptObject* file, const char* name, const char* value)
    {
        return raised([&] {
            toplevel->setPublicProperty(
                file->toAtom(), str(name), value ? str(value)->toAtom() : kNullObjectAtom);
        });
    }
    ScriptObject* directory(const char* name)
    {
        ScriptObject* file = nullptr;
        std::string message;
        raised(
            [&] {
                file = atomPointer<ScriptObject>(
                    toplevel->getPublicProperty(fileClass()->toAtom(), str(name)));
            },
            &message);
        EXPECT_NE(file, nullptr) << name << ": " << message;
        return file;
    }
    std::string storage() { return m_root + "/Library/Application Support/com.example.parlour/Local Store"; }

    CodeContextFrameGuard frame;
    BundleServices services;
    std::string m_root;
};

TEST_F(FileTest, AFileTakesAbsolutePathsAndFileUrlsAndRefusesTheRest)
{
    const struct {
        const char* made;
        const char* nativePath;
        const char* url;
    } cases[] = {
        { "/a/./b//c/", "/a/b/c", "file:///a/b/c" },
        { "/a/../../b", "/b", "file:///b" },
        { "/", "/", "file:///" },
        { "/x y/%z", "/x y/%z", "file:///x%20y/%25z" },
        { "file:///x%20y/z?q#f", "/x y/z", "file:///x%20y/z" },
        { "FILE://localhost/x", "/x", "file:///x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        ScriptObject* file = made(c.made);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(read(file, "nativePath"), c.nativePath);
        EXPECT_EQ(read(file, "url"), c.url);
    }
    const struct {
        const char* made;
        int32_t error;
    } refused[] = {
        { "file://server/x", 2004 },
        { "a/b", 2004 },
        { "", 2004 },
        { "file:x", 2004 },
        { "app:/%zz", 2004 },
    };
    for (const auto& r : refused) {
        int32_t error = 0;
        made(r.made, &error);
        EXPECT_EQ(error, r.error) << r.made;
    }
    ScriptObject* file = made(nullptr);
    EXPECT_EQ(read(file, "nativePath"), "error 2037") << "no path yet";
    EXPECT_EQ(write(file, "url", "ftp:/x"), 2004);
    EXPECT_EQ(write(file, "nativePath", nullptr), 2007);
    EXPECT_EQ(write(file, "nativePath", "/kept"), 0);
    EXPECT_EQ(write(file, "nativePath", "relative"), 2004);
    EXPECT_EQ(read(file, "nativePath"), "/kept") << "a refused path leaves the File as it was";
}

TEST_F(FileTest, TheApplicationsDirectoriesNameTheirFilesByTheirOwnUrls)
{
    ScriptObject* application = directory("applicationDirectory");
    EXPECT_EQ(read(application, "nativePath"), "/bundle");
    EXPECT_EQ(read(application, "url"), "app:/");
    ScriptObject* store = directory("applicationStorageDirectory");
    EXPECT_EQ(read(store, "nativePath"), storage());
    EXPECT_EQ(read(store, "url"), "app-storage:/");
    EXPECT_TRUE(std::filesystem::is_directory(storage())) << "made on the first read";

    // Each below its directory (the storage directory's path for "~").
    const struct {
        const char* made;
        const char* nativePath;
        const char* url;
    } cases[] = {
        { "app:/images/a.png", "/bundle/images/a.png", "app:/images/a.png" },
        { "APP-STORAGE:/a%20b/c", "~/a b/c", "app-storage:/a%20b/c" },
        { "app:/../../etc/passwd", "/bundle/etc/passwd", "app:/etc/passwd" },
        { "app-storage:/x/../..", "~", "app-storage:/" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        ScriptObject* file = made(c.made);
        ASSERT_NE(file, nullptr);
        const std::string path = c.nativePath[0] == '~' ? storage() + (c.nativePath + 1) : c.nativePath;
        EXPECT_EQ(read(file, "nativePath"), path);
        EXPECT_EQ(read(file, "url"), c.url);
    }
    // A path set by nativePath is a plain file, even inside the store.
    ScriptObject* file = made("app-storage:/s.qmvd");
    EXPECT_EQ(write(file, "nativePath", (storage() + "/s.qmvd").c_str()), 0);
    EXPECT_EQ(read(file, "url").rfind("file:///", 0), 0u) << read(file, "url");

    // Kept from the first request, whatever the ids become.
    core()->setApplicationId(str("other.id"));
    EXPECT_EQ(read(directory("applicationStorageDirectory"), "nativePath"), storage());
}

} // namespace
} // namespace tvmplus::player_vm_test
