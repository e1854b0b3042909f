// runtime/builtins/fuzz/Zmf3ReadFuzz.cpp
//
// libFuzzer target of the encoding-3 reader: the input is a byte array read
// with readObject, as a saved game is read at start; a value that comes
// back is written again and that output read once more. Script errors
// (EOFError, RangeError, ArgumentError, StackOverflowError, a refused
// member) are answers; a crash, a sanitizer report or a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target Zmf3ReadFuzz.
// Seeds: runtime/builtins/fuzz/Zmf3Read/seeds.
#include <cstddef>
#include <cstdint>

#include "gen/builtin/ByteArray.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/tests/LibraryHost.h"

namespace {

using namespace tvmplus;

ByteArrayObject* newByteArray(Toplevel* toplevel)
{
    Atom none[1] = { kNullObjectAtom };
    return static_cast<ByteArrayObject*>(
        atomPointer<ScriptObject>(builtinlib::ByteArray_new(toplevel, 0, none)));
}

void run(library_host::LibraryHost& host, const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return;
    Toplevel* toplevel = host.toplevel();
    ByteArrayObject* input = newByteArray(toplevel);
    if (size)
        input->store().write(data, uint32_t(size));
    input->setPosition(0);
    library_host::runCatchingScriptErrors(host, [&] {
        const Atom value = input->readObject();
        ByteArrayObject* output = newByteArray(toplevel);
        output->writeObject(value);
        output->setPosition(0);
        output->readObject();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvmplus::library_host::LibraryHost host;
    run(host, data, size);
    return 0;
}
