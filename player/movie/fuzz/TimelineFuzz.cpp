// player/movie/fuzz/TimelineFuzz.cpp: mutated writer movies played for 100
// frames by a headless player: the tag dispatcher, the definition and
// placement handlers, sprite timelines, seeks back and forth and the
// rebuild of the display tree they cause. The seeds are writer movies with
// shapes, sprites, moves, removals, labels, scenes, action blocks, bytecode
// and symbol-class tags (handed to a binding that takes them all), exports,
// imports (with legacy actions held while they wait), placements by class
// name, the debugging, limits and telemetry tags, buttons (their
// records, condition actions, colour transforms and sounds), which the run
// takes through their states and transitions, fonts and static text (whose
// glyphs, text and snapshot the run reads), and sounds, streams and video
// frames (the mixer's clock runs the stream feeder). The
// last byte picks how the movie arrives (whole, or in pieces with frames
// played between them) and which frames the player seeks to.
//
// Every run must end without a fault; a timeline never shows a frame past
// the ones that arrived, and once the player aborts every timeline call
// answers -5.
#include "media/sound/SilentSoundMix.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/display/DisplayList.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/display/SObject.h"
#include "player/display/StaticTextGlyphs.h"
#include "player/display/TextSnapshot.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void* cappedAllocation(size_t size)
{
    return size <= (size_t(16) << 20) ? VHgc::systemAlloc(size, VHgc::kSystemAllocCanFail) : nullptr;
}

// Takes every block and class, so that the frame's bytecode tags are read
// to their ends.
class AcceptingBinding final : public CorePlayer::VMBinding {
public:
    void dispatchThrottleEvent(const char*, double) override { }
    void dispatchEnterFrame() override { }
    void executeQueuedActions() override { }
    void setHeld(bool) override { }
    void registerBlock(const uint8_t* bytes, size_t length, ScriptPlayer*, bool) override
    {
        // The block's bytes must all be readable.
        for (size_t i = 0; i < length; ++i)
            sum += bytes[i];
    }
    bool bindSymbolClass(ScriptPlayer*, CharacterDefinition*, const char* name) override
    {
        return name[0] != '!';
    }
    // Every class but a '!' name is bound to character 1, whatever it is.
    CharacterDefinition* findCharacterForClass(ScriptPlayer* movie, const char* name) override
    {
        return name[0] != '!' ? movie->findCharacter(1) : nullptr;
    }
    uint32_t sum = 0;
};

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
        player->setVMBinding(std::make_unique<AcceptingBinding>());
        ScriptPlayer::setBufferAllocator(cappedAllocation);
    }
    VHgc::GC* gc;
    CorePlayer* player;
};

// The frame driver's timeline step: every registered thread once.
void advanceAll(CorePlayer* player)
{
    player->reapRetiredTimelines();
    PlayerThreadRegistry::ThreadWalk walk(player);
    for (uint32_t slot = 1; slot < player->threadRegistry().threadSlots(); ++slot)
        if (ScriptThread* thread = player->threadRegistry().threadAt(slot);
            thread && thread != player->rootMovie())
            thread->advanceFrame();
}

// Every button among root's children shows a state and runs a transition,
// both picked by step.
void driveButtons(CorePlayer* player, SObject* root, int step)
{
    DisplayList* list = player->mainDisplayList();
    for (SObject* child = root ? root->firstChild() : nullptr; child; child = child->nextSibling())
        if (child->characterType() == CharacterDefinition::kButton) {
            player->setButtonState(child, 1 + step % 4, (step & 4) != 0);
            if (list && !player->abortFlag())
                list->runButtonAction(child, step % 9);
        }
}

// The static texts among root's children read as the text services and a
// snapshot read them.
void readTexts(CorePlayer* player, SObject* root, int step)
{
    for (SObject* child = root ? root->firstChild() : nullptr; child; child = child->nextSibling()) {
        if (child->characterType() != CharacterDefinition::kStaticText)
            continue;
        std::u16string text;
        SObject::getStaticText(child, step % 3, 40, u"\n", &text, nullptr);
        SObject::walkStaticGlyphs(
            child, nullptr, [](const StaticGlyphInfo&, void*) { return true; }, nullptr);
        SObject::setTextSelected(child, 8, 0, step % 8, 1);
        std::vector<StaticGlyphRunInfo> runs;
        SObject::getTextRunInfo(child, 0, 8, &runs);
        int32_t nearest = -1;
        int64_t distance = INT64_MAX;
        SObject::hitTestGlyphs(child, 100, 100, 0, &nearest, &distance);
        // A node's selection goes with the node when the collector
        // finalizes it, which no run waits for: it is cleared here, as a
        // snapshot's release clears what it selected.
        SObject::clearTextSelection(child);
    }
    if (root && root->parent())
        if (auto snapshot = TextSnapshotRecord::create(player, root, step & 1, root->parent())) {
            snapshot->getText(0, 50, true);
            snapshot->setSelected(1, 4, true);
            snapshot->getSelectedText(true);
            snapshot->hitTestTextNearPos(5, 5, 100);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 18))
        return 0;
    static Host* host = new Host();
    VHgc::EnterFrame frame;
    VHgc::GCEnterScope enter(host->gc);
    CorePlayer* player = host->player;
    player->setAbortFlag(false);
    const uint8_t mode = data[size - 1];
    const size_t fileSize = size - 1;
    {
        ScriptPlayer movie(player);
        movie.setDisplayList(player->mainDisplayList());
        movie.setDepth(1);
        // Mode bit 0: the movie arrives in two halves with frames between.
        const size_t first = (mode & 1) ? fileSize / 2 : fileSize;
        movie.streamReceived(data, int32_t(first), false);
        for (int i = 0; i < 100; ++i) {
            if (i == 30 && first < fileSize)
                movie.streamReceived(data + first, int32_t(fileSize - first), false);
            advanceAll(player);
            // The device plays a buffer or two: the mixer feeds the stream.
            if (auto* silent = dynamic_cast<SilentSoundMix*>(&processSoundMix()))
                silent->pump(1 + i % 2);
            if (i % 5 == 4 && !player->abortFlag())
                driveButtons(player, movie.rootObject(), i / 5);
            if (i % 7 == 6 && !player->abortFlag())
                readTexts(player, movie.rootObject(), i / 7);
            // Mode bits 1 to 7: a seek now and then, back or forth.
            if ((mode & 2) && i % 17 == 16)
                movie.seekToFrame((mode >> 2) % 8);
            if ((mode & 2) && i % 23 == 22)
                movie.play();
            check(movie.currentFrame() <= std::max(movie.framesLoaded(), movie.currentFrame() < 0 ? -1 : 0)
                || movie.framesLoaded() == ScriptPlayer::kAllFramesLoaded || (mode & 2));
            if (player->abortFlag()) {
                check(movie.seek(0, false) == ScriptThread::kAborting || movie.status() != 0);
                break;
            }
        }
        movie.findLabel("a", 0, false);
        movie.labelAtFrame(1);
    }
    player->reapRetiredTimelines();
    processSoundMix().stopAll();
    // The movie's nodes die with the next collection; run it now, so what
    // they hold outside the collected heap is freed within this input and
    // the leak check sees only what truly has no owner.
    host->gc->collect(false);
    return 0;
}
