// platform/api/files/tests/FileFixture.h: a player whose file system lies
// under a root of the test's own, a runtime that maps "app:/" to a bundle
// folder and refuses writing into it, and ways to make Files and read and
// write their properties as script does.
#pragma once

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/File.h"
#include "net/access/ASyncManager.h"
#include "platform/api/ApplicationObject.h"
#include "platform/api/files/AsyncTaskRunner.h"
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

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace tvmplus::player_vm_test {

// The runtime's "app:/": the bundle folder.
class BundleServices final : public RuntimeServices {
public:
    // Application content: every file privilege but writing into the
    // application's directory.
    ScriptObject* checkRequest(Atom request, ClassClosure*) override
    {
        if (!toplevel || !atomIsString(request)
            || !atomPointer<String>(request)->equalsLatin1(refused.c_str()))
            return nullptr;
        ClassClosure* errorClass = toplevel->builtinClass(builtinlib::classes::SecurityError);
        Atom argv[2] = { errorClass->toAtom(), request };
        return atomPointer<ScriptObject>(errorClass->construct(1, argv));
    }
    String* mapUrl(String* url) override
    {
        return url && url->equalsLatin1("app:/") ? url->core()->newStringLatin1("/bundle/") : nullptr;
    }
    String* resolveUrl(String*, String*) override { return nullptr; }
    Toplevel* toplevel = nullptr;
    // The one privilege the content lacks.
    std::string refused = "fileWriteResource";
};

// The device's root for the test: its application support lies there.
inline std::string testRoot()
{
    return std::filesystem::temp_directory_path().string() + "/vh-file-" + std::to_string(getpid());
}

// A player of the process's platform globals, which has the device's file
// system, made under the test's root.
inline CorePlayer* playerWithFiles(VHgc::GC* gc)
{
    std::filesystem::create_directories(testRoot());
    CTFileManager::setHostRoot(testRoot().c_str());
    static CTGlobals globals;
    return new CorePlayer(&globals, gc);
}

class FileTest : public RaisingFixture {
protected:
    // makePlayer: a player of the test's own kind, made as playerWithFiles.
    explicit FileTest(CorePlayer* (*makePlayer)(VHgc::GC*) = &playerWithFiles)
        : RaisingFixture(makePlayer)
        , frame(core(), toplevel->codeContext())
        , m_root(testRoot())
    {
        services.toplevel = toplevel;
        core()->setRuntimeServices(&services);
        core()->setApplicationId(str("com.example.parlour"));
        core()->setPublisherId(str(""));
    }
    ~FileTest() override
    {
        if (AsyncTaskRunner* runner = AsyncTaskRunner::sharedOf(player()))
            runner->close();
        player()->networkObjects()->reapFinished(player());
        core()->setRuntimeServices(nullptr);
        CTFileManager::setHostRoot(nullptr);
        std::filesystem::remove_all(m_root);
    }
    ClassClosure* fileClass() { return platformClass(platformlib::classes::File); }
    // A File made from text, or the id of the error its making raised.
    ScriptObject* made(const char* text, int32_t* error = nullptr)
    {
        // Copied: str keeps the characters of a literal.
        Atom argv[2] = { fileClass()->toAtom(),
            text ? core()->newStringUTF8OrEmpty(text)->toAtom() : kNullObjectAtom };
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
            toplevel->setPublicProperty(file->toAtom(), str(name),
                value ? core()->newStringUTF8OrEmpty(value)->toAtom() : kNullObjectAtom);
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
    // file.resolvePath(path)'s native path.
    std::string resolved(ScriptObject* file, const char* path)
    {
        std::string out;
        const int32_t id = raised([&] {
            out = read(atomPointer<ScriptObject>(callByDispatchId(
                           toplevel, file, platformlib::FileDispatch::resolvePath, str(path)->toAtom())),
                "nativePath");
        });
        return id ? "error " + std::to_string(id) : out;
    }
    // from.getRelativePath(to, useDotDot), "null" or the error's id.
    std::string relative(ScriptObject* from, ScriptObject* to, bool useDotDot)
    {
        std::string out;
        const int32_t id = raised([&] {
            const Atom path = callByDispatchId(toplevel, from, platformlib::FileDispatch::getRelativePath,
                to ? to->toAtom() : kNullObjectAtom, useDotDot ? kTrueAtom : kFalseAtom);
            out = atomIsString(path) ? textOf(atomPointer<String>(path)) : "null";
        });
        return id ? "error " + std::to_string(id) : out;
    }
    std::string storage() { return m_root + "/Library/Application Support/com.example.parlour/Local Store"; }
    // A File of path (under the test's root when relative).
    FileObject* at(const std::string& path)
    {
        auto* file = static_cast<FileObject*>(
            made(path.starts_with("/") ? path.c_str() : (m_root + "/" + path).c_str()));
        EXPECT_NE(file, nullptr) << path;
        return file;
    }
    std::string under(const std::string& relative) { return m_root + "/" + relative; }
    void put(const std::string& relative, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(under(relative)).parent_path());
        FILE* out = std::fopen(under(relative).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    std::string contents(const std::string& relative)
    {
        std::string bytes;
        if (FILE* in = std::fopen(under(relative).c_str(), "rb")) {
            char buffer[256];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
                bytes.append(buffer, n);
            std::fclose(in);
        }
        return bytes;
    }
    bool present(const std::string& relative) { return std::filesystem::exists(under(relative)); }

    CodeContextFrameGuard frame;
    BundleServices services;
    std::string m_root;
};

} // namespace tvmplus::player_vm_test
