// player/core/vm/PlayerErrorMessages.h
//
// The player's message table: the texts of the error ids the platform API
// raises, per language (one: "en", language 0), sorted by id with no
// duplicates. The player's core looks here before the VM's table, so an id
// in both (2108) takes the player's text.
#pragma once

#include <cstdint>

namespace tvmplus {

struct PlayerErrorMessage {
    int32_t id;
    const char* text;
};

// The rows of language 0, in ascending id order.
extern const PlayerErrorMessage kPlayerErrorMessages[];
extern const int32_t kPlayerErrorMessageCount;

// The text of id in language (0 for any language the table lacks), or null
// when the table has no such id.
const char* findPlayerErrorMessage(int32_t id, int32_t language);

// The language number of a user language code: "en-GB" and "pt-PT" are
// read in lower case, anything the list lacks is language 0.
int32_t playerLanguageNumber(const char* code);

} // namespace tvmplus
