// player/input/TextFieldKeys.h
//
// The way a key press reaches the focused classic text field. The fields
// are bound to nodes above this target, so they install the handler at
// start-up; without it the field takes no keys.
#pragma once

class SObject;
struct VexaKey;

// Edits the field node shows with key; true when the field handled it.
using TextFieldKeyHandler = bool (*)(SObject* node, const VexaKey& key);

void setTextFieldKeyHandler(TextFieldKeyHandler handler);
TextFieldKeyHandler textFieldKeyHandler();
