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

class IVideoPlane;
class SObject;

struct StageVideoEntry {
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
};

struct StageVideoState {
    ~StageVideoState();
    // Drops every entry.
    void clear();
    int32_t count() const;
    StageVideoEntry* at(int32_t index) const;
    int32_t indexOf(const StageVideoEntry* entry) const;
    void addAtHead(std::unique_ptr<StageVideoEntry> entry);

    StageVideoEntry* head = nullptr;
    int32_t stageVideoCount = 0;
    int32_t attachedPlanes = 0;
    bool dirty = false;
    bool creatingForStageVideo = false;
    IVideoPlane* softwarePlane = nullptr;
    // Stage video always in software: no hardware planes or decoders.
    bool softwareSetting = false;
};

// The placeholder's video character: id -9, kind 10, 320 x 240 pixels.
struct StageVideoPlaceholder {
    static constexpr int32_t kCharacterId = -9;
    static constexpr int32_t kCharacterKind = 10;
    static constexpr SRECT kBounds { 0, 6400, 0, 4800 };
};
