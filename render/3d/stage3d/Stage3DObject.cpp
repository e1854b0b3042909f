// render/3d/stage3d/Stage3DObject.cpp
#include "render/3d/stage3d/Stage3DObject.h"

#include "gen/platform/Context3D.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Stage3D.h"
#include "platform/ios/player/CTPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerCompatibilityFlags.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/StageObject.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "render/3d/core/CallRecords3D.h"
#include "render/3d/core/Context3DCore.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/Stage3DGLDevice.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/device/display/Stage3DGLPlane.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "tools/debug/PlayerTelemetryPart.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tvmplus {

namespace stage3d {

constexpr int32_t kNoListener = 3688;
constexpr int32_t kRequestConflict = 3685;
constexpr int32_t kBadEnumValue = 2008;
constexpr int32_t kOutOfRange = 2006;
constexpr int32_t kNotAvailable = 3702;
constexpr int32_t kOutsideStage = 3723;
constexpr double kMaxPosition = 8191;
constexpr double kMinPosition = -8192;
constexpr int32_t kEmptyEdge = 0x7FFFFFF;

const EnumNameRow kRenderModes[] = { { "auto", 0 }, { "software", 1 }, { "opengl", 2 }, { "directx9", 3 },
    { "opengles2", 4 }, { "directx10", 6 }, { "empty", 23 }, { nullptr, 0 } };
const EnumNameRow kProfiles[] = { { "baselineConstrained", 0 }, { "baseline", 1 }, { "baselineExtended", 2 },
    { "standardConstrained", 3 }, { "standard", 4 }, { "standardExtended", 5 }, { "enhanced", 6 },
    { nullptr, 0 } };
// The API version each profile needs.
constexpr int32_t kProfileApiVersion[] = { 0, 0, 30, 42, 38, 44, 62 };

// The stage's first Stage3D once the stage made it; null before.
Stage3DObject* firstStage3D(View& view)
{
    PlayerTvmCore* core = nullptr;
    if (CorePlayer* player = view.player())
        if (CorePlayer::VMBinding* binding = player->vmBinding())
            core = binding->vmCore() ? PlayerTvmCore::of(binding->vmCore()) : nullptr;
    auto* stage = core ? dynamic_cast<StageObject*>(core->stage()) : nullptr;
    return stage ? dynamic_cast<Stage3DObject*>(stage->stage3D(0)) : nullptr;
}

class Stage3DController final : public View::Controller {
public:
    void tick(View& view) override
    {
        if (Stage3DObject* stage3D = firstStage3D(view))
            stage3D->tick(view);
    }
    // The layer's screen rectangle follows the stage's fit (the stage is
    // painted again whole meanwhile).
    void placeLayers(View& view) override
    {
        if (Stage3DObject* stage3D = firstStage3D(view)) {
            stage3D->updateViewport();
            stage3D->placeLayer();
        }
    }
};

// Every Stage3D alive, for the display context's release.
std::vector<Stage3DObject*>& liveStage3Ds()
{
    static std::vector<Stage3DObject*> live;
    return live;
}

// The context draws through the display context: it goes first, and comes
// back on a later tick when a listener waits for it. While the player's VM
// is already gone (the view's own end) only the back end is dropped.
void releaseFirstContext(View& view)
{
    if (Stage3DObject* stage3D = firstStage3D(view)) {
        if (Context3DObject* context = stage3D->context())
            context->dispose(true);
        return;
    }
    for (Stage3DObject* stage3D : liveStage3Ds())
        if (Context3DObject* context = stage3D->context(); context && stage3D->isOn(view))
            context->dropBackEnd();
}

Stage3DController g_controller;

ScriptObject* makeStage3D(StageObject* stage, int32_t index)
{
    auto* type = static_cast<Stage3DClass*>(platformlib::Stage3D_class(stage->toplevel()));
    if (!type)
        return nullptr;
    Atom receiver = kUndefinedAtom;
    const Atom made = type->constructNative(ClassClosure::createNativeInstance<Stage3DObject>, 0, &receiver);
    auto* object = static_cast<Stage3DObject*>(atomPointer<ScriptObject>(made));
    object->setStage(stage, index);
    if (DisplayList* list = stage->displayList())
        list->view().setController(&g_controller);
    return object;
}

[[noreturn]] void raise(ScriptObject* self, ScriptErrorClass cls, int32_t id, std::string a1 = {})
{
    raiseScriptError(self->toplevel(), cls, id, std::move(a1));
}

} // namespace stage3d

Stage3DObject::Stage3DObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    storeCountedField(gc(), this, &m_createEventType, core()->internStringLatin1("context3DCreate"));
    stage3d::liveStage3Ds().push_back(this);
    updateViewport();
}

Stage3DObject::~Stage3DObject()
{
    auto& live = stage3d::liveStage3Ds();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    releaseFieldOfDying(this, &m_context3D);
    releaseFieldOfDying(this, &m_stage);
    freeSoftwareCopy();
    releaseFieldOfDying(this, &m_createEventType);
}

bool Stage3DObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_createEventType);
    gc->traceObjectPointer(m_context3D);
    gc->traceObjectPointer(m_stage);
    return false;
}

void Stage3DObject::setStage(ScriptObject* stage, int32_t index)
{
    storeCountedField(gc(), this, &m_stage, stage);
    m_index = index;
}

Context3DObject* Stage3DObject::context() const
{
    return static_cast<Context3DObject*>(m_context3D);
}

View* Stage3DObject::view() const
{
    auto* stage = static_cast<StageObject*>(m_stage);
    DisplayList* list = stage ? stage->displayList() : nullptr;
    return list ? &list->view() : nullptr;
}

bool Stage3DObject::isOn(View& view) const
{
    auto* stage = static_cast<StageObject*>(m_stage);
    return stage && stage->displayList() == &view.displayList();
}

bool Stage3DObject::hasCreateListener()
{
    return hasEventListener(m_createEventType);
}

void Stage3DObject::storeRecord()
{
    // The core reads the player's word after the VM's four bytes.
    m_record.fill(0);
    CodeContext* context = core()->currentCodeContext();
    CompatibilityFlags* current
        = context ? context->compatibilityFlags() : core()->defaultCompatibilityFlags();
    // Every compatibility record of the player's core is the player's.
    auto* flags = static_cast<PlayerCompatibilityFlags*>(current);
    const uint32_t vmBits = current ? current->bits() : 0;
    const uint64_t word = flags ? flags->playerWord() : 0;
    std::memcpy(m_record.data(), &vmBits, 4);
    std::memcpy(m_record.data() + 4, &word, 8);
    m_hasRecord = true;
}

// --- Requests ---------------------------------------------------------------------------------

void Stage3DObject::requestContext3D(String* renderMode, String* profile)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    // Nobody would hear of the context: refused.
    if (!hasCreateListener())
        stage3d::raise(this, ScriptErrorClass::ArgumentError, stage3d::kNoListener);
    // The render mode and the profile, each a name of its list; a profile newer than the content is refused.
    const int32_t mode = toplevel->enumArgumentValue(stage3d::kRenderModes, "renderMode", renderMode);
    int32_t id = 1;
    if (profile) {
        id = toplevel->enumArgumentValue(stage3d::kProfiles, "profile", profile);
        if (stage3d::kProfileApiVersion[id] > playerCore()->getDefaultApiVersion())
            toplevel->throwArgumentErrorName(stage3d::kBadEnumValue, "profile");
    }
    // Only slot 0 exists here, so no other slot can conflict.
    // A first request replaces the context; one while another waits must ask the same.
    std::array<uint8_t, 12> before = m_record;
    const bool hadRecord = m_hasRecord;
    if (!m_pending) {
        m_renderMode = mode;
        m_profile = id;
        storeRecord();
        m_pending = true;
        if (m_context3D)
            disposeContext(false);
    } else {
        storeRecord();
        const bool sameRecord = hadRecord && before == m_record;
        if (mode != m_renderMode || id != m_profile || !sameRecord) {
            m_record = before;
            stage3d::raise(this, ScriptErrorClass::ArgumentError, stage3d::kRequestConflict);
        }
    }
    // The request starts with no retries and no list of profiles.
    m_retries = 0;
    m_profileMask = 0;
    record3DCall<callrecords::kStage3DRequestContext3D>(telemetryStreamOf(this), { mode, id });
}

void Stage3DObject::requestContext3DMatchingProfiles(ScriptObject* profiles)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    // One request at a time, with someone to hear of it.
    if (m_pending)
        stage3d::raise(this, ScriptErrorClass::ArgumentError, stage3d::kRequestConflict);
    if (!hasCreateListener())
        stage3d::raise(this, ScriptErrorClass::ArgumentError, stage3d::kNoListener);
    if (!profiles)
        stage3d::raise(this, ScriptErrorClass::ArgumentError, 1508, "profiles");
    // The profiles named, as a mask.
    auto* list = dynamic_cast<ObjectVectorObject*>(profiles);
    uint32_t mask = 0;
    const uint32_t length = list ? list->getLength() : 0;
    for (uint32_t i = 0; i < length; ++i) {
        String* name = toplevel->core()->atomToStringOrNull(list->getUintProperty(i));
        const int32_t id = toplevel->enumArgumentValue(stage3d::kProfiles, "profiles", name);
        if (stage3d::kProfileApiVersion[id] <= playerCore()->getDefaultApiVersion())
            mask |= 1u << id;
    }
    // None known: refused.
    if (mask == 0)
        toplevel->throwArgumentErrorName(stage3d::kBadEnumValue, "profiles");
    // The request waits for the best profile of the mask.
    m_renderMode = 0;
    m_profile = -1;
    m_profileMask = mask;
    storeRecord();
    m_pending = true;
    if (m_context3D)
        disposeContext(false);
    m_retries = 0;
}

// --- Position ---------------------------------------------------------------------------------

void Stage3DObject::setX(double value)
{
    if (value == m_x)
        return;
    if (std::isnan(value) || value > stage3d::kMaxPosition || value < stage3d::kMinPosition)
        stage3d::raise(this, ScriptErrorClass::ArgumentError, stage3d::kOutOfRange);
    m_x = value;
    updateViewport();
    checkConstrainedBounds();
}

void Stage3DObject::setY(double value)
{
    if (value == m_y)
        return;
    if (std::isnan(value) || value > stage3d::kMaxPosition || value < stage3d::kMinPosition)
        stage3d::raise(this, ScriptErrorClass::ArgumentError, stage3d::kOutOfRange);
    m_y = value;
    updateViewport();
    checkConstrainedBounds();
}

void Stage3DObject::setVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    updateViewport();
}

// --- The per-frame step -------------------------------------------------------------------

void Stage3DObject::tick(View& view)
{
    bool completed = false;
    if (m_pending) {
        // Only a GPU view draws in 3D; anything else is told "software".
        int32_t mode = m_renderMode;
        const int32_t viewMode = view.getRenderMode();
        if (!view.allowGPU || (viewMode != 2 && viewMode != 3))
            mode = 1;
        auto* player = dynamic_cast<CTPlayer*>(view.player());
        bool retry = false;
        const int32_t asked = m_profileMask ? -1 : m_profile;
        Context3DCore* made = player ? player->createContext3D(&view, mode, asked, retry, m_index) : nullptr;
        if (retry) {
            ++m_retries;
            return;
        }
        m_retries = 0;
        int32_t chosen = made ? made->profile() : -1;
        if (made && m_profileMask) {
            const uint32_t allowed = chosen >= 0 && chosen <= 6 ? (2u << chosen) - 1 : 0;
            const uint32_t both = m_profileMask & allowed;
            chosen = -1;
            for (int32_t p = 6; p >= 0 && chosen < 0; --p)
                if (both & (1u << p))
                    chosen = p;
            if (chosen >= 0)
                made->setProfile(chosen);
        }
        if (!made || chosen < 0) {
            delete made;
            m_pending = false;
            dispatchErrorEvent(core()->internStringLatin1("error"), false, false,
                core()->newStringLatin1("Context3D not available."), stage3d::kNotAvailable);
            return;
        }
        if (CorePlayer* p = view.player()) {
            made->setBackgroundJobs(p->globals() ? p->globals()->backgroundThreads() : nullptr);
            // The player's stream (for the present's metric) and its
            // running values (the resource figures each present sends).
            made->setTelemetry(p->telemetry().telemetryStream());
            made->setTelemetryMetrics(p->telemetry().telemetryMetrics());
        }
        made->setContentVersion(view.player() ? view.player()->currentQMVVersion() : 0);
        auto* type = static_cast<Context3DClass*>(platformlib::Context3D_class(toplevel()));
        Atom receiver = kUndefinedAtom;
        const Atom atom
            = type->constructNative(ClassClosure::createNativeInstance<Context3DObject>, 0, &receiver);
        auto* object = static_cast<Context3DObject*>(atomPointer<ScriptObject>(atom));
        object->attach(this, made, m_hasRecord ? m_record.data() : nullptr);
        storeCountedField(gc(), this, &m_context3D, static_cast<ScriptObject*>(object));
        m_pending = false;
        dispatchEventOfType(m_createEventType, false, false);
        updateViewport();
        invalidateArea();
        placeLayer();
        completed = true;
    }
    (void)completed;
    // Uploads that finished meanwhile are told to their textures.
    if (Context3DObject* c = context())
        c->pollTextureUploads();
}

// --- The layer's rectangle ------------------------------------------------------------------

bool Stage3DObject::viewScale(ContentScale& scale)
{
    auto* stage = static_cast<StageObject*>(m_stage);
    DisplayList* list = stage ? stage->displayList() : nullptr;
    if (!list)
        return false;
    scale = list->contentScales[0];
    return true;
}

bool Stage3DObject::inStageBounds(const std::array<double, 4>& r, const SRECT& s) const
{
    return r[0] >= s.xmin && r[1] >= s.ymin && r[2] <= s.xmax && r[3] <= s.ymax;
}

void Stage3DObject::updateViewport()
{
    std::array<double, 4> r { m_x, m_y, m_x, m_y };
    Context3DObject* c = context();
    if (m_visible && c && c->backBufferConfigured() && !c->disposed()) {
        // The back buffer's size, scaled as the stage is.
        auto w = float(c->core()->backBufferWidth());
        auto h = float(c->core()->backBufferHeight());
        ContentScale stageScale;
        if (viewScale(stageScale) && stageScale.differs(c->backBufferScale())) {
            const float ratio = stageScale.get(2) / c->backBufferScale().get(2);
            w *= ratio;
            h *= ratio;
        }
        r = { m_x, m_y, m_x + double(w), m_y + double(h) };
        // Baseline-constrained content of the old rule stays on the stage.
        const bool held = (m_record[9] & 4) != 0 && c->core()->profile() == 0;
        View* v = view();
        if (held && v) {
            const SRECT s = v->client().getClientRect();
            std::array<double, 4> rounded;
            for (size_t i = 0; i < 4; ++i)
                rounded[i] = std::nearbyint(r[i]);
            if (!inStageBounds(rounded, s)) {
                const std::array<double, 4> cut { std::max(rounded[0], double(s.xmin)),
                    std::max(rounded[1], double(s.ymin)), std::min(rounded[2], double(s.xmax)),
                    std::min(rounded[3], double(s.ymax)) };
                if (rounded[0] == stage3d::kEmptyEdge || s.xmin == stage3d::kEmptyEdge || cut[0] > cut[2]
                    || cut[1] > cut[3])
                    r = { kEmpty, kEmpty, kEmpty, kEmpty };
                else
                    r = cut;
            }
        }
    }
    // A new rectangle marks the old and the new area.
    if (r != m_viewport) {
        invalidateArea();
        m_viewport = r;
        invalidateArea();
    }
    placeLayer();
}

SRECT Stage3DObject::deviceRect() const
{
    SRECT d { 0, 0, 0, 0 };
    if (m_viewport[0] == kEmpty)
        return d;
    auto* stage = static_cast<StageObject*>(m_stage);
    DisplayList* list = stage ? stage->displayList() : nullptr;
    const double scale = list ? list->fitScale : 1;
    const double ox = list ? list->fitOffsetX : 0;
    const double oy = list ? list->fitOffsetY : 0;
    const auto left = int32_t(std::lrint(m_viewport[0] * scale + ox));
    const auto top = int32_t(std::lrint(m_viewport[1] * scale + oy));
    d.xmin = left;
    d.ymin = top;
    d.xmax = left + int32_t(std::lrint(m_viewport[2] - m_viewport[0]));
    d.ymax = top + int32_t(std::lrint(m_viewport[3] - m_viewport[1]));
    return d;
}

void Stage3DObject::invalidateArea()
{
    const SRECT d = deviceRect();
    if (d.xmin == d.xmax || d.ymin == d.ymax)
        return;
    auto* stage = static_cast<StageObject*>(m_stage);
    DisplayList* list = stage ? stage->displayList() : nullptr;
    if (!list)
        return;
    const int64_t scale = DisplayList::getRasterScale(list, nullptr);
    const int64_t sides[4] = { d.xmin * scale, d.ymin * scale, d.xmax * scale, d.ymax * scale };
    for (int64_t side : sides)
        if (side > INT32_MAX || side < INT32_MIN)
            return;
    // A rectangle's fields run xmin, xmax, ymin, ymax.
    list->invalidateRect(
        SRECT { int32_t(sides[0]), int32_t(sides[2]), int32_t(sides[1]), int32_t(sides[3]) });
}

Stage3DGLPlane* Stage3DObject::glPlane()
{
    Context3DObject* c = context();
    if (!c || !c->core() || c->core()->driverKind() != GLContext3D::kDriverKind)
        return nullptr;
    auto* device = static_cast<GLContext3D*>(c->core())->device();
    Stage3DGLPlane* plane = device ? device->plane() : nullptr;
    return plane && !plane->isDisposed() ? plane : nullptr;
}

bool Stage3DObject::drawnByDisplay()
{
    Stage3DGLPlane* plane = glPlane();
    return plane && !plane->presentsDirectly();
}

void Stage3DObject::placeLayer()
{
    Context3DObject* c = context();
    Stage3DGLPlane* plane = glPlane();
    if (!plane)
        return;
    plane->setStageViewport(deviceRect());
    plane->setSourceRect(
        SRECT { 0, 0, int32_t(c->core()->backBufferWidth()), int32_t(c->core()->backBufferHeight()) });
    plane->updatePlaneGeometry(true, true);
}

void Stage3DObject::checkConstrainedBounds()
{
    Context3DObject* c = context();
    View* v = view();
    if (!c || !v || c->disposed() || c->core()->profile() != 0 || !m_visible)
        return;
    const std::array<double, 4>& r = m_viewport;
    if (r[0] == kEmpty || r[0] > r[2] || r[1] > r[3])
        return;
    std::array<double, 4> rounded;
    for (size_t i = 0; i < 4; ++i)
        rounded[i] = std::nearbyint(r[i]);
    const SRECT s = v->client().getClientRect();
    if (!inStageBounds(rounded, s))
        stage3d::raise(this, ScriptErrorClass::Error, stage3d::kOutsideStage);
}

void Stage3DObject::backBufferChanged()
{
    updateViewport();
    checkConstrainedBounds();
    invalidateArea();
    placeLayer();
}

bool Stage3DObject::isPresenting() const
{
    Context3DObject* c = context();
    return c && c->backBufferConfigured() && !c->disposed() && c->core()->presenting();
}

int32_t Stage3DObject::renderMode()
{
    View* v = view();
    return v ? v->getRenderMode() : 0;
}

// --- Loss, dispose and present ----------------------------------------------------------------

void Stage3DObject::disposeContext(bool recreate)
{
    if (Context3DObject* c = context())
        c->dispose(recreate);
}

void Stage3DObject::contextDisposed(bool recreate)
{
    storeCountedField(gc(), this, &m_context3D, static_cast<ScriptObject*>(nullptr));
    updateViewport();
    if (recreate && hasCreateListener())
        m_pending = true;
}

void Stage3DObject::freeSoftwareCopy()
{
    delete m_softwareSurface;
    m_softwareSurface = nullptr;
}

void Stage3DObject::afterPresent(Context3DCore* core, bool firstPresentAfterClear)
{
    Context3DObject* c = context();
    // Nothing to show before the back buffer is configured.
    if (!core || !c || !c->backBufferConfigured())
        return;
    // A lost device ends the context.
    if (core->isLost()) {
        c->dispose(true);
        return;
    }
    if (!m_visible)
        return;
    // On the screen the layer shows itself; off it, its pixels are read back for the software frame.
    const bool wasOnScreen = m_onScreen;
    auto* stage = static_cast<StageObject*>(m_stage);
    m_onScreen = core->presentsOnScreen(stage ? stage->displayList() : nullptr);
    if (m_onScreen) {
        freeSoftwareCopy();
        // A layer the display draws under its content is drawn again by
        // its next frame, each present.
        if (wasOnScreen && !firstPresentAfterClear && !drawnByDisplay())
            return;
    } else if (View* v = view()) {
        const auto w = int32_t(core->backBufferWidth());
        const auto h = int32_t(core->backBufferHeight());
        if (!m_softwareSurface || m_softwareSurface->width() != w || m_softwareSurface->height() != h) {
            freeSoftwareCopy();
            m_softwareSurface = v->createPixelSurface(w, h, m_transparent ? 2 : 1, 0x100);
        }
        if (m_softwareSurface)
            core->readBack(m_softwareSurface);
    }
    // The layer's area is drawn again.
    invalidateArea();
}

void installStage3D()
{
    StageObject::setStage3DMaker(stage3d::makeStage3D);
    View::setDisplayContextReleaseHook(stage3d::releaseFirstContext);
}

} // namespace tvmplus
