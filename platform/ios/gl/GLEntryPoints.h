// platform/ios/gl/GLEntryPoints.h
//
// GLEntryPoints: the one table through which every GL call of the GPU
// targets goes. The host layer (EAGLContext) fills it from the driver the
// first time a context is made; tests put a table of their own in its
// place (a recording one that counts calls, a faked device), so no GL
// code needs a driver to be tested.
//
// The entry list below is the only place a GL function is named: the
// table's fields, the call counters and the loader are all made from it.
// ES 1 and ES 2/3 functions share the table; a context of one API simply
// never calls the others. The framebuffer functions are the ES 2 names,
// which serve an ES 1 context's framebuffer objects too.
//
// Invariant: gl() is never null. Before a context is made (and in a
// process that never makes one) it is the inert table, whose calls do
// nothing and answer 0, so a GL call without a context is harmless.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include <cstdint>

// X(result, name, parameter list, argument list)
#define VH_GL_ENTRY_POINTS(X)                                                                                \
    X(void, glActiveTexture, (GLenum texture), (texture))                                                    \
    X(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))                   \
    X(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer))                \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))                               \
    X(void, glBlitFramebuffer,                                                                               \
        (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,             \
            GLbitfield mask, GLenum filter),                                                                 \
        (sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter))                                              \
    X(GLenum, glCheckFramebufferStatus, (GLenum target), (target))                                           \
    X(void, glClear, (GLbitfield mask), (mask))                                                              \
    X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                        \
    X(void, glCompressedTexImage2D,                                                                          \
        (GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLint border,     \
            GLsizei size, const void* data),                                                                 \
        (target, level, internalFormat, width, height, border, size, data))                                  \
    X(void, glCopyTexImage2D,                                                                                \
        (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width, GLsizei height, \
            GLint border),                                                                                   \
        (target, level, internalFormat, x, y, width, height, border))                                        \
    X(void, glCopyTexSubImage2D,                                                                             \
        (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,          \
            GLsizei height),                                                                                 \
        (target, level, xoffset, yoffset, x, y, width, height))                                              \
    X(void, glDeleteFramebuffers, (GLsizei n, const GLuint* names), (n, names))                              \
    X(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* names), (n, names))                             \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* names), (n, names))                                  \
    X(void, glDisable, (GLenum cap), (cap))                                                                  \
    X(void, glDisableClientState, (GLenum array), (array))                                                   \
    X(void, glDiscardFramebufferEXT, (GLenum target, GLsizei count, const GLenum* attachments),              \
        (target, count, attachments))                                                                        \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                   \
    X(void, glEnable, (GLenum cap), (cap))                                                                   \
    X(void, glEnableClientState, (GLenum array), (array))                                                    \
    X(void, glFinish, (), ())                                                                                \
    X(void, glFramebufferRenderbuffer,                                                                       \
        (GLenum target, GLenum attachment, GLenum renderbufferTarget, GLuint renderbuffer),                  \
        (target, attachment, renderbufferTarget, renderbuffer))                                              \
    X(void, glGenFramebuffers, (GLsizei n, GLuint * names), (n, names))                                      \
    X(void, glGenRenderbuffers, (GLsizei n, GLuint * names), (n, names))                                     \
    X(void, glGenTextures, (GLsizei n, GLuint * names), (n, names))                                          \
    X(GLenum, glGetError, (), ())                                                                            \
    X(void, glGetIntegerv, (GLenum name, GLint * values), (name, values))                                    \
    X(void, glGetRenderbufferParameteriv, (GLenum target, GLenum name, GLint * values),                      \
        (target, name, values))                                                                              \
    X(const GLubyte*, glGetString, (GLenum name), (name))                                                    \
    X(void, glLoadIdentity, (), ())                                                                          \
    X(void, glMatrixMode, (GLenum mode), (mode))                                                             \
    X(void, glPixelStorei, (GLenum name, GLint value), (name, value))                                        \
    X(void, glReadPixels,                                                                                    \
        (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),         \
        (x, y, width, height, format, type, pixels))                                                         \
    X(void, glRenderbufferStorage, (GLenum target, GLenum format, GLsizei width, GLsizei height),            \
        (target, format, width, height))                                                                     \
    X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),               \
        (size, type, stride, pointer))                                                                       \
    X(void, glTexEnvi, (GLenum target, GLenum name, GLint value), (target, name, value))                     \
    X(void, glTexImage2D,                                                                                    \
        (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,      \
            GLenum format, GLenum type, const void* pixels),                                                 \
        (target, level, internalFormat, width, height, border, format, type, pixels))                        \
    X(void, glTexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))               \
    X(void, glTexSubImage2D,                                                                                 \
        (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,         \
            GLenum type, const void* pixels),                                                                \
        (target, level, x, y, width, height, format, type, pixels))                                          \
    X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),                 \
        (size, type, stride, pointer))                                                                       \
    X(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))                              \
    X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name),                        \
        (program, index, name))                                                                              \
    X(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))                                  \
    X(void, glBlendEquationSeparate, (GLenum rgb, GLenum alpha), (rgb, alpha))                               \
    X(void, glBlendFunc, (GLenum source, GLenum destination), (source, destination))                         \
    X(void, glBlendFuncSeparate,                                                                             \
        (GLenum sourceRGB, GLenum destinationRGB, GLenum sourceAlpha, GLenum destinationAlpha),              \
        (sourceRGB, destinationRGB, sourceAlpha, destinationAlpha))                                          \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),                  \
        (target, size, data, usage))                                                                         \
    X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),            \
        (target, offset, size, data))                                                                        \
    X(void, glClearDepthf, (GLfloat depth), (depth))                                                         \
    X(void, glClearStencil, (GLint value), (value))                                                          \
    X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                 \
    X(void, glCompileShader, (GLuint shader), (shader))                                                      \
    X(void, glCullFace, (GLenum mode), (mode))                                                               \
    X(GLuint, glCreateProgram, (), ())                                                                       \
    X(GLuint, glCreateShader, (GLenum type), (type))                                                         \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint* names), (n, names))                                   \
    X(void, glDeleteProgram, (GLuint program), (program))                                                    \
    X(void, glDeleteShader, (GLuint shader), (shader))                                                       \
    X(void, glDepthFunc, (GLenum function), (function))                                                      \
    X(void, glDepthMask, (GLboolean flag), (flag))                                                           \
    X(void, glDetachShader, (GLuint program, GLuint shader), (program, shader))                              \
    X(void, glDisableVertexAttribArray, (GLuint index), (index))                                             \
    X(void, glDrawBuffers, (GLsizei n, const GLenum* buffers), (n, buffers))                                 \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),                  \
        (mode, count, type, indices))                                                                        \
    X(void, glDrawElementsInstanced,                                                                         \
        (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances),                   \
        (mode, count, type, indices, instances))                                                             \
    X(void, glGenerateMipmap, (GLenum target), (target))                                                     \
    X(void, glEnableVertexAttribArray, (GLuint index), (index))                                              \
    X(void, glGenBuffers, (GLsizei n, GLuint * names), (n, names))                                           \
    X(void, glGetProgramiv, (GLuint program, GLenum name, GLint * values), (program, name, values))          \
    X(void, glGetShaderiv, (GLuint shader, GLenum name, GLint * values), (shader, name, values))             \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei * length, GLchar * log),               \
        (shader, size, length, log))                                                                         \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei size, GLsizei * length, GLchar * log),             \
        (program, size, length, log))                                                                        \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name))                    \
    X(void, glHint, (GLenum target, GLenum mode), (target, mode))                                            \
    X(void, glLineWidth, (GLfloat width), (width))                                                           \
    X(void, glLinkProgram, (GLuint program), (program))                                                      \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))             \
    X(void, glShaderSource,                                                                                  \
        (GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths),                  \
        (shader, count, strings, lengths))                                                                   \
    X(void, glStencilFunc, (GLenum function, GLint reference, GLuint mask), (function, reference, mask))     \
    X(void, glStencilMask, (GLuint mask), (mask))                                                            \
    X(void, glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask),                       \
        (face, func, ref, mask))                                                                             \
    X(void, glStencilOp, (GLenum fail, GLenum depthFail, GLenum depthPass), (fail, depthFail, depthPass))    \
    X(void, glStencilOpSeparate, (GLenum face, GLenum fail, GLenum depthFail, GLenum depthPass),             \
        (face, fail, depthFail, depthPass))                                                                  \
    X(void, glUniform1f, (GLint location, GLfloat x), (location, x))                                         \
    X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* values), (location, count, values)) \
    X(void, glUniform1i, (GLint location, GLint x), (location, x))                                           \
    X(void, glUniform2f, (GLint location, GLfloat x, GLfloat y), (location, x, y))                           \
    X(void, glUniform2fv, (GLint location, GLsizei count, const GLfloat* values), (location, count, values)) \
    X(void, glUniform3f, (GLint location, GLfloat x, GLfloat y, GLfloat z), (location, x, y, z))             \
    X(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat* values), (location, count, values)) \
    X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* values), (location, count, values)) \
    X(void, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* values), \
        (location, count, transpose, values))                                                                \
    X(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* values), \
        (location, count, transpose, values))                                                                \
    X(void, glUseProgram, (GLuint program), (program))                                                       \
    X(void, glVertexAttribPointer,                                                                           \
        (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),  \
        (index, size, type, normalized, stride, pointer))                                                    \
    X(void, glVertexAttribDivisor, (GLuint index, GLuint divisor), (index, divisor))                         \
    X(void, glVertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w),                    \
        (index, x, y, z, w))                                                                                 \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))            \
    X(void, glFlush, (), ())                                                                                 \
    X(void, glFramebufferTexture2D,                                                                          \
        (GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture, GLint level),               \
        (target, attachment, textureTarget, texture, level))                                                 \
    X(GLint, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name))                     \
    X(void, glInvalidateFramebuffer, (GLenum target, GLsizei count, const GLenum* attachments),              \
        (target, count, attachments))                                                                        \
    X(void, glRenderbufferStorageMultisample,                                                                \
        (GLenum target, GLsizei samples, GLenum format, GLsizei width, GLsizei height),                      \
        (target, samples, format, width, height))                                                            \
    X(void, glRenderbufferStorageMultisampleAPPLE,                                                           \
        (GLenum target, GLsizei samples, GLenum format, GLsizei width, GLsizei height),                      \
        (target, samples, format, width, height))                                                            \
    X(void, glRenderbufferStorageMultisampleCoverageNV,                                                      \
        (GLenum target, GLsizei coverageSamples, GLsizei colorSamples, GLenum format, GLsizei width,         \
            GLsizei height),                                                                                 \
        (target, coverageSamples, colorSamples, format, width, height))                                      \
    X(void, glResolveMultisampleFramebufferAPPLE, (), ())

// The index of each entry, for the call counters.
enum class GLCall : int32_t {
// The enumeration is scoped, so its enumerators can carry the names of the GL functions that the
// included headers declare globally. They are written GLCall::glBindTexture and need a cast to
// serve as an array index.
#define VH_GL_CALL_INDEX(result, name, params, args) name,
    // Values follow the order of the list from 0: glActiveTexture is 0, glBindFramebuffer 1,
    // glBindRenderbuffer 2, glBindTexture 3. The last one, kCount, is therefore the number of
    // entries and the size for an array indexed by GLCall; it is not a call itself. Inserting an
    // entry in the middle shifts the values after it, so a number kept outside the program has no
    // lasting meaning, while the name from nameOf does.
    VH_GL_ENTRY_POINTS(VH_GL_CALL_INDEX)
#undef VH_GL_CALL_INDEX
        kCount
};

// A plain set of function pointers that owns nothing: copying it copies the pointers, and no
// cleanup is needed. That makes a variant cheap to build, by copying a whole table and overwriting
// a few fields. The helpers are static and take the table they work on, so they are not tied to
// the one in force. A new table starts with null fields and becomes fit for setGLEntryPoints once
// each field is set, usually by setting some and letting completeFrom supply the rest.
struct GLEntryPoints {
// For glBindTexture this gives void (*glBindTexture)(GLenum target, GLuint texture) = nullptr, so
// gl().glBindTexture(target, texture) reads like the ordinary call but goes through the pointer.
// The null default matters: completeFrom recognises a missing entry by it, and without it a partly
// filled table would hold indeterminate pointers.
#define VH_GL_FIELD(result, name, params, args) result(*name) params = nullptr;
    // The macro brings its own semicolon, so none follows here. Adding a line to the list is
    // enough to add a field, its GLCall value, its name, its inert version and its driver lookup.
    // The result and parameter types in that line must agree with the GL headers: a fake with a
    // wrong signature is refused by the compiler, but the driver's pointer is cast to whatever the
    // list says, and a mistake there shows only when the call is made.
    VH_GL_ENTRY_POINTS(VH_GL_FIELD)
#undef VH_GL_FIELD

    // The name of an entry ("glBindTexture").
    static const char* nameOf(GLCall call);
    // The entry called name in table ("glBlitFramebuffer"), as an opaque
    // pointer; null for a name the table does not have.
    static const void* entryNamed(const GLEntryPoints& table, const char* name);
    // The table whose calls do nothing and answer 0.
    static const GLEntryPoints& inert();
    // Fills every null field of table from fallback, so a partial table
    // (a test's fake) is always whole.
    static void completeFrom(GLEntryPoints& table, const GLEntryPoints& fallback);
};

namespace gldetail {
// One pointer for the whole process, not one per thread or per context: a table put in force for
// one context serves calls made for the others too. It is declared here only because the inline
// gl() needs it. Change it through setGLEntryPoints, which turns null into a real table; a direct
// assignment would bypass that and could break gl(). The pointed-to table is const, so callers can
// invoke entries but cannot replace single ones through it.
extern const GLEntryPoints* g_table;
} // namespace gldetail

// The table in force (never null).
inline const GLEntryPoints& gl()
{
    // No null test is needed, because the pointer starts at the inert table and setGLEntryPoints
    // never stores null. The pointer is read afresh each time, so a call costs this load, the load
    // of the field and an indirect jump. Calling gl() at each use, rather than keeping the
    // reference, is what lets a replaced table reach code that is already running. The guarantee
    // covers the table only: its fields are non-null when it is the inert one, the driver's, or
    // one that was completed before being put in force.
    return *gldetail::g_table;
}
// Puts table in force (null: the driver's when loaded, else the inert
// one) and answers the one it replaces. Tests restore the old table.
const GLEntryPoints* setGLEntryPoints(const GLEntryPoints* table);
// The driver's table, loaded once; null when no driver could be reached.
const GLEntryPoints* driverGLEntryPoints();
