// render/3d/gl/GLContextScope.h
//
// GLContextScope: one use of a Stage3D device's GL context. Entering takes
// the device's ownership record (recursively: scopes nest) and asks the
// device to begin GL work; leaving ends it, whatever happened in between.
//
// A use of kind k by owner o that was expected to follow (expectedKind,
// expectedOwner) leaves the record as it is when that pair was the last
// user, so a draw after a resource operation of the same context (and the
// reverse) is no switch for either. Any other user in between is.
//
// While the application is in the background no scope begins.
#pragma once

#include <cstdint>

struct GLContextOwnership;
class Stage3DGLDevice;

class GLContextScope {
public:
    GLContextScope(Stage3DGLDevice* device, int32_t kind, const void* owner, int32_t expectedKind,
        const void* expectedOwner, bool force = false);
    ~GLContextScope();
    GLContextScope(const GLContextScope&) = delete;
    GLContextScope& operator=(const GLContextScope&) = delete;

    // True: the caller may issue no GL call.
    bool beginFailed() const { return m_beginFailed; }
    bool lost() const { return m_lost; }
    // Another user touched the GL context since this owner last did.
    bool switched() const { return m_switched; }

    // Script code used the device while the application was in the
    // background. A scope may be opened where nothing may be thrown (a
    // destructor among them), so it only records the refusal with the
    // script frame that was running; the script-facing call raises the
    // error once it has returned. True once per record, and only for that
    // frame.
    static bool takeBackgroundUse(const void* scriptFrame);

private:
    Stage3DGLDevice* m_device;
    bool m_beginFailed = true;
    bool m_lost = true;
    GLContextOwnership* m_held = nullptr;
    bool m_switched = false;
    bool m_counted = false;
    uint32_t m_unwinds = 0;
};
