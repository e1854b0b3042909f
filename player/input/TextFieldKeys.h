// player/input/TextFieldKeys.h
//
// The ways key and input-method text reach the focused classic text field,
// and the field's caret that the soft keyboard keeps in sight. The fields
// are bound to nodes above this target, so they install these hooks at
// start-up; without them the field takes no keys and no text and shows no
// caret.
#pragma once

#include <string_view>

class SObject;
struct SRECT;
struct VexaKey;

struct TextFieldInputHooks {
    // Edits the field node shows with key; true when the field handled it.
    bool (*key)(SObject* node, const VexaKey& key) = nullptr;
    // Puts an input method's confirmed text into the field node shows, in
    // place of the composition it shows if any; true when the field took it.
    bool (*insertIMEText)(SObject* node, std::u16string_view text) = nullptr;
    // The caret's rectangle in node's local twips; false when the field
    // has no caret to show.
    bool (*caretRect)(SObject* node, SRECT* out) = nullptr;
};

// Installs hooks (copied); a default table uninstalls.
void setTextFieldInputHooks(const TextFieldInputHooks& hooks);
const TextFieldInputHooks& textFieldInputHooks();
