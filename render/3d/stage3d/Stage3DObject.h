// render/3d/stage3d/Stage3DObject.h
//
// Stage3DObject: the native half of vexa.display.Stage3D, the layer beneath
// the display list a Context3D draws into. It takes the asynchronous
// requests for a context, creates the context on a later frame through
// the platform and announces it ("context3DCreate", or an "error" event
// 3702), recreates it after a loss, and keeps the layer's rectangle on the
// stage (viewport) with the display list's dirty area and the platform's
// plane in step with it.
//
// The stage owns exactly one: the stage's stage3Ds list is made on first
// use (installStage3D registers the maker) and the view's per-tick step
// reaches it from then on.
#pragma once

#include "player/events/natives/EventDispatcherObject.h"
#include "render/3d/natives/Context3DObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <array>
#include <cstdint>
#include <vector>

class View;
class PixelSurface;
class Stage3DGLPlane;

namespace tvmplus {

class Stage3DObject final : public EventDispatcherObject, public Context3DOwner {
public:
    // 0x7FFFFFF on all four sides: the empty viewport.
    static constexpr double kEmpty = 134217727.0;

    Stage3DObject(VTable* vtable, ScriptObject* delegate);
    ~Stage3DObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    void setStage(ScriptObject* stage, int32_t index);

    // --- Natives (declaration order) ----------------------------------------------
    void requestContext3D(String* renderMode, String* profile);
    void requestContext3DMatchingProfiles(ScriptObject* profiles);
    Context3DObject* getContext3D() { return context(); }
    double getX() { return m_x; }
    void setX(double value);
    double getY() { return m_y; }
    void setY(double value);
    bool getVisible() { return m_visible; }
    void setVisible(bool value);

    // --- For the view, the display list and the Context3D ---------------------------
    // Request completion and the per-frame work.
    void tick(View& view);
    void updateViewport();
    void invalidateArea();
    void placeLayer();
    // The GL plane of the live context, when it has one.
    Stage3DGLPlane* glPlane();
    // The display draws this layer under its own content (GPU mode).
    bool drawnByDisplay();
    void checkConstrainedBounds();
    bool isPresenting() const;
    bool onScreen() const { return m_onScreen; }
    bool pending() const { return m_pending; }
    int32_t retries() const { return m_retries; }
    int32_t requestedRenderMode() const { return m_renderMode; }
    int32_t requestedProfile() const { return m_profile; }
    uint32_t profileMask() const { return m_profileMask; }
    // xMin, yMin, xMax, yMax in stage coordinates.
    const std::array<double, 4>& viewport() const { return m_viewport; }
    // The viewport's corner in device pixels, its size unchanged.
    SRECT deviceRect() const;
    PixelSurface* softwareSurface() const { return m_softwareSurface; }
    Context3DObject* context() const;
    // The Stage3D's stage is on view's display list.
    bool isOn(View& view) const;

    // Context3DOwner.
    void backBufferChanged() override;
    void contextDisposed(bool recreate) override;
    void afterPresent(Context3DCore* core, bool firstPresentAfterClear) override;
    int32_t renderMode() override;
    bool viewScale(ContentScale& scale) override;

private:
    View* view() const;
    bool hasCreateListener();
    void disposeContext(bool recreate);
    void freeSoftwareCopy();
    void storeRecord();
    bool inStageBounds(const std::array<double, 4>& rounded, const SRECT& stage) const;

    String* m_createEventType = nullptr;
    int32_t m_renderMode = 0;
    int32_t m_profile = 0;
    uint32_t m_profileMask = 0;
    // The requesting code's compatibility record: 4 bytes of VM switches,
    // then the player's 64-bit word, as the core reads it.
    std::array<uint8_t, 12> m_record {};
    bool m_hasRecord = false;
    bool m_pending = false;
    int32_t m_retries = 0;
    PixelSurface* m_softwareSurface = nullptr;
    bool m_onScreen = true;
    ScriptObject* m_context3D = nullptr;
    ScriptObject* m_stage = nullptr;
    int32_t m_index = 0;
    double m_x = 0;
    double m_y = 0;
    bool m_visible = true;
    bool m_transparent = false;
    std::array<double, 4> m_viewport {};
};

class Stage3DClass final : public ClassClosure {
public:
    using InstanceType = Stage3DObject;
    explicit Stage3DClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

// Registers the maker of the stage's Stage3D list and the views' per-tick
// step for it.
void installStage3D();

} // namespace tvmplus
