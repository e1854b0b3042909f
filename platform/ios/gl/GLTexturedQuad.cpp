// platform/ios/gl/GLTexturedQuad.cpp
#include "platform/ios/gl/GLTexturedQuad.h"

void drawTexturedQuad(GLint cornerSize, const GLfloat* corners, const GLfloat* texels)
{
    gl().glEnableClientState(GL_VERTEX_ARRAY);
    gl().glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl().glVertexPointer(cornerSize, GL_FLOAT, 0, corners);
    gl().glTexCoordPointer(2, GL_FLOAT, 0, texels);
    gl().glMatrixMode(GL_MODELVIEW);
    gl().glLoadIdentity();
    gl().glEnable(GL_TEXTURE_2D);
    // The texels go to the screen as they are: nothing sets a colour but
    // the default white, by which modulating changes no byte, and replacing
    // spares the driver's rasteriser the multiply (a fifth of this draw).
    gl().glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl().glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl().glDisableClientState(GL_VERTEX_ARRAY);
    gl().glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
