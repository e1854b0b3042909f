// render/3d/gl/Stage3DGLDevice.cpp
#include "render/3d/gl/Stage3DGLDevice.h"
#include "player/core/VMBinding.h"
#include "render/3d/gl/GLBackBuffer.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/GLContextScope.h"

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLEntryPoints.h"
#include "player/core/CorePlayer.h"
#include "render/gpu/device/GLHelpers.h"
#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/device/display/Stage3DGLPlane.h"
#include "runtime/vm/core/TvmCore.h"

#include <cstdlib>
#include <cstring>

// Carries out a 3D context's surface work through a display plane, and without one falls back to
// the current GL context and to sizes it remembers. registerContext3D must run first, since
// beginGL refuses GL use until a context pointer is stored. Work the device does for itself, in
// registration and present, runs inside a GLContextScope that names the device as user.
// unregisterContext3D ends the object's life, and the destructor disposes the plane.
Stage3DGLDevice::Stage3DGLDevice(Stage3DGLPlane* plane)
    : m_plane(plane)
{
}

Stage3DGLDevice::~Stage3DGLDevice()
{
    if (m_plane)
        m_plane->dispose();
}

bool Stage3DGLDevice::registerContext3D(GLContext3D* context, Context3D* surfaceSource)
{
    // Stored before the scope below is opened, because beginGL returns false while m_context is
    // null.
    m_context = context;
    if (!m_plane || m_plane->isDisposed())
        return true;
    // The device's own use: the plane resets the display context's GL
    // state, and every texture unit starts unbound.
    GLContextScope scope(this, GLContextOwnership::kDevice, this, GLContextOwnership::kAnyExpected, nullptr);
    if (!scope.beginFailed() && m_plane->attachContext3D(surfaceSource)) {
        // Starts at 0, so a failed query, which leaves the variable untouched, makes the loop run
        // zero times.
        GLint units = 0;
        gl().glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
        for (GLint unit = 0; unit < units; ++unit) {
            gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            gl().glBindTexture(GL_TEXTURE_2D, 0);
            gl().glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        }
        // The loop leaves the last unit active; unit 0 is GL's initial choice and is put back.
        gl().glActiveTexture(GL_TEXTURE0);
    }
    return true;
}

void Stage3DGLDevice::unregisterContext3D(GLContext3D* context)
{
    if (context == m_context)
        m_context = nullptr;
    // Runs whether or not the pointer matched, so the device must have been created with new, and
    // no member may be touched after this line.
    delete this;
}

bool Stage3DGLDevice::drawsToSurface() const
{
    return m_plane && m_plane->presentsDirectly();
}

bool Stage3DGLDevice::isLost() const
{
    // A disposed plane counts as loss even when setLost was not called; a headless device is lost
    // only through setLost.
    return m_lost || (m_plane && m_plane->isDisposed());
}

bool Stage3DGLDevice::applicationActive() const
{
    CorePlayer* player = m_plane ? m_plane->getDisplayContext()->player() : nullptr;
    // A device without a player counts as active, so headless use is not held back.
    return !player || !player->isInBackground();
}

const void* Stage3DGLDevice::runningScriptFrame() const
{
    CorePlayer* player = m_plane ? m_plane->getDisplayContext()->player() : nullptr;
    CorePlayer::VMBinding* binding = player ? player->vmBinding() : nullptr;
    const tvmplus::TvmCore* core = binding ? binding->vmCore() : nullptr;
    return core ? core->currentMethodFrame() : nullptr;
}

bool Stage3DGLDevice::beginGL(bool switched)
{
    if (isLost() || !m_context)
        return false;
    if (m_plane) {
        GLDisplayContext* display = m_plane->getDisplayContext();
        // The 2D renderer must send its whole state again after us.
        if (switched)
            display->invalidateGLStateCache();
        // Runs once per device, on the first beginGL that gets this far. The flag is raised before
        // endFrame, so a beginGL reached from inside that call would not start it again.
        if (!m_marginsCleared) {
            m_marginsCleared = true;
            m_plane->endFrame(false);
        }
    }
    return true;
}

int32_t Stage3DGLDevice::majorVersion() const
{
    if (m_plane) {
        // A plane that reports 0 or less does not know its version yet, and the question passes on
        // to the current context.
        if (int32_t major = m_plane->getGLMajorVersion(); major > 0)
            return major;
    }
    // Headless: the API the current context was made for (a driver may
    // give a newer version than asked, but only the asked API's calls may
    // be used), else what the context says of itself ("OpenGL ES 3.0 ...").
    if (EAGLContext* current = EAGLContext::currentContext())
        return current->api();
    const char* version = reinterpret_cast<const char*>(gl().glGetString(GL_VERSION));
    if (!version)
        return 0;
    const char* prefix = "OpenGL ES ";
    const char* at = std::strstr(version, prefix);
    // The prefix ends in a space, so "OpenGL ES 3.0 fake" leaves "3.0 fake" and atoi gives 3,
    // while "OpenGL ES-CM 1.1" does not match and gives 0.
    if (!at)
        return 0;
    at += std::strlen(prefix);
    // ES 1 contexts name their profile first ("OpenGL ES-CM 1.1").
    return std::atoi(at);
}

bool Stage3DGLDevice::hasExtension(const char* name) const
{
    if (isLost() || !name)
        return false;
    const char* list = reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS));
    return list && hasGLExtension(list, name);
}

bool Stage3DGLDevice::modelName(std::string&) const
{
    return false;
}

uint32_t Stage3DGLDevice::backBufferTextureTarget() const
{
    return GL_TEXTURE_2D;
}

bool Stage3DGLDevice::needsPowerOfTwoTargets() const
{
    return !isLost() && m_plane && m_plane->needsPowerOfTwo();
}

bool Stage3DGLDevice::bindSurfaceFramebuffer()
{
    if (m_plane)
        m_plane->bindScreenFramebuffer();
    else
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

bool Stage3DGLDevice::configureSurface(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil)
{
    // Kept with or without a plane, but the viewport getters read these sizes only when there is
    // no plane.
    m_surfaceWidth = width;
    m_surfaceHeight = height;
    if (!m_plane)
        return true;
    m_plane->resizeContent(width, height);
    m_plane->setAntiAlias(antiAlias);
    return m_plane->configureBackBuffer(0, depthAndStencil);
}

bool Stage3DGLDevice::setSurfaceSamples(int32_t antiAlias)
{
    if (m_plane)
        m_plane->setAntiAlias(antiAlias);
    return true;
}

bool Stage3DGLDevice::present(void*)
{
    if (isLost() || !m_plane)
        return false;
    GLContextScope scope(this, GLContextOwnership::kDevice, this, GLContextOwnership::kAnyExpected, nullptr);
    if (scope.beginFailed())
        return false;
    // An underlay shows the finished frame's texture while the next one is drawn.
    if (!m_plane->presentsDirectly()) {
        GLBackBuffer* buffer = m_context ? m_context->backBuffer() : nullptr;
        // finishFrame comes before the size is read. A result of 0 means no texture to show; a
        // nonzero one proves buffer is not null, which the size reads below rely on.
        const GLuint shown = buffer ? buffer->finishFrame() : 0;
        m_plane->showTexture(shown, shown ? int32_t(buffer->allocatedWidth()) : 0,
            shown ? int32_t(buffer->allocatedHeight()) : 0);
    }
    return m_plane->present();
}

int32_t Stage3DGLDevice::viewportX() const
{
    return m_plane ? m_plane->viewportX() : 0;
}

int32_t Stage3DGLDevice::viewportY() const
{
    return m_plane ? m_plane->viewportY() : 0;
}

int32_t Stage3DGLDevice::viewportWidth() const
{
    return m_plane ? m_plane->viewportWidth() : m_surfaceWidth;
}

int32_t Stage3DGLDevice::viewportHeight() const
{
    return m_plane ? m_plane->viewportHeight() : m_surfaceHeight;
}
