// runtime/builtins/fuzz/RegExpFuzz.cpp
//
// libFuzzer target of RegExp construction and matching: an input is
// pattern NUL flags NUL subject (missing parts are empty; no second NUL
// means no flags String), each read as UTF-8. The RegExp is built as
// `new RegExp(pattern, flags)` builds it and every operation runs on the
// subject: exec (global ones until they fail), match, search, replace with
// a template and with a function, split. Script errors (a stack overflow
// while compiling) are answers; anything else (a crash, a sanitizer
// report, a hang) is a fault.
//
// Fuzz build (scripts/fuzz.sh): target RegExpFuzz.
// Seeds: runtime/builtins/fuzz/RegExp/seeds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gen/builtin/RegExp.h"
#include "gen/builtin/String.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace {

using namespace tvmplus;

String* utf8Part(TvmCore* core, const uint8_t* bytes, size_t length)
{
    return core->newStringUTF8(bytes, int32_t(length));
}

void run(library_host::LibraryHost& host, const uint8_t* data, size_t size)
{
    TvmCore* core = host.core();
    Toplevel* toplevel = host.toplevel();
    const auto* end = data + size;
    const auto* patternEnd = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const uint8_t* flagsStart = patternEnd ? patternEnd + 1 : end;
    const auto* flagsEnd = patternEnd
        ? static_cast<const uint8_t*>(std::memchr(flagsStart, 0, size_t(end - flagsStart)))
        : nullptr;
    String* pattern = utf8Part(core, data, size_t((patternEnd ? patternEnd : end) - data));
    String* flags = flagsEnd ? utf8Part(core, flagsStart, size_t(flagsEnd - flagsStart)) : nullptr;
    String* subject
        = flagsEnd ? utf8Part(core, flagsEnd + 1, size_t(end - flagsEnd - 1)) : core->emptyString();

    RegExpClass* regexpClass = builtinlib::RegExp_class(toplevel);
    Atom argv[3] = { kNullObjectAtom, pattern->toAtom(), flags ? flags->toAtom() : kUndefinedAtom };
    RegExpObject* re = regexpClass->asRegExp(regexpClass->construct(2, argv));

    for (int i = 0; i < 64 && re->exec(subject) != kNullObjectAtom && re->getGlobal(); ++i) { }
    re->match(subject);
    re->search(subject);
    re->replaceWithString(subject, core->newStringLatin1("<$1|$&|$`|$'|$01|$$>"));
    auto* concat
        = atomPointer<ScriptObject>(builtinlib::String_class(toplevel)->prototypePtr()->getAtomProperty(
            core->internStringLatin1("concat")->toAtom()));
    re->replaceWithFunction(subject, concat);
    re->split(subject, 0xFFFFFFFF);
    re->split(subject, 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvmplus::library_host::LibraryHost host;
    tvmplus::library_host::runCatchingScriptErrors(host, [&] { run(host, data, size); });
    return 0;
}
