// platform/api/ScreenObject.h
//
// ScreenObject: the native half of vexa.display.Screen, one display's
// bounds and visible bounds (Rectangles, device pixels) and colour depth, as
// its screen record gave them when the Screen was made. ScreenClass owns the
// screen source for its life; every static member first puts the request
// "screen" to the binding's request policy.
#pragma once

#include "platform/api/ScreenSource.h"
#include "player/events/natives/EventDispatcherObject.h"

#include <memory>
#include <vector>

namespace tvmplus {

class ArrayObject;

class ScreenObject : public EventDispatcherObject {
public:
    ScreenObject(VTable* vtable, ScriptObject* delegate);
    ~ScreenObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    void fill(const ScreenRecord& record);

    // --- Natives (declaration order) ----------------------------------------------
    ScriptObject* getBounds() { return m_bounds; }
    ScriptObject* getVisibleBounds() { return m_visibleBounds; }
    int32_t getColorDepth() { return m_colorDepth; }
    // No mode is ever set: the device has one.
    ScriptObject* getMode() { return m_mode; }
    void setMode(ScriptObject*) { }

private:
    ScriptObject* m_mode = nullptr; // counted
    ScriptObject* m_bounds = nullptr; // counted
    ScriptObject* m_visibleBounds = nullptr; // counted
    int32_t m_colorDepth = 0;
};

class ScreenClass final : public ClassClosure {
public:
    explicit ScreenClass(VTable* cvtable);
    using InstanceType = ScreenObject;

    // The source the class objects made from now on take (null: the
    // device's); for tests.
    using SourceFactory = std::unique_ptr<ScreenSource> (*)();
    static void setSourceFactory(SourceFactory factory);

    // --- Natives (declaration order) ----------------------------------------------
    ScreenObject* getMainScreen();
    ArrayObject* getScreens();
    ArrayObject* getScreensForRectangle(ScriptObject* rect);

private:
    void checkRequest();
    ScreenObject* newScreen();
    ArrayObject* arrayOf(const std::vector<ScreenRecord>& records);

    std::unique_ptr<ScreenSource> m_source;
};

} // namespace tvmplus
