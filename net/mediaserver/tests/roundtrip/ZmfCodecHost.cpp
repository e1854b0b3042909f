// net/mediaserver/tests/roundtrip/ZmfCodecHost.cpp
//
// The native half of the round trips against the small Python codec
// (zmf_round_trip.py): reads records (a big-endian u32 length, then the
// bytes) from the input file, decodes each as one value in the encoding
// the first argument names, encodes that value again with a fresh writer
// and writes the output records in the same form.
//
//   zmf_codec_host zmf3|zmf0|legacy0 <input> <output>
//
// zmf3: encoding 3 of script values; zmf0: encoding 0 of script values,
// arrays strict; legacy0: encoding 0 of legacy values, arrays strict. An
// input that does not decode whole is an error (exit status 1).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "legacy/objects/LegacyScriptObject.h"
#include "net/mediaserver/BigEndianInput.h"
#include "net/mediaserver/BigEndianOutput.h"
#include "net/mediaserver/Zmf0ScriptReader.h"
#include "net/mediaserver/Zmf0ScriptWriter.h"
#include "player/core/CorePlayer.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "player/sharedobjects/Zmf0Writer.h"
#include "runtime/builtins/bytes/Zmf3Reader.h"
#include "runtime/builtins/bytes/Zmf3Writer.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/gc/GCEnterScope.h"

namespace {

using namespace tvmplus;
using Bytes = std::vector<uint8_t>;

enum class Mode { Zmf3, Zmf0, Legacy0 };

// Decodes one value of in and encodes it again into out; false when the
// input was not read whole.
bool reencode(Mode mode, Toplevel* toplevel, CorePlayer* player, const Bytes& in, BigEndianWriter& out)
{
    BigEndianWriter source(in.data(), int32_t(in.size()));
    switch (mode) {
    case Mode::Zmf3: {
        BigEndianInput input(toplevel, source);
        Zmf3Reader reader(toplevel, input);
        const Atom value = reader.readAtom();
        BigEndianOutput output(toplevel, out);
        Zmf3Writer writer(toplevel, output);
        writer.writeAtom(value);
        break;
    }
    case Mode::Zmf0: {
        Zmf0ScriptReader reader(toplevel, source);
        const Atom value = reader.readValue();
        Zmf0ScriptWriter writer(toplevel, out, true);
        writer.writeValue(value);
        break;
    }
    case Mode::Legacy0: {
        Zmf0Writer reader(in.data(), int32_t(in.size()), player, true);
        ScriptAtom value;
        if (!reader.readValue(value, false) || reader.buffer().remaining() != 0)
            return false;
        Zmf0Writer writer(player, true);
        writer.writeValue(value, true);
        out.writeBytes(writer.buffer().data(), writer.buffer().size());
        return !writer.buffer().error();
    }
    }
    return !source.error() && source.remaining() == 0 && !out.error();
}

uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s zmf3|zmf0|legacy0 <input> <output>\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const Mode mode = name == "zmf3" ? Mode::Zmf3 : name == "zmf0" ? Mode::Zmf0 : Mode::Legacy0;
    std::ifstream file(argv[2], std::ios::binary);
    const Bytes input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    library_host::LibraryHost host;
    VHgc::GCEnterScope enter(host.core()->gc());
    auto player = std::make_unique<CorePlayer>(host.core()->gc());
    BigEndianWriter output;
    bool whole = true;
    size_t at = 0;
    for (int index = 0; whole && at + 4 <= input.size(); ++index) {
        const uint32_t length = readU32(&input[at]);
        if (length > input.size() - at - 4)
            break;
        const Bytes record(input.begin() + long(at + 4), input.begin() + long(at + 4 + length));
        at += 4 + size_t(length);
        BigEndianWriter out;
        library_host::runCatchingScriptErrors(host, [&] {
            whole = false;
            whole = reencode(mode, host.toplevel(), player.get(), record, out);
        });
        if (!whole)
            std::fprintf(stderr, "record %d was not read whole\n", index);
        output.writeU32(uint32_t(out.size()));
        output.writeBytes(out.data(), out.size());
    }
    player.reset();
    std::ofstream result(argv[3], std::ios::binary);
    result.write(reinterpret_cast<const char*>(output.data()), output.size());
    return whole && at == input.size() ? 0 : 1;
}
