// text/classic/FieldNodeHooks.h
//
// Installs the display list's and the pointer paths' way to the field a
// node shows (TextFieldNodeHooks). Called when a field is bound to a node;
// installing again does nothing.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <string>

class SObject;

void installFieldNodeHooks();
// The URL of the link under a point of node's space (twips) in the field it
// shows; empty for none.
std::string fieldLinkAt(SObject* node, SPOINT local);
