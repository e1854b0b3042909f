// legacy/objects/fuzz/Id3Fuzz.cpp: any bytes as the ID3 data of a legacy
// Sound: the first byte picks whether a 128-byte trailing tag is taken
// from the input's end (padded with zeros when short), the rest is the
// leading tag's data, and both go through the mapping to script values.
// Every value the object gets must be a string, and "COMM" an array of
// strings. The same bytes then arrive as a loading Sound's stream, in
// deliveries of a size the first byte picks: what it gathers never holds
// more of the leading tag than the tag's header says, nor a trailing tag
// other than 128 bytes starting "TAG".
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacySound.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Id3Host {
    Id3Host()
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

void checkValues(LegacyScriptObject* tags)
{
    LegacyScriptObject::Iterator walk;
    LegacyScriptObject::beginIteration(walk, tags, false);
    while (LegacyMemberRecord* member = LegacyScriptObject::nextProperty(walk)) {
        const ScriptAtom value = member->value.resolved();
        if (value.isText())
            continue;
        if (!value.isObject() || value.objectValue()->kind() != kKindArray)
            __builtin_trap();
        LegacyScriptObject* list = value.objectValue();
        for (int32_t i = 0; i < list->getLength(); ++i) {
            ScriptAtom element = ScriptAtom::undefined();
            list->getElementAt(i, &element);
            if (!element.resolved().isText())
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Id3Host host;
    if (size == 0)
        return 0;
    VHgc::EnterFrame frame;
    VHgc::GCEnterScope enter(host.gc);
    const bool trailing = data[0] & 1;
    std::vector<uint8_t> body(data + 1, data + size);
    std::vector<uint8_t> v1;
    if (trailing) {
        v1.assign(128, 0);
        const size_t take = std::min<size_t>(128, body.size());
        std::memcpy(v1.data(), body.data() + body.size() - take, take);
        std::memcpy(v1.data(), "TAG", 3);
    }
    LegacyScriptObject* tags = legacyId3Object(host.player, trailing ? v1.data() : nullptr,
        body.empty() ? nullptr : body.data(), uint32_t(body.size()));
    if (tags)
        checkValues(tags);
    if (trailing && !tags)
        __builtin_trap();

    LegacyScriptObject* sound = host.player->newLegacyObject(0);
    auto* record = new LegacySound;
    sound->setKind(9);
    sound->setNativeData(record);
    sound->setNativeReleaseFunction(releaseLegacySound);
    const size_t delivery = size_t(data[0] >> 1) * 7 + 1;
    for (size_t at = 0; at < body.size(); at += delivery) {
        const size_t count = std::min(delivery, body.size() - at);
        LegacySoundId3::accumulate(
            host.player, sound, body.data() + at, int32_t(count), LegacySoundId3::kDelivery);
        if (at + count >= 128)
            LegacySoundId3::accumulate(
                host.player, sound, body.data() + at + count - 128, 128, LegacySoundId3::kTail);
    }
    if (record->id3v2.size() > record->id3v2Expected)
        __builtin_trap();
    if (!record->id3v1.empty()
        && (record->id3v1.size() != 128 || std::memcmp(record->id3v1.data(), "TAG", 3)))
        __builtin_trap();
    const bool complete = !record->id3v2.empty() && record->id3v2.size() == record->id3v2Expected;
    if (LegacyScriptObject* gathered
        = legacyId3Object(host.player, record->id3v1.empty() ? nullptr : record->id3v1.data(),
            complete ? record->id3v2.data() : nullptr, complete ? uint32_t(record->id3v2.size()) : 0))
        checkValues(gathered);
    return 0;
}
