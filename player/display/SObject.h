// player/display/SObject.h
//
// SObject: a node of a display list. This is the least form the player core
// reads: the tree links, the instance name, the character kind, the depth,
// the flag byte, the clip's timeline thread, the matrix, the node's own
// bounds, the stored scale and rotation, the colour transform and the two
// cached target paths.
//
// A node owns the children it was given with addChild and the thread given
// with adoptThread; a level root is attached to the display list's top node
// without ownership (its movie owns it). Destroying a node unlinks it from
// its parent first.
//
// Names are kept as UTF-8 text, not as interned strings, so that a node
// never needs the collector to keep its name alive.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>
#include <string>

class ScriptThread;

class SObject {
public:
    // Character kinds the player core tests; the display list defines the rest.
    enum : int {
        kKindShape = 2,
        kKindButton = 6,
        kKindText = 9, // its _x and _y are the corner of its own bounds
        kKindSprite = 97,
        kKindStageRoot = 98, // a path walk stops below it
    };
    // Flag byte.
    enum : uint8_t {
        kVisible = 0x10,
        kLockRoot = 0x80,
    };

    SObject() = default;
    ~SObject();
    SObject(const SObject&) = delete;
    SObject& operator=(const SObject&) = delete;

    // --- Tree -------------------------------------------------------------------------
    SObject* parent() const { return m_parent; }
    SObject* firstChild() const { return m_firstChild; }
    SObject* nextSibling() const { return m_nextSibling; }
    // Appends child (kept in depth order among equal depths by arrival) and
    // owns it; answers it.
    SObject* addChild(std::unique_ptr<SObject> child);
    // Appends a node this one does not own (a level root).
    void attach(SObject* child);
    // Unlinks child; an owned child is destroyed.
    void removeChild(SObject* child);
    // The node at the top of this node's tree (itself when it has no parent).
    SObject* top();

    // --- Identity -------------------------------------------------------------------------
    bool hasName() const { return m_hasName; }
    const std::string& name() const { return m_name; }
    void setName(const std::string& name);
    // A name that is not a string (such a node prints "?" in a path).
    void clearName();
    bool autoNamed = false;
    // No character definition: a path walk stops at such a node.
    bool hasCharacter = true;
    int kind = kKindSprite;
    int32_t depth = 0;
    uint8_t flags = kVisible;
    bool isLockRoot() const { return flags & kLockRoot; }

    // The clip's timeline (sprites and level roots), or null.
    ScriptThread* thread() const { return m_thread; }
    void setThread(ScriptThread* thread) { m_thread = thread; }
    // Makes this node own thread and show it.
    void adoptThread(std::unique_ptr<ScriptThread> thread);

    // --- Geometry -------------------------------------------------------------------------
    MATRIX matrix;
    // The node's own bounds in its own space (twips).
    SRECT bounds;
    // The stage matrix and focus-rectangle setting of the display list
    // whose top this node is.
    MATRIX stageMatrix;
    bool focusRect = true;
    // The clip's own focus-rectangle setting: -1 inherits the display list's.
    int8_t ownFocusRect = -1;
    // What script last set, in percent and degrees.
    double storedXScale = 100;
    double storedYScale = 100;
    double storedRotation = 0;
    // Colour transform: multipliers (256 is 1) and additions of red, green,
    // blue and alpha; kind 0 identity, 1 multipliers, 2 additions, 3 both.
    int16_t colorMultiply[4] = { 256, 256, 256, 256 };
    int16_t colorAdd[4] = { 0, 0, 0, 0 };
    int colorKind = 0;
    void recomputeColorKind();
    // The timeline no longer places a node that script moved.
    bool changedByScript = false;
    bool visibilityChanged = false;
    int32_t invalidations = 0;
    void invalidate() { ++invalidations; }

    // --- Cached target paths ('/' form in 0, '.' form in 1) ---------------------------------
    bool cachedPath(char separator, std::string* out) const;
    void storeCachedPath(char separator, const std::string& path);
    // Drops the cached paths of this node and of every node below it.
    void dropCachedPaths();

private:
    static int pathSlot(char separator) { return separator == '/' ? 0 : 1; }

    SObject* m_parent = nullptr;
    SObject* m_firstChild = nullptr;
    SObject* m_nextSibling = nullptr;
    bool m_ownedByParent = false;
    bool m_hasName = false;
    std::string m_name;
    ScriptThread* m_thread = nullptr;
    std::unique_ptr<ScriptThread> m_ownedThread;
    std::string m_paths[2];
    bool m_hasPath[2] = { false, false };
};
