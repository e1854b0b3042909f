// legacy/objects/text/fuzz/LegacyStyleSheetCssFuzz.cpp: any bytes read by
// the legacy StyleSheet as style text, as a font-family list and as a
// colour, under version 7 or 8 (the first byte picks it, the rest is the
// text). A style result is null or an object whose members are all style
// objects of strings; a family list is a string; a colour is null or fits
// 24 bits.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/text/LegacyTextNatives.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"

#include <cstdint>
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
        installLegacyTextNatives();
    }
    VHgc::GC* gc;
    CorePlayer* player;
};

ScriptAtom run(CorePlayer* player, uint64_t id, ScriptAtom self, ScriptAtom text)
{
    LegacyNativeCall call;
    call.player = player;
    call.argumentCount = 1;
    call.arguments = &text;
    call.methodId = id;
    call.thisValue = self;
    findNativeDispatcher(kNativeClassStyleSheet)(call);
    return call.result;
}

bool isNull(ScriptAtom value)
{
    return value.typeCode() == kAtomTypeNull;
}

// Every member of object holds an object whose members are strings.
bool holdsStyles(LegacyScriptObject* object)
{
    LegacyScriptObject::Iterator each;
    LegacyScriptObject::beginIteration(each, object, false);
    while (LegacyMemberRecord* member = LegacyScriptObject::nextProperty(each)) {
        const ScriptAtom style = member->value.resolved();
        if (!style.isObject())
            return false;
        LegacyScriptObject::Iterator inner;
        LegacyScriptObject::beginIteration(inner, style.objectValue(), false);
        while (LegacyMemberRecord* declaration = LegacyScriptObject::nextProperty(inner))
            if (!declaration->value.resolved().isText())
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    if (size == 0)
        return 0;
    host.player->setRootMovieVersion(7 + data[0] % 2);
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    VHgc::EnterFrame frame;
    VHgc::GCEnterScope enter(host.gc);
    CorePlayer* player = host.player;
    LegacyScriptObject* sheet = player->newLegacyObject(0);
    sheet->incrementRef();
    ScriptAtom text;
    text.setString(player, bytes.c_str(), 8);

    const ScriptAtom styles = run(player, 101, ScriptAtom::object(sheet), text);
    if (!isNull(styles) && !(styles.isObject() && holdsStyles(styles.objectValue())))
        __builtin_trap();
    if (!run(player, 102, ScriptAtom::object(sheet), text).isText())
        __builtin_trap();
    const ScriptAtom colour = run(player, 103, ScriptAtom::object(sheet), text);
    if (!isNull(colour)) {
        const double value = player->valueToNumber(colour, false);
        if (!(value >= 0 && value <= 0xFFFFFF))
            __builtin_trap();
    }
    sheet->decrementRef();
    return 0;
}
