// runtime/builtins/fuzz/UncompressFuzz.cpp
//
// libFuzzer target of ByteArray's uncompress: the first byte picks the
// algorithm ("zlib", "deflate", "lzma" by its value modulo 3), the rest is
// the array's content, uncompressed through the compiled method as a script
// call makes it. IOError 2058 and MemoryError 1000 are answers; anything
// else (a crash, a sanitizer report, a hang, content other than the input
// after a refusal) is a fault.
//
// An LZMA header declares the output size, which the array takes at once:
// inputs declaring more than 64 MiB are skipped, so runs stay inside the
// fuzzer's memory limit (the refusal of sizes of 2^32 and more is tested in
// the unit tests).
//
// Fuzz build (scripts/fuzz.sh): target UncompressFuzz.
// Seeds: runtime/builtins/fuzz/Uncompress/seeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gen/builtin/ByteArray.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/VTable.h"

namespace {

using namespace tvmplus;

constexpr uint32_t kMaxDeclaredLzmaSize = 64u << 20;

bool declaresTooMuch(const uint8_t* data, size_t size)
{
    if (size < 13)
        return false;
    const uint32_t declared
        = uint32_t(data[5]) | uint32_t(data[6]) << 8 | uint32_t(data[7]) << 16 | uint32_t(data[8]) << 24;
    return declared > kMaxDeclaredLzmaSize;
}

void run(library_host::LibraryHost& host, const uint8_t* data, size_t size)
{
    static const char* const kAlgorithms[] = { "zlib", "deflate", "lzma" };
    if (size == 0 || size > 0x100000)
        return;
    const char* algorithm = kAlgorithms[data[0] % 3];
    ++data;
    --size;
    if (data[-1] % 3 == 2 && declaresTooMuch(data, size))
        return;
    TvmCore* core = host.core();
    Toplevel* toplevel = host.toplevel();
    Atom none[1] = { kNullObjectAtom };
    auto* ba = static_cast<ByteArrayObject*>(
        atomPointer<ScriptObject>(builtinlib::ByteArray_new(toplevel, 0, none)));
    ba->store().write(data, uint32_t(size));
    ba->setPosition(0);
    Atom argv[2] = { ba->toAtom(), core->internStringLatin1(algorithm)->toAtom() };
    MethodEnv* uncompress = ba->vtable()->methodEnv(builtinlib::ByteArrayDispatch::uncompress);
    bool refused = true;
    library_host::runCatchingScriptErrors(host, [&] {
        ExecutionManager::current()->invoke(uncompress, 1, argv);
        refused = false;
    });
    // A refusal leaves the content exactly as it was.
    if (refused && (ba->getLength() != size || std::memcmp(ba->store().readableBuffer(), data, size) != 0))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvmplus::library_host::LibraryHost host;
    run(host, data, size);
    return 0;
}
