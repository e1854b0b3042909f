// text/classic/EditTextCharacter.cpp
#include "text/classic/EditTextCharacter.h"

#include "player/movie/BitReader.h"

bool EditTextCharacter::fromTagBody(const uint8_t* body, int32_t length, EditTextCharacter* out)
{
    *out = EditTextCharacter {};
    if (!body || length < 3)
        return false;
    BitReader reader;
    reader.init(body, 0, length);
    out->id = reader.readU16();
    reader.readRect(&out->bounds);
    // The bounds are packed in bits; the record starts on the next whole byte.
    reader.syncToByte();
    // On this failure out already holds the id and bounds read, while data stays null.
    if (reader.error() || reader.position() > length)
        return false;
    out->data = body + reader.position();
    // Zero when the body ends with the bounds, which still succeeds.
    out->length = length - reader.position();
    return true;
}
