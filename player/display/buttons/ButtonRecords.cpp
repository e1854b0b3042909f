// player/display/buttons/ButtonRecords.cpp
#include "player/display/buttons/ButtonRecords.h"

#include "player/display/FilterListHooks.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/SoundInfoReader.h"
#include "player/movie/TagCodes.h"

// Decodes a button definition's bytes for the code that shows button states and runs their actions
// and sounds. ButtonRecordReader walks the records forward once, so a second pass needs a new
// reader. buttonActionList runs such a walk to its end, because DefineButton's actions are found
// only by reading past the records.
uint8_t buttonStateFlag(int state)
{
    switch (state) {
    case 1:
        return buttonflags::kUp;
    case 2:
    case 4:
        return buttonflags::kOver;
    case 3:
        return buttonflags::kDown;
    default:
        return 0;
    }
}

namespace buttonrecords {

// On false the outputs are left untouched, so callers preset them to null and 0.
bool definitionBytes(const CharacterDefinition* button, const uint8_t** data, int32_t* length)
{
    if (!button || button->kind != CharacterDefinition::kButton || !button->data || button->length <= 0
        || button->length == CharacterDefinition::kLengthUnset)
        return false;
    *data = button->data;
    *length = button->length;
    return true;
}

} // namespace buttonrecords

int buttonContentVersion(const CharacterDefinition* button)
{
    // The 0 given without a movie also turns off the version 8 fields in the reader.
    return button && button->movie ? button->movie->version() : 0;
}

ButtonRecordReader::ButtonRecordReader(const CharacterDefinition* button, int version)
    : m_version(version)
{
    const uint8_t* data = nullptr;
    int32_t length = 0;
    if (!buttonrecords::definitionBytes(button, &data, &length)) {
        m_done = true;
        return;
    }
    m_button2 = button->tagCode == kTagDefineButton2;
    // The reader's block is the definition itself, so no read can pass its
    // end whatever the records say.
    m_reader.init(data, 0, length);
    if (m_button2)
        m_reader.skip(2); // the action offset
    else if (button->buttonCxform && button->buttonCxformLength > 0) {
        m_cxforms.init(button->buttonCxform, 0, button->buttonCxformLength);
        m_hasCxforms = true;
    }
    m_hooks = filterListHooks();
}

ButtonRecordReader::~ButtonRecordReader()
{
    if (m_filters && m_hooks)
        m_hooks->destroy(m_filters);
}

bool ButtonRecordReader::next(ButtonRecord* out)
{
    // The previous record's list dies here, even on the call that ends the walk, so a caller must
    // finish with record.filters before calling again.
    if (m_filters) {
        m_hooks->destroy(m_filters);
        m_filters = nullptr;
    }
    if (m_done)
        return false;
    *out = ButtonRecord {};
    const uint8_t flags = m_reader.readU8();
    // A zero flags byte is the normal end; only a read error counts as failure.
    if (m_reader.error() || flags == 0) {
        m_failed = m_reader.error();
        m_done = true;
        return false;
    }
    out->flags = flags;
    out->characterId = m_reader.readU16();
    out->depth = m_reader.readU16();
    m_reader.readMatrix(&out->matrix);
    if (m_button2)
        m_reader.readColorTransform(&out->colorTransform, true);
    else if (m_hasCxforms && !m_cxforms.error()) {
        // One colour transform per record, in record order; a list that
        // runs out leaves the later records untransformed.
        ColorTransform cx;
        m_cxforms.readColorTransform(&cx, false);
        if (!m_cxforms.error())
            out->colorTransform = cx;
    }
    if (m_version >= 8 && (flags & buttonflags::kHasFilterList)) {
        if (!m_hooks) {
            m_filterListUnreadable = true;
        } else {
            // Stored in the member before reading, so that a list whose read fails is still
            // destroyed by the next call or the destructor.
            m_filters = m_hooks->create();
            if (m_hooks->readFromMovie(m_filters, m_reader) == 0)
                m_filterListUnreadable = true;
            out->filters = m_filters;
        }
        if (m_filterListUnreadable) {
            m_failed = true;
            m_done = true;
            return false;
        }
    }
    // Before version 8 the flag is ignored and no byte is consumed; blendMode then keeps its
    // default of 1.
    if (m_version >= 8 && (flags & buttonflags::kHasBlendMode))
        out->blendMode = m_reader.readU8();
    if (m_reader.error()) {
        m_failed = true;
        m_done = true;
        return false;
    }
    return true;
}

bool buttonActionList(const CharacterDefinition* button, ButtonActionBlock* out)
{
    if (!button || button->tagCode == kTagDefineButton2)
        return false;
    ButtonRecordReader records(button, buttonContentVersion(button));
    ButtonRecord record;
    // The records themselves are unwanted; the loop only moves the reader past the terminator.
    // With 40 bytes of data and the walk ending at 28, the block is offset 28, length 12.
    while (records.next(&record)) { }
    if (records.failed())
        return false;
    const int32_t start = records.position();
    if (start >= button->length)
        return false;
    out->code = button->data + start;
    out->offset = start;
    out->length = button->length - start;
    return true;
}

bool findButtonSoundEntry(BitReader& r, int entry, uint16_t* soundId)
{
    if (entry < 0 || entry > 3)
        return false;
    for (int i = 0;; ++i) {
        const uint16_t id = r.readU16();
        if (r.error())
            return false;
        // Tested before skipping, so the reader stays at the wanted entry's sound info. An id of 0
        // has no info after it: for entry 2 of ids 5, 0, 9, only the info of 5 is skipped. A found
        // id may itself be 0, which callers must check.
        if (i == entry) {
            *soundId = id;
            return true;
        }
        if (id != 0 && !skipSoundInfo(r))
            return false;
    }
}
