// player/input/StageVideoList.h
//
// The view's stage videos: one entry for each stage video the stage
// offers, newest first, with the viewport script gave it, the plane a
// stream or camera attached, and its depth. The view orders the planes by
// depth (equal depths keep list order) and attaches them to its display
// context; without hardware planes the first becomes the software plane.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class IVideoPlane;
class SObject;

namespace VHgc {
class GC;
class GCRoot;
} // namespace VHgc

namespace tvmplus {
class ScriptObject;
} // namespace tvmplus

// An entry is shared by the view's list and the script StageVideo made for
// it: the script object outlives the list when script code keeps it, and
// its setters then only store.
struct StageVideoEntry {
    StageVideoEntry();
    ~StageVideoEntry();
    // While the view lists the entry its collected pointers (the script
    // object, the placeholder node) are scanned as a root.
    void keepAlive(VHgc::GC* gc);
    // Holds object (counted) while the view lists the entry.
    void holdObject(tvmplus::ScriptObject* made);
    // Drops the root and lets go of the script object: it may be collected
    // once script code drops it too.
    void releaseObject();

    StageVideoEntry* next = nullptr;
    // xmin, ymin, xmax, ymax in stage pixels; counts only while shown.
    double viewport[4] = {};
    bool shown = false;
    SRECT pixelRect { 0, 0, 0, 0 };
    double pan[2] = {};
    double zoom[2] = { 1, 1 };
    int32_t depth = 0;
    IVideoPlane* plane = nullptr;
    // The display node placed for it; null until the display side makes one.
    SObject* placeholder = nullptr;
    // The script StageVideo on the stage; null without a script core.
    tvmplus::ScriptObject* object = nullptr;
    std::unique_ptr<VHgc::GCRoot> root;
};

struct StageVideoState {
    ~StageVideoState();
    // Drops every entry.
    void clear();
    int32_t count() const;
    StageVideoEntry* at(int32_t index) const;
    int32_t indexOf(const StageVideoEntry* entry) const;
    // The entry whose placeholder is node, or whose plane is plane; null
    // for none.
    StageVideoEntry* findByPlaceholder(const SObject* node) const;
    StageVideoEntry* findByPlane(const IVideoPlane* plane) const;
    void addAtHead(std::shared_ptr<StageVideoEntry> entry);

    // Linked newest first through next; owned entries in the same order.
    StageVideoEntry* head = nullptr;
    std::vector<std::shared_ptr<StageVideoEntry>> owned;
    int32_t stageVideoCount = 0;
    int32_t attachedPlanes = 0;
    bool dirty = false;
    bool creatingForStageVideo = false;
    IVideoPlane* softwarePlane = nullptr;
};

// The placeholder's video character: id -9, kind 10, 320 x 240 pixels.
struct StageVideoPlaceholder {
    static constexpr int32_t kCharacterId = -9;
    static constexpr int32_t kCharacterKind = 10;
    static constexpr SRECT kBounds { 0, 6400, 0, 4800 };
};
