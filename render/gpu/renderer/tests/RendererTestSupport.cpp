// render/gpu/renderer/tests/RendererTestSupport.cpp
#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <GLES2/gl2ext.h>

#include <type_traits>

namespace rendertest {

// Lets tests run the renderer on a headless GL context, see the GL calls it makes and read back
// what it drew. GLCallLog swaps the GL entry-point table for one whose functions record a call and
// pass it on; they capture nothing and find their log through s_active, so one log is alive at a
// time. The context class hands out offscreen targets, and both kinds of target return pixels top
// row first as 0xAARRGGBB. RendererFixture joins these: SetUp checks the driver, sets the window
// target and builds the renderer through remake(), and TearDown undoes it while the GL context is
// still current.
GLCallLog* GLCallLog::s_active = nullptr;

namespace {

// Numbers and enums are logged as they are, pointers as 0.
template <class T> double loggedValue(T value)
{
    // GLenum and the other GL number types are plain arithmetic types, and a double holds 32-bit
    // values exactly, so tests can compare with ==. The constexpr branch keeps the cast from being
    // compiled for pointers.
    if constexpr (std::is_arithmetic_v<T>)
        return double(value);
    else
        return 0;
}

// The logging macro writes this object directly before a parenthesised argument list, which turns
// the text into a call of operator() with the entry point's own arguments.
struct Noter {
    GLCall call;
    template <class... Args> void operator()(Args... args) const
    {
        GLCallLog::active()->note(call, { loggedValue(args)... });
    }
};

} // namespace

// The current table is taken into m_inner before the swap, or logged calls would be passed back to
// the log. An array setter records count times width floats: glUniform4fv with count 2 logs the
// location, 2 and eight floats. The matrix setters leave the transpose argument out of the log and
// pass GL_FALSE on, the one value ES 2 accepts.
GLCallLog::GLCallLog()
    : m_inner(&gl())
{
    // Every entry logs its call, then passes it on to the table it replaced.
#define VH_GL_LOGGED(result, name, params, args)                                                             \
    m_table.name = [] params -> result {                                                                     \
        Noter { GLCall::name } args;                                                                         \
        return GLCallLog::active()->inner().name args;                                                       \
    };
    // Comes before the array setters below, so that their assignments are the ones that stay.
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
    // s_active is set before the table goes in, because from here on a GL call looks for the log
    // through it. The table that was replaced is kept for the destructor.
    m_replaced = setGLEntryPoints(&m_table);
}

// The old table goes back first; clearing s_active while the logging table was still installed
// would leave its functions without a log.
GLCallLog::~GLCallLog()
{
    setGLEntryPoints(m_replaced);
    s_active = nullptr;
}

// Returns the values last given to a uniform, found by walking the events backwards. The result is
// empty for a null program, an unknown name or a uniform that was not set since the log was opened
// or cleared.
std::vector<double> GLCallLog::uniform(GLSLProgram* program, const char* name) const
{
    if (!program)
        return {};
    // This lookup goes through the logging table too, so it is made before the iterators below are
    // taken: an event appended during the walk could invalidate them.
    const GLint location = gl().glGetUniformLocation(program->programName(), name);
    if (location < 0)
        return {};
    for (auto at = m_events.rbegin(); at != m_events.rend(); ++at) {
        const GLCall c = at->call;
        const bool setter = c == GLCall::glUniform1f || c == GLCall::glUniform2f || c == GLCall::glUniform3f
            || c == GLCall::glUniform4fv || c == GLCall::glUniform1fv || c == GLCall::glUniformMatrix4fv
            || c == GLCall::glUniformMatrix3fv || c == GLCall::glUniform1i;
        // Events are matched by location number alone; they don't say which program was in use.
        if (!setter || at->args.empty() || at->args[0] != double(location))
            continue;
        const bool array = c == GLCall::glUniform4fv || c == GLCall::glUniform1fv
            || c == GLCall::glUniformMatrix4fv || c == GLCall::glUniformMatrix3fv;
        // Array setters carry a count after the location, so two entries are skipped for them and
        // one for the others. A logged { 3, 1, x, y, z, w } from glUniform4fv returns the four
        // floats, and { 3, x, y } from glUniform2f returns two.
        return std::vector<double>(at->args.begin() + (array ? 2 : 1), at->args.end());
    }
    return {};
}

// The events are copies in call order, so a result outlives a later clear of the log.
std::vector<GLEvent> GLCallLog::of(GLCall call) const
{
    std::vector<GLEvent> found;
    for (const GLEvent& event : m_events)
        if (event.call == call)
            found.push_back(event);
    return found;
}

// Counts the calls whose first argument is cap, for entry points such as glEnable that take one.
// Repeated calls count again even when they change nothing.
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
    // The context must be current before the driver can be asked for anything. If either step
    // fails driverPresent is false and the caps keep their defaults.
    driverPresent = m_eagl && EAGLContext::setCurrentContext(m_eagl.get());
    if (driverPresent) {
        GLint limit = 0;
        gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        // Starts from the driver's real limit; a test may lower it before it calls remake().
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

// glClear is cut to the scissor box, so the scissor test is switched off to clear the whole target
// and switched on again if setScissor() had enabled it.
void TestDisplayContext::clearBuffers(const float rgba[4], bool depthAndStencil)
{
    gl().glDisable(GL_SCISSOR_TEST);
    gl().glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    GLbitfield bits = GL_COLOR_BUFFER_BIT;
    if (depthAndStencil) {
        gl().glClearDepthf(1.0f);
        gl().glClearStencil(0xff);
        // The stencil write mask applies to glClear as well, so all eight bits are opened or some
        // would keep their old values. The mask stays at 0xff afterwards.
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
    // A rectangle without area counts as empty too, for example xmin 5 with xmax 5, as does one
    // whose edges are reversed.
    m_scissorEmpty = rect.isEmpty() || rect.xmin >= rect.xmax || rect.ymin >= rect.ymax;
    gl().glEnable(GL_SCISSOR_TEST);
    // GL refuses a negative width or height and keeps the old box. A zero box with the test still
    // enabled lets no pixel through, which is what an empty rectangle means.
    if (m_scissorEmpty)
        gl().glScissor(0, 0, 0, 0);
    else
        gl().glScissor(rect.xmin, rect.ymin, rect.xmax - rect.xmin, rect.ymax - rect.ymin);
}

void TestDisplayContext::disableScissor()
{
    m_scissorOn = false;
    // No scissor is the opposite of an empty one: everything may be drawn, so the empty flag must
    // not survive.
    m_scissorEmpty = false;
    m_scissor.setEmpty();
    gl().glDisable(GL_SCISSOR_TEST);
}

// Finds out whether the lock is in use by entering until it refuses or kMaxDepth is reached. A
// free lock takes all kMaxDepth entries; with one entry already held it takes one fewer, and the
// result is true. Each entry taken here is left again, so the depth ends as it began.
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
    // ES 2 has no combined attachment point, so the one packed buffer is attached twice, for depth
    // and for stencil.
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    complete = gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

PixelTarget::~PixelTarget()
{
    gl().glDeleteFramebuffers(1, &m_framebuffer);
    gl().glDeleteRenderbuffers(1, &m_renderbuffer);
    gl().glDeleteRenderbuffers(1, &m_depthStencil);
}

// The viewport belongs to the context and not to the framebuffer, so it is set again on each bind.
bool PixelTarget::bind(GPURenderer2D& renderer)
{
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl().glViewport(0, 0, m_width, m_height);
    return TestTarget::bind(renderer);
}

// GL reads the bottom row first, so rows are walked from the last to the first. Bytes 10 20 30 FF
// in hex become 0xFF102030. The target's framebuffer stays bound afterwards.
std::vector<uint32_t> PixelTarget::pixels()
{
    std::vector<uint8_t> rgba(size_t(m_width) * size_t(m_height) * 4);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // Rows of 4-byte pixels are multiples of 4, so GL's default pack alignment adds no padding.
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

// Names are checked so that a target that was never built makes no GL call. An attached texture is
// not deleted, since it belongs to whoever attached it.
TestOffscreenTarget::~TestOffscreenTarget()
{
    if (m_attachedFramebuffer)
        gl().glDeleteFramebuffers(1, &m_attachedFramebuffer);
    if (m_framebuffer)
        gl().glDeleteFramebuffers(1, &m_framebuffer);
    if (m_texture)
        gl().glDeleteTextures(1, &m_texture);
    if (m_depthStencil)
        gl().glDeleteRenderbuffers(1, &m_depthStencil);
}

// Just notes the size; storage is made by build() when the target is next bound. Clearing
// m_attached sends drawing back to the target's own texture.
void TestOffscreenTarget::setSize(int32_t width, int32_t height)
{
    m_wantedWidth = width;
    m_wantedHeight = height;
    m_attached = 0;
}

void TestOffscreenTarget::attachTexture(uint32_t name, int32_t width, int32_t height)
{
    m_wantedWidth = width;
    m_wantedHeight = height;
    m_attached = GLuint(name);
}

// The texture is attached anew on each call, because the target may be handed a different one
// between binds. The earlier framebuffer binding is put back, so State::bind() has to bind the
// target itself.
bool TestOffscreenTarget::buildOnAttached()
{
    if (!m_attachedFramebuffer)
        gl().glGenFramebuffers(1, &m_attachedFramebuffer);
    GLint previous = 0;
    gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_attachedFramebuffer);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_attached, 0);
    const bool complete = gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl().glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return complete;
}

bool TestOffscreenTarget::beginAs(GPURenderer2D& renderer, int32_t k)
{
    kind = k;
    return m_state.begin(renderer, false);
}

bool TestOffscreenTarget::build()
{
    // Storage of the wanted size is reused with its contents; a different size goes on to
    // respecify it under the same names.
    if (m_framebuffer && m_builtWidth == m_wantedWidth && m_builtHeight == m_wantedHeight)
        return true;
    if (m_wantedWidth <= 0 || m_wantedHeight <= 0)
        return false;
    if (!m_framebuffer) {
        gl().glGenFramebuffers(1, &m_framebuffer);
        gl().glGenTextures(1, &m_texture);
        gl().glGenRenderbuffers(1, &m_depthStencil);
    }
    gl().glBindTexture(GL_TEXTURE_2D, m_texture);
    gl().glTexImage2D(
        GL_TEXTURE_2D, 0, GL_RGBA, m_wantedWidth, m_wantedHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL's default minifying filter expects mipmaps, and without them the texture could not be
    // sampled.
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    gl().glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, m_wantedWidth, m_wantedHeight);
    // Building leaves the framebuffer bound before it bound again.
    GLint previous = 0;
    gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    m_builtWidth = m_wantedWidth;
    m_builtHeight = m_wantedHeight;
    const bool complete = gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl().glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return complete;
}

bool TestOffscreenTarget::State::bind(GPURenderer2D& renderer)
{
    // Counts attempts, including those that fail. bindFails is tested before any GL call, so a
    // forced failure leaves the GL bindings as they were.
    ++m_owner.binds;
    if (m_owner.bindFails)
        return false;
    // An attached texture takes precedence over the target's own, which is then neither built nor
    // changed.
    if (m_owner.m_attached) {
        if (!m_owner.buildOnAttached())
            return false;
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_owner.m_attachedFramebuffer);
        gl().glViewport(0, 0, m_owner.m_wantedWidth, m_owner.m_wantedHeight);
        return GPUTargetState::bind(renderer);
    }
    if (!m_owner.build())
        return false;
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_owner.m_framebuffer);
    gl().glViewport(0, 0, m_owner.m_wantedWidth, m_owner.m_wantedHeight);
    return GPUTargetState::bind(renderer);
}

// Offers the target's own texture, not an attached one, and fails until build() has made it.
// Filters other than kFilterSmooth give GL_NEAREST.
bool TestOffscreenTarget::bindTexture(GPURenderer2D&, int32_t unit, int32_t, int32_t filter)
{
    if (!m_texture)
        return false;
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, m_texture);
    const GLint f = filter == kFilterSmooth ? GL_LINEAR : GL_NEAREST;
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    return true;
}

void TestOffscreenTarget::unbindTexture(GPURenderer2D&, int32_t unit)
{
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, 0);
}

void TestOffscreenTarget::releaseTexture(GPURenderer2D&, bool keep)
{
    if (keep)
        return;
    if (m_framebuffer)
        gl().glDeleteFramebuffers(1, &m_framebuffer);
    if (m_texture)
        gl().glDeleteTextures(1, &m_texture);
    if (m_depthStencil)
        gl().glDeleteRenderbuffers(1, &m_depthStencil);
    if (m_attachedFramebuffer)
        gl().glDeleteFramebuffers(1, &m_attachedFramebuffer);
    // Zeroed names keep the destructor from deleting them again and make build() create new ones.
    // The wanted size is left alone, so the next bind rebuilds at that size.
    m_framebuffer = m_texture = m_depthStencil = m_attachedFramebuffer = 0;
    m_builtWidth = m_builtHeight = 0;
}

// Reads the target's own texture at its built size, so a target that was not built gives an empty
// result. The earlier framebuffer binding is put back.
std::vector<uint32_t> TestOffscreenTarget::pixels()
{
    std::vector<uint8_t> rgba(size_t(m_builtWidth) * size_t(m_builtHeight) * 4);
    GLint previous = 0;
    gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl().glReadPixels(0, 0, m_builtWidth, m_builtHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl().glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    std::vector<uint32_t> out;
    out.reserve(size_t(m_builtWidth) * size_t(m_builtHeight));
    for (int32_t y = m_builtHeight - 1; y >= 0; --y)
        for (int32_t x = 0; x < m_builtWidth; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * size_t(m_builtWidth) + size_t(x)) * 4];
            out.push_back(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    return out;
}

// The inverse of pixels(): takes 0xAARRGGBB values, top row first. setSize() also drops an
// attached texture, so the data goes into the target's own one.
bool TestOffscreenTarget::upload(int32_t width, int32_t height, const std::vector<uint32_t>& topFirst)
{
    setSize(width, height);
    if (!build() || topFirst.size() != size_t(width) * size_t(height))
        return false;
    std::vector<uint8_t> rgba(topFirst.size() * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // GL's row 0 is the bottom one: with a height of 2 it is filled from input row 1, and
            // row 1 from input row 0.
            const uint32_t p = topFirst[size_t(height - 1 - y) * size_t(width) + size_t(x)];
            uint8_t* o = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
            o[3] = uint8_t(p >> 24);
        }
    gl().glBindTexture(GL_TEXTURE_2D, m_texture);
    gl().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

OffscreenTarget* TestDisplayContext::createOffscreenTarget()
{
    // Lets a test play a device that can't make targets; a refusal is not counted in
    // offscreenMade.
    if (offscreenRefused)
        return nullptr;
    ++offscreenMade;
    // The caller owns the new target.
    return new TestOffscreenTarget();
}

// A fatal failure here skips the test body, but gtest still runs TearDown, which therefore has to
// work without a renderer.
void RendererFixture::SetUp()
{
    ASSERT_TRUE(context.driverPresent) << "no headless GL ES 2 context on this host";
    context.target = &window;
    remake();
}

// The renderer goes first because deleting its GL objects needs the context that is dropped next.
void RendererFixture::TearDown()
{
    renderer.reset();
    EAGLContext::setCurrentContext(nullptr);
}

void RendererFixture::remake()
{
    // Reset on its own line so that the old renderer is gone before the new one is built; the
    // assignment alone would have both alive for a moment. Textures made by the old renderer have
    // to be released before this.
    renderer.reset();
    renderer = std::make_unique<GPURenderer2D>(&context);
    ASSERT_TRUE(renderer->initialize());
}

} // namespace rendertest
