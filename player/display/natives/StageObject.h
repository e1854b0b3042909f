// player/display/natives/StageObject.h
//
// StageObject: the native half of vexa.display.Stage, the top of one
// window's display tree seen from script. Its node is the display list's
// top node; the stage settings (scale mode and alignment, size, colour,
// focus, render requests) live in the display list and the player, and
// the Stage only reads and writes them. Changes to scale mode and
// alignment take effect through View::resize.
//
// Script code cannot construct a Stage (ArgumentError 2012): the player
// makes one per display list through createFor.
//
// Owner check: members that reveal or change the window's settings first
// require that the calling code may access the root movie's content
// (SecurityError 2070 naming both).
//
// Invariants:
//  1. The node, once bound, is its display list's top node.
//  2. The platform services object, when present, is owned by the Stage
//     and lives exactly as long as it.
#pragma once

#include <memory>

#include "player/display/StagePlatformServices.h"
#include "player/display/natives/ContainerObject.h"

class DisplayList;

namespace tvmplus {

class MenuObject;

class FunctionObject;
struct StageHooks;

class StageObject final : public ContainerObject {
public:
    StageObject(VTable* vtable, ScriptObject* delegate);
    ~StageObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The Stage of list, bound to its top node, made by stageClass's
    // native creation (script construction stays refused); the platform's
    // services object for it is made here.
    static StageObject* createFor(ClassClosure* stageClass, DisplayList* list);

    // What the player's core registers to make Stages and run their notices.
    static const StageHooks* hooks();

    DisplayList* displayList() const { return m_list; }
    StagePlatformServices* platformServices() const { return m_services.get(); }

    // --- Natives (declaration order) ----------------------------------------------
    int32_t getStageWidth();
    void setStageWidth(int32_t value);
    int32_t getStageHeight();
    void setStageHeight(int32_t value);
    String* getScaleMode();
    void setScaleMode(String* value);
    String* getAlign();
    void setAlign(String* value);
    String* getQuality();
    void setQuality(String* value);
    double getFrameRate();
    void setFrameRate(double value);
    uint32_t getColor();
    void setColor(uint32_t value);
    bool getStageFocusRect();
    void setStageFocusRect(bool value);
    bool getShowDefaultContextMenu();
    void setShowDefaultContextMenu(bool value);
    InteractiveObject* getFocus();
    void setFocus(InteractiveObject* value);
    void assignFocus(InteractiveObject* object, String* direction);
    void _assignFocus(InteractiveObject* object, String* direction);
    bool isFocusInaccessible();
    void invalidate();
    String* getDisplayState();
    void setDisplayState(String* value);
    ScriptObject* getFullScreenSourceRect();
    void setFullScreenSourceRect(ScriptObject* value);
    uint32_t getFullScreenWidth();
    uint32_t getFullScreenHeight();
    bool getAllowsFullScreen();
    bool getAllowsFullScreenInteractive();
    bool getWmodeGPU();
    String* getOrientation();
    String* getDeviceOrientation();
    void setOrientation(String* orientation);
    void setAspectRatio(String* aspectRatio);
    void set_orientation(String* value);
    void set_aspectRatio(String* value);
    bool getAutoOrients();
    void setAutoOrients(bool value);
    // A new Vector.<String> of the platform's orientations each read; null
    // when the platform offers none, empty for a stage without a platform.
    ScriptObject* getSupportedOrientations();
    double getContentsScaleFactor();
    double getBrowserZoomFactor();
    ScriptObject* getSoftKeyboardRect();
    // The view's StageVideos in list order, in the same Vector every time.
    ScriptObject* getStageVideos();
    // The stage's one Stage3D in a Vector of length 1, both made on first
    // use by the maker the 3D API registers (without one the list is empty).
    ScriptObject* getStage3Ds();
    // The Stage3D of slot index (only 0 exists); null before the list was made.
    ScriptObject* stage3D(int32_t index) const { return index == 0 ? m_stage3D : nullptr; }
    using Stage3DMaker = ScriptObject* (*)(StageObject* stage, int32_t index);
    static void setStage3DMaker(Stage3DMaker maker);
    // The platform's keyboard covers this area (pixels; all 0: none).
    void setSoftKeyboardRect(double x, double y, double width, double height);
    bool getMouseLock();
    void setMouseLock(bool value);
    bool getVsyncEnabled();
    void setVsyncEnabled(bool value);
    String* getDisplayContextInfo();
    String* getColorCorrection() { return nullptr; }
    void setColorCorrection(String*) { }
    String* getColorCorrectionSupport();
    Atom getConstructor() { return kNullObjectAtom; }
    void setConstructor(Atom) { }
    void requireOwnerPermissions();

    // Display-object setters a stage refuses (IllegalOperationError 2071).
    void setX(double) { refuse(); }
    void setTabEnabled(bool) { refuse(); }
    void setTabIndex(int32_t) { refuse(); }
    void setFocusRect(Atom) { refuse(); }
    void setMouseEnabled(bool) { refuse(); }
    void setAccessibilityImplementation(Atom) { refuse(); }
    void setContextMenu(MenuObject*) { refuse(); }
    void setY(double) { refuse(); }
    void setScaleX(double) { refuse(); }
    void setScaleY(double) { refuse(); }
    void setRotation(double) { refuse(); }
    void setAlpha(double) { refuse(); }
    void setWidth(double) { refuse(); }
    void setHeight(double) { refuse(); }
    void setVisible(bool) { refuse(); }
    void setName(String*) { refuse(); }
    void setScrollRect(ScriptObject*) { refuse(); }
    void setZ(double) { refuse(); }
    void setScaleZ(double) { refuse(); }
    void setRotationX(double) { refuse(); }
    void setRotationY(double) { refuse(); }
    void setRotationZ(double) { refuse(); }
    void setTransform(TransformObject*) { refuse(); }
    void setMask(DisplayObjectObject*) { refuse(); }
    void setCacheAsBitmap(bool) { refuse(); }
    void setOpaqueBackground(Atom) { refuse(); }
    void setFilters(ArrayObject*) { refuse(); }
    void setBlendMode(String*) { refuse(); }
    void setAccessibilityProperties(Atom) { refuse(); }
    void setScale9Grid(ScriptObject*) { refuse(); }
    TextSnapshotObject* getTextSnapshot() { refuse(); }

    // Inherited members behind the owner check.
    double getWidth();
    double getHeight();
    DisplayObjectObject* addChild(DisplayObjectObject* child);
    DisplayObjectObject* addChildAt(DisplayObjectObject* child, int32_t index);
    DisplayObjectObject* removeChildAt(int32_t index);
    void swapChildrenAt(int32_t index1, int32_t index2);
    void setChildIndex(DisplayObjectObject* child, int32_t index);
    int32_t getNumChildren();
    bool getMouseChildren();
    void setMouseChildren(bool value);
    bool getTabChildren();
    void setTabChildren(bool value);
    void addEventListener(
        String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference);
    bool hasEventListener(String* type);
    bool willTrigger(String* type);

    // --- The player's network step ------------------------------------------------
    // A listener of "stageVideoAvailability" or "vSyncStateChangeAvailability"
    // was added since the last step: the event goes out once, when the view
    // has a display context.
    void dispatchPendingStageVideoAvailability();
    // "stageVideoAvailability" as the view and its display context tell it;
    // nothing without a context.
    void reportStageVideoAvailability();
    void dispatchPendingVSyncAvailability();
    // Reports the view's vsync availability: with force always, else only
    // when it differs from the last one reported.
    void reportVSyncAvailability(bool available, bool force);

private:
    [[noreturn]] void refuse();
    // SecurityError 2047 naming api unless the caller may access child's
    // content.
    void checkChildAccess(DisplayObjectObject* child, const char* api);
    // The view client's rectangle in stage pixels (the edge of axis 0 or 1).
    int32_t windowExtent(int axis);
    // The view's size in stage pixels, the longer side first.
    void fullScreenSides(uint32_t sides[2]);
    String* text(const char* value);

    DisplayList* m_list = nullptr;
    std::unique_ptr<StagePlatformServices> m_services;
    ScriptObject* m_softKeyboardRect = nullptr;
    // Counted: the one Vector of the view's StageVideos the stage hands out.
    ScriptObject* m_stageVideos = nullptr;
    // Counted: the stage3Ds Vector and its one element.
    ScriptObject* m_stage3Ds = nullptr;
    ScriptObject* m_stage3D = nullptr;
    bool m_stageVideoPending = false;
    bool m_vsyncPending = false;
    // Neither available (1) nor unavailable (0) until the first report.
    int32_t m_lastVSyncAvailability = 2;
};

} // namespace tvmplus
