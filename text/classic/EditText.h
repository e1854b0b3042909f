// text/classic/EditText.h
//
// EditText: a classic text field. This least form holds what the player's
// variable-binding registry links: the next field bound to the same
// variable path (the registry keeps the first of each chain).
#pragma once

class EditText {
public:
    EditText* nextBound = nullptr;
};
