// player/core/fuzz/LegacyString16Fuzz.cpp: 16-bit strings made from C text
// of movies of versions 5 (bytes of the host's code page, double-byte pairs
// under a double-byte page) and 6 (UTF-8). The first byte picks the version
// and the host's page; the rest is the text. Each string is read back in
// both forms, compared and concatenated.
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"
#include "text/classic/base/HostCodePage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// One heap, collector and player for the whole run.
struct Host {
    Host()
    {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        VHgc::GCHeap::create(settings);
        VHgc::EnterFrame frame;
        gc = new VHgc::GC(VHgc::GCHeap::instance());
        VHgc::GCEnterScope enter(gc);
        player = new CorePlayer(gc);
    }
    VHgc::GC* gc;
    CorePlayer* player;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    if (size == 0)
        return 0;
    const int version = data[0] & 1 ? 6 : 5;
    setHostCodePage(data[0] & 2 ? 1 : 0);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    VHgc::EnterFrame frame;
    VHgc::GCEnterScope enter(host.gc);
    StringRep16* s = StringRep16::fromCString(host.player, text.c_str(), version);
    StringRep16* other = StringRep16::fromCString(host.player, text.c_str(), version == 5 ? 6 : 5);
    StringRep16::compare(s, other);
    StringRep16* joined = s;
    StringRep16::append(host.player, joined, other);
    StringRep16::append(host.player, joined, s);
    if (joined->getChars()[joined->length()] != 0 || joined->length() != s->length() * 2 + other->length())
        __builtin_trap();
    std::free(joined->toMultiByte());
    std::free(joined->toUtf8());
    return 0;
}
