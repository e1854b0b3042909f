// media/video/natives/StageVideoObject.h
//
// StageVideoClass: the class object of vexa.media.StageVideo. Script code
// cannot construct one; the view makes one for each stage video the stage
// offers (installStageVideoObjects registers the maker with the view).
//
// StageVideoObject: the native half. It shares the view's entry for it
// (viewport, pan, zoom, depth, plane, placeholder), so that what script
// code sets is what the view lays out; an object the view no longer lists
// keeps its entry and its setters only store.
#pragma once

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <memory>

struct StageVideoEntry;

namespace tvmplus {

class StageVideoObject final : public EventDispatcherObject {
public:
    // With an entry of its own until the view hands it the listed one.
    StageVideoObject(VTable* vtable, ScriptObject* delegate);
    ~StageVideoObject() override;

    const std::shared_ptr<StageVideoEntry>& entry() const { return m_entry; }
    void setEntry(std::shared_ptr<StageVideoEntry> entry) { m_entry = std::move(entry); }

    // --- Natives (declaration order) ----------------------------------------------
    ScriptObject* getViewPort();
    void setViewPort(ScriptObject* rect);
    ScriptObject* getPan();
    void setPan(ScriptObject* point);
    ScriptObject* getZoom();
    void setZoom(ScriptObject* point);
    int32_t getDepth();
    void setDepth(int32_t depth);

private:
    // The view redraws when the object has a placeholder on a display list.
    void invalidate();
    // Stores point's (x, y) into stored when both lie in [low, high]; null
    // raises TypeError 2007 naming name, values that are not finite 2004,
    // values out of range 2006.
    void storePoint(double stored[2], ScriptObject* point, const char* name, double low, double high);
    // RangeError for content of version 13 and later, ArgumentError before.
    [[noreturn]] void throwRangeOrArgumentError(int32_t id);

    std::shared_ptr<StageVideoEntry> m_entry;
};

class StageVideoClass final : public ClassClosure {
public:
    using InstanceType = StageVideoObject;
    explicit StageVideoClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

// Registers with the view the maker of the script StageVideo of a new
// stage video entry.
void installStageVideoObjects();

} // namespace tvmplus
