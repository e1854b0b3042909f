// text/classic/FieldNodeHooks.h
//
// Installs the display list's and the pointer paths' way to the field a
// node shows (TextFieldNodeHooks). Called when a field is bound to a node;
// installing again does nothing.
#pragma once

void installFieldNodeHooks();
