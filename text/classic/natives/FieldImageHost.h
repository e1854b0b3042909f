// text/classic/natives/FieldImageHost.h
//
// The player's inline-image host. A field with a script object makes its
// images through its TextFieldObject: instances of the class src names,
// Loaders of image files and mask sprites, all children of the field's
// node. A legacy field places a sprite exported under src, or a holder clip
// (the movie's character 65,530) whose file load is queued as a request
// targeting it, at the lowest free depth under the field's parent, and its
// mask 10,000 depths above.
//
// installFieldImageHost registers the host for the process, and tells the
// Loader's init to lay out again the field whose inline image it is.
#pragma once

void installFieldImageHost();
void uninstallFieldImageHost();
