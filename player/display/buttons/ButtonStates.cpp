// player/display/buttons/ButtonStates.cpp
//
// Showing a button's state and running what a transition asks. The
// tracking of the pointer (DisplayList::trackButton) decides the
// transitions; this file carries them out.
//
// A legacy button shows the records of its state as children at the
// record's depth plus its own: a change removes the records shown only in
// the old state, then places those shown only in the new one, so a record
// shown in both keeps its instance (and that instance's state).
#include "legacy/objects/ActionList.h"
#include "legacy/objects/ClipEventList.h"
#include "legacy/objects/LegacyEventLabel.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/PlaceInfo.h"
#include "player/display/SObject.h"
#include "player/display/buttons/ButtonRecords.h"
#include "player/display/buttons/ScriptButtonHooks.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/EventSound.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/TagCodes.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kButtonStateShift = 13;
constexpr int kMostEvent = 8;
// A button whose record shows another button that shows the first would
// place them in each other without end: past this nesting a button placed
// by another's state shows no records.
constexpr int kMostNestedButtons = 24;
thread_local int t_buttonNesting = 0;

const ScriptButtonHooks* g_scriptButtonHooks = nullptr;

// Per transition event: the legacy clip-event mask, whether the clip event
// takes its menu form, and the button sound entry (-1: none).
struct TransitionRow {
    uint32_t clipEventMask;
    bool menuForm;
    int soundEntry;
};
constexpr TransitionRow kTransitions[kMostEvent + 1] = {
    { 0x2000, false, 1 }, // 0 up to over
    { 0x4000, false, 0 }, // 1 over to up
    { 0x400, false, 2 }, // 2 over to down
    { 0x800, false, 3 }, // 3 down to over
    { 0x10000, false, -1 }, // 4 down to out-down
    { 0x8000, false, -1 }, // 5 out-down to down
    { 0x1000, false, 0 }, // 6 out-down to up
    { 0x8000, true, 1 }, // 7 up to down, track as menu
    { 0x10000, true, 0 }, // 8 down to up, track as menu
};

int stateOf(const SObject* node)
{
    return int((node->flags() & SObject::kButtonStateMask) >> kButtonStateShift);
}

bool isSpriteKind(int32_t kind)
{
    return kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kLoadedMovieRoot;
}

} // namespace

void setScriptButtonHooks(const ScriptButtonHooks* hooks)
{
    g_scriptButtonHooks = hooks;
}

const ScriptButtonHooks* scriptButtonHooks()
{
    return g_scriptButtonHooks;
}

void CorePlayer::setButtonState(SObject* node, int state, bool force)
{
    // 1. Only button characters show states; a clip acting as a button
    // through its handlers is no button character either.
    if (!node || state < 1 || state > 4 || node->characterType() != CharacterDefinition::kButton)
        return;
    CharacterDefinition* button = node->character();
    const int oldState = stateOf(node);
    if (!button || (state == oldState && !force))
        return;
    ScriptPlayer* movie = button->movie;
    if (movie && movie->isTX3()) {
        // 2. The state objects belong to the script side.
        if (g_scriptButtonHooks && g_scriptButtonHooks->showState)
            g_scriptButtonHooks->showState(node, state);
    } else if (!debuggerHalted() && t_buttonNesting < kMostNestedButtons) {
        // Counted however the passes are left (an abort unwinds through them).
        struct Nesting {
            Nesting() { ++t_buttonNesting; }
            ~Nesting() { --t_buttonNesting; }
        } nesting;
        // 3. Two passes, each with its own reader from the first record.
        const uint8_t oldFlag = buttonStateFlag(std::min(oldState, 4));
        const uint8_t newFlag = buttonStateFlag(std::min(state, 4));
        const int version = buttonContentVersion(button);
        // Records that ran out stop the change; an unreadable filter list
        // also aborts the player.
        const auto stoppedBy = [this](const ButtonRecordReader& records) {
            if (records.filterListUnreadable())
                setAbortFlag(true);
            return records.failed();
        };
        {
            ButtonRecordReader records(button, version);
            ButtonRecord record;
            while (records.next(&record)) {
                if ((record.flags & oldFlag) && !(record.flags & newFlag))
                    removeObjectAtDepth(node, node->depth + record.depth, nullptr);
                if (abortFlag())
                    return;
            }
            if (stoppedBy(records))
                return;
        }
        ButtonRecordReader records(button, version);
        ButtonRecord record;
        while (records.next(&record)) {
            if (!(record.flags & newFlag) || (record.flags & oldFlag))
                continue;
            CharacterDefinition* character = movie ? movie->findCharacter(record.characterId) : nullptr;
            if (!character || character == button)
                continue;
            PlaceInfo info;
            info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kHasMatrix | PlaceInfo::kHasColorTransform;
            info.character = character;
            info.depth = node->depth + record.depth;
            info.matrix = record.matrix;
            info.colorTransform = record.colorTransform;
            if (version >= 8) {
                if (record.filters) {
                    info.filters = record.filters;
                    info.flags |= PlaceInfo::kHasFilterList;
                }
                info.blendMode = record.blendMode;
                info.flags |= PlaceInfo::kHasBlendMode;
            }
            info.version = version;
            placeObject(node, info);
            if (abortFlag())
                return;
        }
        if (stoppedBy(records))
            return;
    }
    // 4. Store the state in the node's flags.
    node->clearFlags(SObject::kButtonStateMask);
    node->addFlags(uint32_t(state) << kButtonStateShift);
}

void DisplayList::runButtonAction(SObject* node, int event)
{
    if (!node || event < 0 || event > kMostEvent || !m_player)
        return;
    // 1. The transition row for the event, and the button's movie.
    const TransitionRow& row = kTransitions[event];
    CharacterDefinition* character = node->character();
    ScriptPlayer* movie = character ? character->movie : nullptr;
    // 2. Clips that act as buttons.
    if (isSpriteKind(node->characterType())) {
        ScriptThread* thread = node->thread();
        if (!thread)
            return;
        ScriptPlayer* timelineMovie = thread->movie();
        if (!(timelineMovie && timelineMovie->isTX3())) {
            thread->fireClipEvent(row.clipEventMask, 0, row.menuForm);
        } else if (actsAsButton(node)) {
            const char* label = buttonStateLabel(ClipEventList::eventIndex(row.clipEventMask), row.menuForm);
            const int32_t frame = label ? thread->findLabel(label, 0, false) : -1;
            if (frame >= 0)
                thread->seek(frame, false);
        }
        return;
    }
    if (node->characterType() != CharacterDefinition::kButton || !movie || movie->isTX3())
        return;
    // 3. Actions run on the timeline of the button's parent.
    SObject* parent = node->parent();
    ScriptThread* timeline = parent ? parent->thread() : nullptr;
    if (timeline) {
        ActionList* queue = m_player->actionList(CorePlayer::kNormalQueue);
        const auto queueBlock = [&](const ButtonActionBlock& block) {
            if (block.length > 0)
                queue->queueAction(m_player, block.code,
                    uint32_t(int64_t(block.offset) + character->fileOffset), timeline, -1,
                    movie->securityContext(), nullptr, block.length, nullptr);
        };
        if (character->tagCode == kTagDefineButton2) {
            forEachConditionAction(character, event, queueBlock);
        } else if (event == 3) {
            ButtonActionBlock block;
            if (buttonActionList(character, &block))
                queueBlock(block);
        }
    }
    // Content of version 6 and later also answers through the button's own
    // record: the handler its legacy object has for the event and the clip
    // actions of its clip events are queued there.
    if (ScriptThread* own = node->thread(); own && movie->version() >= 6)
        own->fireClipEvent(row.clipEventMask, 0, row.menuForm);
    // 4. Button sounds.
    if (row.soundEntry < 0 || !character->buttonSound || character->buttonSoundLength <= 0)
        return;
    BitReader sounds;
    sounds.init(character->buttonSound, 0, character->buttonSoundLength);
    uint16_t soundId = 0;
    if (!findButtonSoundEntry(sounds, row.soundEntry, &soundId) || soundId == 0)
        return;
    startEventSound(
        m_player, movie, movie->findCharacter(soundId), sounds, nullptr, &m_player->buttonSoundTransform());
}
