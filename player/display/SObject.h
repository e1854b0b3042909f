// player/display/SObject.h
//
// SObject: a node of the display tree. This form holds what the
// construction of timeline objects reads and writes: the links, the
// character it shows, the state flags, the instance name, the bound script
// object and the frame script due for the node's timeline.
//
// Invariants:
//  1. The script object and the name are counted references; the links
//     and the script object are traced.
//  2. A child's parent link names the node whose child chain holds it.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/gc/GCObject.h"

struct CharacterDefinition;

namespace tvmplus {
class ScriptObject;
class String;
} // namespace tvmplus

class SObject : public VHgc::GCFinalizedObject {
public:
    enum Flag : uint32_t {
        // Waits in a queue being rebuilt.
        kQueued = 0x01000000,
        // Queued for the construction of its script object.
        kConstructionPending = 0x02000000,
        // Collecting the subtrees of queued nodes stops climbing here.
        kStopClimbing = 0x04000000,
        // Its instance name does not become a property of its parent.
        kNoAutomaticNaming = 0x08000000,
    };

    static SObject* create(VHgc::GC* gc, CharacterDefinition* character);
    ~SObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    SObject* parent() const { return m_parent; }
    SObject* firstChild() const { return m_firstChild; }
    SObject* nextSibling() const { return m_nextSibling; }
    // Appends child (not in a tree) as the last child.
    void appendChild(SObject* child);

    CharacterDefinition* character() const { return m_character; }
    uint32_t flags() const { return m_flags; }
    bool hasFlag(Flag flag) const { return (m_flags & flag) != 0; }
    void setFlag(Flag flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~uint32_t(flag)); }

    tvmplus::String* name() const { return m_name; }
    void setName(tvmplus::String* name);
    tvmplus::ScriptObject* scriptObject() const { return m_scriptObject; }
    void setScriptObject(tvmplus::ScriptObject* object);

    // The frame script of the node's current frame (the timeline's), run by
    // the queued frame work; none when empty.
    std::function<void()> frameScript;

private:
    explicit SObject(CharacterDefinition* character)
        : m_character(character)
    {
    }

    SObject* m_parent = nullptr;
    SObject* m_nextSibling = nullptr;
    SObject* m_firstChild = nullptr;
    CharacterDefinition* m_character;
    uint32_t m_flags = 0;
    tvmplus::String* m_name = nullptr; // counted
    tvmplus::ScriptObject* m_scriptObject = nullptr; // counted
};
