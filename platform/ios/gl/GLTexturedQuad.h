// platform/ios/gl/GLTexturedQuad.h
//
// The one draw of an API 1 context's present paths: a textured triangle
// strip of four corners, through the fixed-function pipeline with an
// identity model-view matrix and 2D texturing on. The vertex and
// texture-coordinate arrays are off again afterwards, and the texture
// environment (replace for the draw) is back to modulate; the projection
// matrix and the bound texture are the caller's.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"

// corners: 4 vertices of cornerSize floats (2 or 3); texels: 4 pairs.
void drawTexturedQuad(GLint cornerSize, const GLfloat* corners, const GLfloat* texels);
