// platform/api/files/fuzz/PathsFuzz.cpp
//
// libFuzzer target of File's path model. The input is up to three texts
// separated by NUL bytes: the text a File is made from, a text set as its
// url, and a path resolved against it; the relative path between the File
// and what it resolved to is then asked both ways, with and without "..".
//
// Answers: every File that exists has an absolute path without empty, "."
// or ".." steps, a File of the storage or application directory stays in
// that directory, and the only errors are the refusals the File API
// names (2004, 2007, 2014, 2037, 3000). A crash, a sanitizer report, a
// hang or any other error is a fault.
//
// Fuzz build (scripts/fuzz.sh): target PathsFuzz.
// Seeds: platform/api/files/fuzz/Paths/seeds.
#include "gen/platform/File.h"
#include "platform/api/files/FileObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/fuzz/PlayerFuzzCore.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExceptionFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tvmplus;

struct Host : tvmplus::fuzz::PlayerFuzzToplevel {
    Host()
        : PlayerFuzzToplevel(installPlatformLibraries)
    {
    }
};

Host* g_host = nullptr;

bool refusal(int32_t id)
{
    return id == 2004 || id == 2007 || id == 2014 || id == 2037 || id == 3000;
}

// A normalised absolute path: "/" or "/" steps, none empty, "." or "..".
void checkPath(const FileObject* file)
{
    if (!file || !file->path())
        return;
    const std::string& path = *file->path();
    if (path.empty() || path[0] != '/')
        __builtin_trap();
    if (path == "/")
        return;
    const std::vector<std::string> steps = filepaths::split(path.substr(1));
    for (const std::string& step : steps)
        if (step.empty() || step == "." || step == "..")
            __builtin_trap();
    if (size_t(file->redline()) > path.size())
        __builtin_trap();
}

// What a protected File resolves to stays inside the protected directory.
void checkContained(const FileObject* base, const FileObject* resolved)
{
    constexpr int32_t kProtected = FileObject::kLocalStore | FileObject::kAppResource;
    if (!base || !resolved || !base->path() || !resolved->path() || !(base->flags() & kProtected)
        || base->redline() == 0 || (resolved->flags() & kProtected) == 0)
        return;
    if (!filepaths::hasPrefix(*resolved->path(), base->path()->substr(0, size_t(base->redline()))))
        __builtin_trap();
}

// Runs work; a refusal is an answer, anything else thrown a fault.
template <class Work> void attempt(TvmCore* core, Work work)
{
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kInternalCatch);
    try {
        work();
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (!refusal(tvmplus::fuzz::thrownErrorId(e)))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Host made;
    g_host = &made;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Host& host = *g_host;
    PlayerToplevel* toplevel = host.kept.toplevel;
    TvmCore* core = host.core.get();
    std::vector<String*> texts;
    for (size_t start = 0; texts.size() < 3;) {
        const auto* nul = static_cast<const uint8_t*>(memchr(data + start, 0, size - start));
        const size_t end = nul ? size_t(nul - data) : size;
        texts.push_back(core->newStringUTF8(data + start, int32_t(end - start)));
        if (!nul)
            break;
        start = end + 1;
    }
    while (texts.size() < 3)
        texts.push_back(nullptr);

    ClassClosure* fileClass = toplevel->platformClass(platformlib::classes::File);
    FileObject* file = nullptr;
    FileObject* resolved = nullptr;
    attempt(core, [&] {
        Atom argv[2] = { fileClass->toAtom(), texts[0] ? texts[0]->toAtom() : kNullObjectAtom };
        file = atomPointer<FileObject>(fileClass->construct(1, argv));
    });
    if (!file) {
        attempt(core, [&] {
            Atom argv[1] = { fileClass->toAtom() };
            file = atomPointer<FileObject>(fileClass->construct(0, argv));
        });
    }
    checkPath(file);
    if (file) {
        attempt(core, [&] {
            toplevel->setPublicProperty(file->toAtom(), core->internStringLatin1("url"),
                texts[1] ? texts[1]->toAtom() : kNullObjectAtom);
        });
        checkPath(file);
        attempt(core, [&] { toplevel->getPublicProperty(file->toAtom(), core->internStringLatin1("url")); });
        attempt(core, [&] {
            const Atom result = callByDispatchId(toplevel, file, platformlib::FileDispatch::resolvePath,
                texts[2] ? texts[2]->toAtom() : kNullObjectAtom);
            resolved = atomIsNull(result) ? nullptr : atomPointer<FileObject>(result);
        });
        checkPath(resolved);
        checkContained(file, resolved);
        for (FileObject* from : { file, resolved })
            for (FileObject* to : { resolved, file })
                for (const bool dotDot : { false, true })
                    if (from)
                        attempt(core, [&] {
                            callByDispatchId(toplevel, from, platformlib::FileDispatch::getRelativePath,
                                to ? to->toAtom() : kNullObjectAtom, dotDot ? kTrueAtom : kFalseAtom);
                        });
    }
    host.gc->collect(false, true);
    return 0;
}
