// player/input/TextFieldKeys.cpp
#include "player/input/TextFieldKeys.h"

namespace {

TextFieldKeyHandler g_handler = nullptr;

} // namespace

void setTextFieldKeyHandler(TextFieldKeyHandler handler)
{
    g_handler = handler;
}

TextFieldKeyHandler textFieldKeyHandler()
{
    return g_handler;
}
