// legacy/objects/fuzz/LegacyXmlFuzz.cpp: any bytes parsed as a legacy XML
// document under versions 5 to 10 (the first byte picks it, the rest is
// UTF-8 text), every text read, then serialised and parsed again: the
// markup of the reparse must serialise to itself.
#include "legacy/objects/LegacyXMLDocument.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringBuilder16.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"

#include <cstdint>
#include <string>
#include <vector>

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

// Every node's texts, depth first without recursion (a tree nests as deep
// as its text is long).
void readAll(LegacyXMLNode* root)
{
    std::vector<LegacyXMLNode*> pending { root };
    while (!pending.empty()) {
        LegacyXMLNode* node = pending.back();
        pending.pop_back();
        StringRep16* text = nullptr;
        node->getName(text);
        node->getValue(text);
        node->getPrefix(text);
        node->getLocalName(text);
        node->getNamespaceURI(text);
        for (uint32_t i = 0; i < node->childCount(); ++i)
            pending.push_back(node->childAt(i));
    }
}

std::u16string markup(LegacyXMLNode* node)
{
    StringBuilder16 buffer(128);
    node->serialize(buffer);
    return std::u16string(buffer.items(), size_t(buffer.count()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    if (size == 0)
        return 0;
    host.player->setRootMovieVersion(5 + data[0] % 6);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    VHgc::EnterFrame frame;
    VHgc::GCEnterScope enter(host.gc);
    CorePlayer* player = host.player;
    const int version = player->currentQMVVersion();
    LegacyXMLDocument* document
        = LegacyXMLDocument::create(player, StringRep16::fromCString(player, text.c_str(), 6), nullptr);
    if (document->status > 0 || document->status < -10)
        __builtin_trap();
    readAll(document);
    const std::u16string first = markup(document);
    LegacyXMLDocument* again = LegacyXMLDocument::create(
        player, StringRep16::fromUtf16N(player, first.data(), int32_t(first.size()), version), nullptr);
    const std::u16string second = markup(again);
    LegacyXMLDocument* third = LegacyXMLDocument::create(
        player, StringRep16::fromUtf16N(player, second.data(), int32_t(second.size()), version), nullptr);
    if (again->status == 0 && markup(third) != second)
        __builtin_trap();
    return 0;
}
