// player/core/fuzz/LegacyTargetPathFuzz.cpp: target paths, level names,
// variable paths, frame references, load targets and the clips natives'
// arguments name, over a small clip tree; and the text as a number.
// The first byte picks the path flags, the root movie's version, the
// oldest rules and the clip the path starts from; the rest is the text.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyValueServices.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// One heap, collector, player and clip tree for the whole run:
// _level0 { menu { button, "_x" }, "a.b", locked (lock root) { inner } },
// _level2 { x }, with members holding an object and a number.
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
        SObject* level0 = player->rootMovie()->rootObject();
        SObject* menu = add(level0, "menu");
        clips = { level0, menu, add(menu, "button"), add(menu, "_x"), add(level0, "a.b") };
        SObject* locked = add(level0, "locked");
        locked->setFlag(SObject::kLockRoot, true);
        clips.push_back(add(locked, "inner"));
        clips.push_back(add(player->getOrCreateLevel(2, false)->rootObject(), "x"));
        LegacyScriptObject* menuObject = player->clipObject(menu);
        menuObject->setMemberByName("data", ScriptAtom::object(player->newLegacyObject(0)), 0);
        menuObject->setMemberByName("count", ScriptAtom::integer(3), 0);
        player->getGlobalObject(true)->setMemberByName("settings", ScriptAtom::object(menuObject), 0);
    }
    SObject* add(SObject* parent, const char* name)
    {
        SObject* node = SObject::create(gc, &sprite);
        node->setFlag(SObject::kVisible, true);
        node->setName(player->internString(name));
        threads.push_back(std::make_unique<ScriptThread>(player));
        ScriptThread* thread = threads.back().get();
        thread->setMovie(parent->thread()->movie());
        thread->setRootObject(node);
        node->setThread(thread);
        parent->appendChild(node);
        return node;
    }
    VHgc::GC* gc;
    CorePlayer* player;
    CharacterDefinition sprite { .kind = CharacterDefinition::kSprite };
    std::vector<std::unique_ptr<ScriptThread>> threads;
    std::vector<SObject*> clips;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* path = text.c_str(); // stops at the first NUL, as a movie's text does
    CorePlayer* player = host.player;

    VHgc::EnterFrame frame;
    VHgc::GCEnterScope enter(host.gc);
    player->setRootMovieVersion(control & 4 ? 7 : 6);
    ActionContext* previous = player->currentActionContext();
    ActionContext* context = ActionContext::create(player, 0);
    context->version = uint8_t(control & 4 ? 7 : 6);
    context->flags = (control & 8) ? ActionContext::kOldestRules : 0;
    player->setCurrentActionContext(context);

    SObject* start = host.clips[(control >> 4) % host.clips.size()];
    LegacyScriptObject* found = player->resolveTargetPath(player->clipObject(start), path, control & 3);
    if (found) {
        VexaString built;
        player->buildTargetPath(built, found, control & 1 ? '/' : '.', control & 2);
    }
    player->parseLevelName(path, true);
    player->parseLevelName(path, false);
    const int32_t separator = player->splitVariablePath(path);
    if (separator < -1 || separator >= int32_t(text.size()))
        __builtin_trap();
    int32_t frameNumber = 0;
    player->parseFrameTarget(path, start->thread()->movie(), &frameNumber);
    ScriptAtom value;
    player->getVariable(player->clipObject(start), player->internString(path), &value, nullptr, 0);

    uint32_t loadFlags = kLoadTargetNotLevel | (control & 1);
    normaliseLoadTarget(player, std::string(path), start->thread(), loadFlags);
    LegacyNativeCall call;
    call.player = player;
    call.clip = start->thread();
    // (Its clip-reference twin resolves the same way, but a reference
    // gives the clip a handle whose path the never-torn-down host keeps.)
    SObject* node = nativeDisplayNodeOfValue(call, player->internString(path));
    if (node && !node->thread())
        __builtin_trap();
    const int radix = control % 40; // 0, 1 and 37..39 give NaN
    const double parsed = parseIntegerInRadix(path, radix);
    if ((radix < 2 || radix > 36) && !std::isnan(parsed))
        __builtin_trap();
    isOctalText(path);
    hasHexPrefix(path);

    player->setCurrentActionContext(previous);
    player->clearDepthExceeded();
    return 0;
}
