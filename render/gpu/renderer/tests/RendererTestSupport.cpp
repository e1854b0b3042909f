// render/gpu/renderer/tests/RendererTestSupport.cpp
#include "render/gpu/renderer/tests/RendererTestSupport.h"

namespace rendertest {

GLCallLog* GLCallLog::s_active = nullptr;

namespace {

#define VH_LOG(name, ...)                                                                                    \
    GLCallLog* log = GLCallLog::active();                                                                    \
    log->note(GLCall::name, { __VA_ARGS__ });

} // namespace

GLCallLog::GLCallLog()
    : m_inner(&gl())
{
    m_table.glClear = [](GLbitfield mask) {
        VH_LOG(glClear, double(mask));
        log->inner().glClear(mask);
    };
    m_table.glScissor = [](GLint x, GLint y, GLsizei w, GLsizei h) {
        VH_LOG(glScissor, double(x), double(y), double(w), double(h));
        log->inner().glScissor(x, y, w, h);
    };
    m_table.glEnable = [](GLenum cap) {
        VH_LOG(glEnable, double(cap));
        log->inner().glEnable(cap);
    };
    m_table.glDisable = [](GLenum cap) {
        VH_LOG(glDisable, double(cap));
        log->inner().glDisable(cap);
    };
    m_table.glBlendFuncSeparate = [](GLenum a, GLenum b, GLenum c, GLenum d) {
        VH_LOG(glBlendFuncSeparate, double(a), double(b), double(c), double(d));
        log->inner().glBlendFuncSeparate(a, b, c, d);
    };
    m_table.glBlendEquationSeparate = [](GLenum a, GLenum b) {
        VH_LOG(glBlendEquationSeparate, double(a), double(b));
        log->inner().glBlendEquationSeparate(a, b);
    };
    m_table.glClearDepthf = [](GLfloat depth) {
        VH_LOG(glClearDepthf, double(depth));
        log->inner().glClearDepthf(depth);
    };
    m_table.glClearColor = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
        VH_LOG(glClearColor, double(r), double(g), double(b), double(a));
        log->inner().glClearColor(r, g, b, a);
    };
    m_table.glStencilMask = [](GLuint mask) {
        VH_LOG(glStencilMask, double(mask));
        log->inner().glStencilMask(mask);
    };
    m_table.glStencilFunc = [](GLenum function, GLint reference, GLuint mask) {
        VH_LOG(glStencilFunc, double(function), double(reference), double(mask));
        log->inner().glStencilFunc(function, reference, mask);
    };
    m_table.glColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
        VH_LOG(glColorMask, double(r), double(g), double(b), double(a));
        log->inner().glColorMask(r, g, b, a);
    };
    m_table.glUseProgram = [](GLuint program) {
        VH_LOG(glUseProgram, double(program));
        log->inner().glUseProgram(program);
    };
    GLEntryPoints::completeFrom(m_table, *m_inner);
    s_active = this;
    m_replaced = setGLEntryPoints(&m_table);
}

GLCallLog::~GLCallLog()
{
    setGLEntryPoints(m_replaced);
    s_active = nullptr;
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
