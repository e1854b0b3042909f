// player/input/TextFieldKeys.cpp
#include "player/input/TextFieldKeys.h"

namespace {

// Keeps one process-wide table of text field hooks, null until installed, which the setter
// overwrites whole.
TextFieldInputHooks g_fieldInputHooks;

} // namespace

void setTextFieldInputHooks(const TextFieldInputHooks& hooks)
{
    g_fieldInputHooks = hooks;
}

const TextFieldInputHooks& textFieldInputHooks()
{
    return g_fieldInputHooks;
}
