// net/mediaserver/fuzz/Zmf0ScriptReadFuzz.cpp
//
// libFuzzer target of the encoding-0 reader of script values: the input is
// read as one value (as a shared object's member or a call's argument is
// read); a value that comes back is written again in both array modes and
// that output read once more. Script errors are answers; a crash, a
// sanitizer report or a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target Zmf0ScriptReadFuzz.
// Seeds: net/mediaserver/fuzz/Zmf0ScriptRead/seeds.
#include <cstddef>
#include <cstdint>

#include "net/mediaserver/Zmf0ScriptReader.h"
#include "net/mediaserver/Zmf0ScriptWriter.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "runtime/builtins/tests/LibraryHost.h"

namespace {

using namespace tvmplus;

void run(library_host::LibraryHost& host, const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return;
    Toplevel* toplevel = host.toplevel();
    library_host::runCatchingScriptErrors(host, [&] {
        BigEndianWriter in(data, int32_t(size));
        Zmf0ScriptReader reader(toplevel, in);
        const Atom value = reader.readValue();
        for (bool strict : { false, true }) {
            BigEndianWriter out;
            Zmf0ScriptWriter writer(toplevel, out, strict);
            writer.writeValue(value);
            BigEndianWriter again(out.data(), out.size());
            Zmf0ScriptReader second(toplevel, again);
            second.readValue();
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvmplus::library_host::LibraryHost host;
    run(host, data, size);
    return 0;
}
