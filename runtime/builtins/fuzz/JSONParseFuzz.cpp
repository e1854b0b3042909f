// runtime/builtins/fuzz/JSONParseFuzz.cpp
//
// libFuzzer target of JSON.parse: the input, read as UTF-8, is parsed
// through JSON.parse's compiled body, without a reviver when its first
// byte is even and otherwise with a reviver (a library function that
// answers a String, so the walk replaces every value it visits). The
// reviver is String.prototype.charAt, whose answer is one character: one
// whose answer grows with its holder's text (concat) doubles the text at
// each level of nesting, so a few hundred bytes of input would take minutes
// and gigabytes, as they would in any script.
// SyntaxError 1132 and the stack overflow 1023 are answers; anything else
// (a crash, a sanitizer report, a hang) is a fault.
//
// Fuzz build (scripts/fuzz.sh): target JSONParseFuzz.
// Seeds: runtime/builtins/fuzz/JSONParse/seeds.
#include <cstddef>
#include <cstdint>

#include "gen/builtin/JSON.h"
#include "gen/builtin/String.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/VTable.h"

namespace {

using namespace tvmplus;

void run(library_host::LibraryHost& host, const uint8_t* data, size_t size)
{
    TvmCore* core = host.core();
    Toplevel* toplevel = host.toplevel();
    JSONClass* json = builtinlib::JSON_class(toplevel);
    Atom reviver = kNullObjectAtom;
    if (size > 0 && (data[0] & 1))
        reviver = builtinlib::String_class(toplevel)->prototypePtr()->getAtomProperty(
            core->internStringLatin1("charAt")->toAtom());
    Atom argv[3] = { json->toAtom(), core->newStringUTF8(data, int32_t(size))->toAtom(), reviver };
    MethodEnv* parse = json->vtable()->methodEnv(builtinlib::JSONDispatch::class_parse);
    ExecutionManager::current()->invoke(parse, 2, argv);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvmplus::library_host::LibraryHost host;
    tvmplus::library_host::runCatchingScriptErrors(host, [&] { run(host, data, size); });
    return 0;
}
