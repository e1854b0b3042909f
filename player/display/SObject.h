// player/display/SObject.h
//
// SObject: a node of the display tree, a finalised object of the player's
// collector. This form holds what the player core and the construction of
// timeline objects read and write: the links, the character it shows with
// its type code, the depth, the state flags, the instance name, the bound
// script object, the timeline thread, the local matrix and bounds, the
// cached scales and rotation, the colour transform, the cached target paths
// and the frame script due for the node's timeline.
//
// Invariants:
//  1. The name is a legacy value and the script object (and metadata) a
//     script object; they are counted references where their kind counts.
//     The links, the name, the script objects and the cached paths are
//     traced.
//  2. A child's parent link names the node whose child chain holds it, and
//     keeps that parent alive while the child is reachable.
//  3. characterType is the character's kind code, -1 when there is none.
//  4. The thread is not owned; whichever of the node and its thread goes
//     first clears the other's link to it.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "player/display/DisplayGeometry.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>
#include <functional>
#include <string>

struct CharacterDefinition;
class ScriptThread;

namespace tvmplus {
class ScriptObject;
} // namespace tvmplus

class SObject : public VHgc::GCFinalizedObject {
public:
    enum Flag : uint32_t {
        // The node's own content changed.
        kContentChanged = 0x1,
        // Some descendant changed.
        kDescendantChanged = 0x2,
        // Script has taken over the node's transform and display
        // properties: the timeline no longer places it.
        kScriptTransform = 0x4,
        kVisible = 0x10,
        // The clip is a lock root: "_root" below it names it.
        kLockRoot = 0x80,
        // The next calculation pass refreshes the node's area (visibility
        // changes and insertion ask for it).
        kRefreshArea = 0x40000,
        // Waits in a queue being rebuilt.
        kQueued = 0x01000000,
        // Queued for the construction of its script object.
        kConstructionPending = 0x02000000,
        // Collecting the subtrees of queued nodes stops climbing here.
        kStopClimbing = 0x04000000,
        // Its instance name does not become a property of its parent.
        kNoAutomaticNaming = 0x08000000,
    };

    // A detached node showing character (none for a null one), with an
    // undefined name and empty bounds.
    static SObject* create(VHgc::GC* gc, CharacterDefinition* character);
    ~SObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Tree -------------------------------------------------------------------------
    SObject* parent() const { return m_parent; }
    SObject* firstChild() const { return m_firstChild; }
    SObject* nextSibling() const { return m_nextSibling; }
    // Appends child (not in a tree) as the last child.
    void appendChild(SObject* child);
    // Unlinks child from this node's chain; nothing when it is not there.
    void removeChild(SObject* child);
    // The node at the top of this node's tree (itself when it has no parent).
    SObject* top();

    // --- Identity ---------------------------------------------------------------------
    CharacterDefinition* character() const { return m_character; }
    int32_t characterType() const { return m_characterType; }
    int32_t depth = 0;
    uint32_t flags() const { return m_flags; }
    bool hasFlag(Flag flag) const { return (m_flags & flag) != 0; }
    void setFlag(Flag flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~uint32_t(flag)); }

    // The instance name, a legacy value: a string for a named instance.
    ScriptAtom name() const { return m_name; }
    bool hasTextName() const { return m_name.isText(); }
    // Stores name (seen through a holder).
    void setName(ScriptAtom name);
    // The name was given by the player ("instanceN"), not by the movie.
    bool autoNamed = false;

    tvmplus::ScriptObject* scriptObject() const { return m_scriptObject; }
    void setScriptObject(tvmplus::ScriptObject* object);
    // The metadata object the placement of the node carried (counted), or
    // null; the display object reads it once constructed.
    tvmplus::ScriptObject* metadata() const { return m_metadata; }
    void setMetadata(tvmplus::ScriptObject* object);

    // The timeline thread that placed the node (a clip's own timeline), or
    // null.
    ScriptThread* thread() const { return m_thread; }
    void setThread(ScriptThread* thread) { m_thread = thread; }

    // The frame script of the node's current frame (the timeline's), run by
    // the queued frame work; none when empty.
    std::function<void()> frameScript;

    // --- Changes ----------------------------------------------------------------------
    // Records a change: sets bits on the node and marks its ancestors.
    void invalidate(uint32_t bits = kContentChanged);
    // Sets kDescendantChanged on every ancestor up to the first that has it.
    void markAncestorsDirty();

    // --- Geometry ---------------------------------------------------------------------
    MATRIX matrix;
    // The node's own bounds in its own space (twips).
    SRECT bounds;
    // The stage matrix and focus-rectangle setting of the display list
    // whose top this node is.
    MATRIX stageMatrix;
    bool focusRect = true;
    // The clip's own focus-rectangle setting: -1 inherits the display list's.
    int8_t ownFocusRect = -1;
    // The node's place in tab order; -1 when unset.
    int32_t tabIndex = -1;
    // A text field whose editor takes no input.
    bool readOnlyText = false;
    // What script last set, in percent and degrees.
    double xScale = 100;
    double yScale = 100;
    double rotation = 0;
    // Colour transform: multipliers (256 is 1) and additions of red, green,
    // blue and alpha; kind 0 identity, 1 multipliers, 2 additions, 3 both.
    int16_t colorMultiply[4] = { 256, 256, 256, 256 };
    int16_t colorAdd[4] = { 0, 0, 0, 0 };
    int colorKind = 0;
    void recomputeColorKind();

    // --- Cached target paths ('/' form in 0, '.' form in 1) ---------------------------
    // Kept in collector memory, traced, so a node holds no memory of its own.
    bool cachedPath(char separator, std::string* out) const;
    void storeCachedPath(char separator, const std::string& path);
    // Drops the cached paths of this node and of every node below it.
    void dropCachedPaths();

private:
    explicit SObject(CharacterDefinition* character);
    static int pathSlot(char separator) { return separator == '/' ? 0 : 1; }

    SObject* m_parent = nullptr;
    SObject* m_nextSibling = nullptr;
    SObject* m_firstChild = nullptr;
    CharacterDefinition* m_character;
    int32_t m_characterType;
    uint32_t m_flags = 0;
    ScriptAtom m_name = ScriptAtom::undefined(); // counted where its kind counts
    tvmplus::ScriptObject* m_scriptObject = nullptr; // counted
    tvmplus::ScriptObject* m_metadata = nullptr; // counted
    ScriptThread* m_thread = nullptr;
    // Zero-terminated texts; null when not cached.
    char* m_paths[2] = { nullptr, nullptr };
};
