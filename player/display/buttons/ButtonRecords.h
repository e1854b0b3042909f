// player/display/buttons/ButtonRecords.h
//
// Readers over a button character's bytes: its button records (which
// character each state shows, where and how), its condition-action
// records and its four sound entries. Every reader is bounded by the
// definition's own bytes: a record that runs past them ends the walk
// with failed() set, never a read beyond the tag.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/movie/BitReader.h"

#include <cstdint>

struct CharacterDefinition;
class FilterList;
struct FilterListHooks;

// Record flags: the states a record is shown in, and what follows it.
namespace buttonflags {
constexpr uint8_t kUp = 0x01;
constexpr uint8_t kOver = 0x02;
constexpr uint8_t kDown = 0x04;
constexpr uint8_t kHitTest = 0x08;
constexpr uint8_t kHasFilterList = 0x10;
constexpr uint8_t kHasBlendMode = 0x20;
} // namespace buttonflags

// The record flag of the records shown in state (1 up, 2 over, 3 down, 4
// out-down, which shows the over records); 0 for any other number.
uint8_t buttonStateFlag(int state);
// The QMV version of the movie that defines button (0 without one).
int buttonContentVersion(const CharacterDefinition* button);

struct ButtonRecord {
    uint8_t flags = 0;
    uint16_t characterId = 0;
    uint16_t depth = 0;
    MATRIX matrix {};
    ColorTransform colorTransform {};
    // Read from the record when it flags one (content of version 8 and
    // later), owned by the reader until the next record.
    FilterList* filters = nullptr;
    uint8_t blendMode = 1;
};

class ButtonRecordReader {
public:
    // Over button's definition; version is the QMV version of its movie
    // (filter lists and blend modes exist from 8 on).
    ButtonRecordReader(const CharacterDefinition* button, int version);
    ~ButtonRecordReader();
    ButtonRecordReader(const ButtonRecordReader&) = delete;
    ButtonRecordReader& operator=(const ButtonRecordReader&) = delete;

    // The next record; false at the terminating flags byte or when the
    // data ran out (failed() then tells).
    bool next(ButtonRecord* out);
    bool failed() const { return m_failed; }
    // A record flagged a filter list that could not be read (no filter
    // code registered, or a corrupt list): the player aborts.
    bool filterListUnreadable() const { return m_filterListUnreadable; }
    // After next() returned false without failing: where the data after
    // the records begins (DefineButton's action list).
    int32_t position() const { return m_reader.position(); }

private:
    BitReader m_reader;
    BitReader m_cxforms;
    bool m_hasCxforms = false;
    bool m_button2 = false;
    int m_version = 0;
    bool m_failed = false;
    bool m_filterListUnreadable = false;
    bool m_done = false;
    const FilterListHooks* m_hooks = nullptr;
    FilterList* m_filters = nullptr;
};

// The action blocks a transition queues, found in the definition's bytes.
struct ButtonActionBlock {
    const uint8_t* code = nullptr;
    int32_t offset = 0; // from the start of the definition's data
    int32_t length = 0;
};

// DefineButton2's condition-action records whose condition word has bit
// event set, in record order, each visited with its action block. The walk
// follows each record's 16-bit offset but stops at the end of the data:
// a record header that does not fit, an offset that is not past the
// header, or one that leaves the data ends it.
template <typename Visit>
void forEachConditionAction(const CharacterDefinition* button, int event, Visit&& visit);
// Every condition-action record of DefineButton2 with its condition word,
// bounded the same way; visit returns false to stop.
template <typename Visit> void forEachConditionRecord(const CharacterDefinition* button, Visit&& visit);
// DefineButton's one action list (after its records); false when there is
// none or the records cannot be read.
bool buttonActionList(const CharacterDefinition* button, ButtonActionBlock* out);

// The sound entry (0..3) of a DefineButtonSound: its sound id, with the
// reader left at its sound-info record. Earlier entries' records are read
// and skipped whatever their length. False when the data ran out first.
bool findButtonSoundEntry(BitReader& reader, int entry, uint16_t* soundId);

// --- Inline ----------------------------------------------------------------------------

namespace buttonrecords {
// The definition's bytes as (data, length), length 0 when unset.
bool definitionBytes(const CharacterDefinition* button, const uint8_t** data, int32_t* length);
} // namespace buttonrecords

template <typename Visit> void forEachConditionRecord(const CharacterDefinition* button, Visit&& visit)
{
    const uint8_t* data = nullptr;
    int32_t length = 0;
    if (!buttonrecords::definitionBytes(button, &data, &length) || length < 2)
        return;
    const auto u16 = [data](int32_t at) { return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8; };
    // The action offset counts from its own field, the first of the data.
    const uint32_t first = u16(0);
    if (first == 0)
        return;
    int64_t at = first;
    for (;;) {
        constexpr int64_t kHeader = 4;
        if (at + kHeader > length)
            return;
        const uint32_t size = u16(int32_t(at));
        const uint32_t conditions = u16(int32_t(at + 2));
        // The last record runs to the end of the data; any other must lie
        // inside it and move the walk forward.
        const int64_t next = size == 0 ? length : at + size;
        if (next < at + kHeader || next > length)
            return;
        ButtonActionBlock block;
        block.code = data + at + kHeader;
        block.offset = int32_t(at + kHeader);
        block.length = int32_t(next - at - kHeader);
        if (!visit(conditions, block) || size == 0)
            return;
        at = next;
    }
}

template <typename Visit>
void forEachConditionAction(const CharacterDefinition* button, int event, Visit&& visit)
{
    if (event < 0 || event > 15)
        return;
    forEachConditionRecord(button, [&](uint32_t conditions, const ButtonActionBlock& block) {
        if (conditions & (1u << event))
            visit(block);
        return true;
    });
}
