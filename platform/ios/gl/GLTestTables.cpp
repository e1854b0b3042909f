// platform/ios/gl/GLTestTables.cpp
#include "platform/ios/gl/GLTestTables.h"

#include <algorithm>

// --- The recorder ------------------------------------------------------------------------

GLCallRecorder* GLCallRecorder::s_active = nullptr;

namespace {

// Fills a table by expanding one lambda per entry in VH_GL_ENTRY_POINTS, so a new entry in that
// list is recorded with no edit here, provided GLCall has a member of the same name. The lambdas
// capture nothing, as a plain function pointer requires, so they find their recorder through
// active() and must run only while one lives. Returning the inner call's result also works for
// void entries.
GLEntryPoints makeRecordingTable()
{
    GLEntryPoints table;
#define VH_GL_RECORD(result, name, params, args)                                                             \
    table.name = [] params -> result {                                                                       \
        GLCallRecorder* recorder = GLCallRecorder::active();                                                 \
        recorder->note(GLCall::name);                                                                        \
        return recorder->inner().name args;                                                                  \
    };
    VH_GL_ENTRY_POINTS(VH_GL_RECORD)
#undef VH_GL_RECORD
    return table;
}

// One table can serve every recorder, because the counts and the inner table are looked up at each
// call.
const GLEntryPoints kRecording = makeRecordingTable();

} // namespace

GLCallRecorder::GLCallRecorder()
    : m_outer(s_active)
    , m_inner(&gl())
{
    // m_inner was taken from gl() in the initialisers, before the recording table goes in. Taken
    // after, it would be kRecording itself and each entry would call itself without end.
    s_active = this;
    m_replaced = setGLEntryPoints(&kRecording);
}

// Puts back what the constructor replaced, so nested objects must go in the reverse order of their
// making.
GLCallRecorder::~GLCallRecorder()
{
    setGLEntryPoints(m_replaced);
    s_active = m_outer;
}

// --- The fake device ---------------------------------------------------------------------

GLFakeDevice* GLFakeDevice::s_active = nullptr;

// The fake's entry points, as static functions and captureless lambdas. They hold no state: each
// reaches the device in force through d(), which needs a live GLFakeDevice.
struct GLFakeEntries {
    static GLFakeDevice& d() { return *GLFakeDevice::s_active; }

    static void gen(GLsizei n, GLuint* names)
    {
        // The error is queued once per call, whatever n is, and the names are still handed out.
        if (d().genError != GL_NO_ERROR)
            d().errors.push_back(d().genError);
        for (GLsizei i = 0; i < n; ++i) {
            // One counter serves textures, buffers, shaders and the rest, and deleted names are
            // not used again. It starts at 1, so 0 stays free to mean no object: two textures get
            // 1 and 2, a shader made next gets 3.
            names[i] = d().m_nextName++;
            d().m_live[names[i]] = true;
        }
    }
    static GLuint create()
    {
        GLuint name = 0;
        // Going through gen means a set genError is also queued for shaders and programs.
        gen(1, &name);
        return name;
    }
    static void storage(GLenum format, GLsizei width, GLsizei height, GLsizei samples, GLsizei coverage)
    {
        // A refused storage queues one error and returns before anything is recorded, so the last
        // size and the image list stay as they were. The format is tested first. With
        // acceptedSamples { 4 }, 2 samples raise GL_INVALID_OPERATION and 4 are recorded; plain
        // storage passes 0 and skips that test.
        const std::set<GLsizei>& accepted = d().acceptedSamples;
        if (d().refusedFormats.count(format)) {
            d().errors.push_back(GL_INVALID_ENUM);
            return;
        }
        if (samples > 0 && !accepted.empty() && !accepted.count(samples)) {
            d().errors.push_back(GL_INVALID_OPERATION);
            return;
        }
        d().m_rbWidth = width;
        d().m_rbHeight = height;
        d().m_renderbufferImages.push_back(
            { d().m_boundRenderbuffer, width, height, samples, coverage, format });
    }
    static void remove(GLsizei n, const GLuint* names)
    {
        // Erasing a name that is not live, 0 included, does nothing and queues no error.
        for (GLsizei i = 0; i < n; ++i)
            d().m_live.erase(names[i]);
    }

    static GLEntryPoints make()
    {
        GLEntryPoints t;
        t.glGenTextures = gen;
        t.glGenFramebuffers = gen;
        t.glGenRenderbuffers = gen;
        t.glGenBuffers = gen;
        t.glDeleteBuffers = remove;
        t.glBufferData = [](GLenum target, GLsizeiptr size, const void*, GLenum) {
            d().m_bufferUploads.push_back({ target, 0, size, true });
        };
        t.glBufferSubData = [](GLenum target, GLintptr offset, GLsizeiptr size, const void*) {
            d().m_bufferUploads.push_back({ target, offset, size, false });
        };
        // Deleting the bound texture returns the binding to 0, as GL does, so later uploads are
        // not recorded under a dead name.
        t.glDeleteTextures = [](GLsizei n, const GLuint* names) {
            remove(n, names);
            for (GLsizei i = 0; i < n; ++i)
                if (d().m_boundTexture == names[i])
                    d().m_boundTexture = 0;
        };
        t.glDeleteFramebuffers = remove;
        t.glDeleteRenderbuffers = remove;
        t.glBindTexture = [](GLenum, GLuint name) { d().m_boundTexture = name; };
        t.glBindFramebuffer = [](GLenum, GLuint name) { d().m_boundFramebuffer = name; };
        t.glBindRenderbuffer = [](GLenum, GLuint name) { d().m_boundRenderbuffer = name; };
        t.glRenderbufferStorage = [](GLenum, GLenum format, GLsizei width, GLsizei height) {
            storage(format, width, height, 0, 0);
        };
        t.glRenderbufferStorageMultisample
            = [](GLenum, GLsizei samples, GLenum format, GLsizei width, GLsizei height) {
                  storage(format, width, height, samples, 0);
              };
        // Copies the pointer set just above, so it has to follow that assignment.
        t.glRenderbufferStorageMultisampleAPPLE = t.glRenderbufferStorageMultisample;
        // The NV call takes coverage before samples, while storage() takes samples first.
        t.glRenderbufferStorageMultisampleCoverageNV
            = [](GLenum, GLsizei coverage, GLsizei samples, GLenum format, GLsizei width, GLsizei height) {
                  storage(format, width, height, samples, coverage);
              };
        t.glCreateShader = [](GLenum) -> GLuint { return create(); };
        t.glCreateProgram = []() -> GLuint { return create(); };
        t.glDeleteShader = [](GLuint name) { remove(1, &name); };
        t.glDeleteProgram = [](GLuint name) { remove(1, &name); };
        // Other queries leave *value untouched, so the caller's initial value shows through.
        t.glGetProgramiv = [](GLuint, GLenum name, GLint* value) {
            if (name == GL_LINK_STATUS)
                *value = d().linkStatus;
        };
        t.glGetShaderiv = [](GLuint, GLenum name, GLint* value) {
            if (name == GL_COMPILE_STATUS)
                *value = GL_TRUE;
        };
        t.glGetUniformLocation = [](GLuint, const GLchar* name) -> GLint { return d().locationOf(name); };
        // Uniforms and attributes share one numbering: the same name gets the same location from
        // both.
        t.glGetAttribLocation = t.glGetUniformLocation;
        // Answers with the last accepted storage, whichever renderbuffer is bound.
        t.glGetRenderbufferParameteriv = [](GLenum, GLenum name, GLint* value) {
            if (name == GL_RENDERBUFFER_WIDTH)
                *value = d().m_rbWidth;
            else if (name == GL_RENDERBUFFER_HEIGHT)
                *value = d().m_rbHeight;
        };
        t.glCheckFramebufferStatus = [](GLenum) -> GLenum { return d().framebufferStatus; };
        t.glGetString = [](GLenum name) -> const GLubyte* {
            const std::string* text = name == GL_VERSION ? &d().version
                : name == GL_VENDOR                      ? &d().vendor
                : name == GL_RENDERER                    ? &d().renderer
                : name == GL_EXTENSIONS                  ? &d().extensions
                                                         : nullptr;
            // Points into the device's own string, so it holds only until that field changes or
            // the device goes.
            return text ? reinterpret_cast<const GLubyte*>(text->c_str()) : nullptr;
        };
        // A list wins over a single integer, and both win over the tracked bindings, so a test can
        // override even those. A list is copied whole: value needs room for all its elements. A
        // name found nowhere leaves value unchanged.
        t.glGetIntegerv = [](GLenum name, GLint* value) {
            auto found = d().integers.find(name);
            if (auto list = d().integerLists.find(name); list != d().integerLists.end())
                std::copy(list->second.begin(), list->second.end(), value);
            else if (found != d().integers.end())
                *value = found->second;
            else if (name == GL_TEXTURE_BINDING_2D)
                *value = GLint(d().m_boundTexture);
            else if (name == GL_FRAMEBUFFER_BINDING)
                *value = GLint(d().m_boundFramebuffer);
            else if (name == GL_RENDERBUFFER_BINDING)
                *value = GLint(d().m_boundRenderbuffer);
        };
        t.glGetError = []() -> GLenum {
            if (d().errors.empty())
                return GL_NO_ERROR;
            const GLenum error = d().errors.front();
            d().errors.pop_front();
            return error;
        };
        t.glTexImage2D = [](GLenum, GLint, GLint internalFormat, GLsizei width, GLsizei height, GLint,
                             GLenum format, GLenum, const void*) {
            d().m_images.push_back({ d().m_boundTexture, 0, 0, width, height, internalFormat, format });
        };
        t.glTexSubImage2D = [](GLenum, GLint, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                GLenum, const void*) {
            // Uploads carry no internal format, so that field is 0.
            d().m_uploads.push_back({ d().m_boundTexture, x, y, width, height, 0, format });
        };
        GLEntryPoints::completeFrom(t, GLEntryPoints::inert());
        return t;
    }
};

const GLEntryPoints& GLFakeDevice::table()
{
    // Built on first use and kept until the program ends, so it outlives each device that puts it
    // in force.
    static const GLEntryPoints fake = GLFakeEntries::make();
    return fake;
}

GLint GLFakeDevice::locationOf(const std::string& name)
{
    auto found = m_locations.find(name);
    // The size is read before the insertion, so the first name gets 0 and the second 1. Asking
    // again returns the same number, and no name is answered with -1.
    if (found == m_locations.end())
        found = m_locations.emplace(name, GLint(m_locations.size())).first;
    return found->second;
}

GLFakeDevice::GLFakeDevice()
    : m_outer(s_active)
{
    s_active = this;
    m_replaced = setGLEntryPoints(&table());
}

GLFakeDevice::~GLFakeDevice()
{
    setGLEntryPoints(m_replaced);
    s_active = m_outer;
}
