// render/gpu/renderer/tests/RendererTestSupport.cpp
#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <GLES2/gl2ext.h>

#include <type_traits>

namespace rendertest {

GLCallLog* GLCallLog::s_active = nullptr;

namespace {

// Numbers and enums are logged as they are, pointers as 0.
template <class T> double loggedValue(T value)
{
    if constexpr (std::is_arithmetic_v<T>)
        return double(value);
    else
        return 0;
}

struct Noter {
    GLCall call;
    template <class... Args> void operator()(Args... args) const
    {
        GLCallLog::active()->note(call, { loggedValue(args)... });
    }
};

} // namespace

GLCallLog::GLCallLog()
    : m_inner(&gl())
{
    // Every entry logs its call, then passes it on to the table it replaced.
#define VH_GL_LOGGED(result, name, params, args)                                                             \
    m_table.name = [] params -> result {                                                                     \
        Noter { GLCall::name } args;                                                                         \
        return GLCallLog::active()->inner().name args;                                                       \
    };
    VH_GL_ENTRY_POINTS(VH_GL_LOGGED)
#undef VH_GL_LOGGED
    // Uniform arrays are logged by value: location, count, then the floats.
#define VH_GL_LOGGED_VALUES(name, width, ...)                                                                \
    m_table.name = [](GLint location, GLsizei count, __VA_ARGS__ const GLfloat* values) {                    \
        std::vector<double> args { double(location), double(count) };                                        \
        for (GLsizei i = 0; values && i < count * (width); ++i)                                              \
            args.push_back(values[i]);                                                                       \
        GLCallLog::active()->note(GLCall::name, std::move(args));                                            \
        GLCallLog::active()->inner().name(location, count, VH_GL_TRANSPOSE_##name values);                   \
    };
#define VH_GL_TRANSPOSE_glUniform4fv
#define VH_GL_TRANSPOSE_glUniform1fv
#define VH_GL_TRANSPOSE_glUniformMatrix4fv GL_FALSE,
#define VH_GL_TRANSPOSE_glUniformMatrix3fv GL_FALSE,
    VH_GL_LOGGED_VALUES(glUniform4fv, 4)
    VH_GL_LOGGED_VALUES(glUniform1fv, 1)
    VH_GL_LOGGED_VALUES(glUniformMatrix4fv, 16, GLboolean, )
    VH_GL_LOGGED_VALUES(glUniformMatrix3fv, 9, GLboolean, )
#undef VH_GL_LOGGED_VALUES
    s_active = this;
    m_replaced = setGLEntryPoints(&m_table);
}

GLCallLog::~GLCallLog()
{
    setGLEntryPoints(m_replaced);
    s_active = nullptr;
}

std::vector<double> GLCallLog::uniform(GLSLProgram* program, const char* name) const
{
    if (!program)
        return {};
    const GLint location = gl().glGetUniformLocation(program->programName(), name);
    if (location < 0)
        return {};
    for (auto at = m_events.rbegin(); at != m_events.rend(); ++at) {
        const GLCall c = at->call;
        const bool setter = c == GLCall::glUniform1f || c == GLCall::glUniform2f || c == GLCall::glUniform3f
            || c == GLCall::glUniform4fv || c == GLCall::glUniform1fv || c == GLCall::glUniformMatrix4fv
            || c == GLCall::glUniformMatrix3fv || c == GLCall::glUniform1i;
        if (!setter || at->args.empty() || at->args[0] != double(location))
            continue;
        const bool array = c == GLCall::glUniform4fv || c == GLCall::glUniform1fv
            || c == GLCall::glUniformMatrix4fv || c == GLCall::glUniformMatrix3fv;
        return std::vector<double>(at->args.begin() + (array ? 2 : 1), at->args.end());
    }
    return {};
}

std::vector<GLEvent> GLCallLog::of(GLCall call) const
{
    std::vector<GLEvent> found;
    for (const GLEvent& event : m_events)
        if (event.call == call)
            found.push_back(event);
    return found;
}

int32_t GLCallLog::switches(GLCall call, GLenum cap) const
{
    int32_t n = 0;
    for (const GLEvent& event : of(call))
        n += event.args[0] == double(cap);
    return n;
}

TestDisplayContext::TestDisplayContext()
{
    m_eagl = EAGLContext::create(EAGLContext::kAPI2);
    driverPresent = m_eagl && EAGLContext::setCurrentContext(m_eagl.get());
    if (driverPresent) {
        GLint limit = 0;
        gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        caps.textureSizeLimit = limit;
        caps.vendorClass
            = RendererDeviceCaps::vendorClassOf(reinterpret_cast<const char*>(gl().glGetString(GL_VENDOR)));
    }
}

void TestDisplayContext::makeCurrent()
{
    ++makeCurrentCalls;
    if (m_eagl)
        EAGLContext::setCurrentContext(m_eagl.get());
}

void TestDisplayContext::clearBuffers(const float rgba[4], bool depthAndStencil)
{
    gl().glDisable(GL_SCISSOR_TEST);
    gl().glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    GLbitfield bits = GL_COLOR_BUFFER_BIT;
    if (depthAndStencil) {
        gl().glClearDepthf(1.0f);
        gl().glClearStencil(0xff);
        gl().glStencilMask(0xff);
        bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    gl().glClear(bits);
    if (m_scissorOn)
        gl().glEnable(GL_SCISSOR_TEST);
}

void TestDisplayContext::setScissor(const SRECT& rect)
{
    m_scissorOn = true;
    m_scissor = rect;
    m_scissorEmpty = rect.isEmpty() || rect.xmin >= rect.xmax || rect.ymin >= rect.ymax;
    gl().glEnable(GL_SCISSOR_TEST);
    if (m_scissorEmpty)
        gl().glScissor(0, 0, 0, 0);
    else
        gl().glScissor(rect.xmin, rect.ymin, rect.xmax - rect.xmin, rect.ymax - rect.ymin);
}

void TestDisplayContext::disableScissor()
{
    m_scissorOn = false;
    m_scissorEmpty = false;
    m_scissor.setEmpty();
    gl().glDisable(GL_SCISSOR_TEST);
}

bool TestDisplayContext::lockHeld()
{
    int32_t taken = 0;
    while (taken < DisplayGPULock::kMaxDepth && m_lock.enter(DisplayGPULock::kConfigure, nullptr))
        ++taken;
    for (int32_t i = 0; i < taken; ++i)
        m_lock.leave();
    return taken < DisplayGPULock::kMaxDepth;
}

PixelTarget::PixelTarget(int32_t width, int32_t height)
    : TestTarget(width, height, true)
    , m_width(width)
    , m_height(height)
{
    gl().glGenFramebuffers(1, &m_framebuffer);
    gl().glGenRenderbuffers(1, &m_renderbuffer);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    gl().glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    gl().glGenRenderbuffers(1, &m_depthStencil);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    gl().glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffer);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    complete = gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

PixelTarget::~PixelTarget()
{
    gl().glDeleteFramebuffers(1, &m_framebuffer);
    gl().glDeleteRenderbuffers(1, &m_renderbuffer);
    gl().glDeleteRenderbuffers(1, &m_depthStencil);
}

bool PixelTarget::bind(GPURenderer2D& renderer)
{
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl().glViewport(0, 0, m_width, m_height);
    return TestTarget::bind(renderer);
}

std::vector<uint32_t> PixelTarget::pixels()
{
    std::vector<uint8_t> rgba(size_t(m_width) * size_t(m_height) * 4);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl().glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint32_t> out;
    out.reserve(size_t(m_width) * size_t(m_height));
    for (int32_t y = m_height - 1; y >= 0; --y)
        for (int32_t x = 0; x < m_width; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
            out.push_back(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    return out;
}

void RendererFixture::SetUp()
{
    ASSERT_TRUE(context.driverPresent) << "no headless GL ES 2 context on this host";
    context.target = &window;
    remake();
}

void RendererFixture::TearDown()
{
    renderer.reset();
    EAGLContext::setCurrentContext(nullptr);
}

void RendererFixture::remake()
{
    renderer.reset();
    renderer = std::make_unique<GPURenderer2D>(&context);
    ASSERT_TRUE(renderer->initialize());
}

} // namespace rendertest
