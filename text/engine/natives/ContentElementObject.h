// text/engine/natives/ContentElementObject.h
//
// ContentElementObject: the native half of vexa.text.engine.ContentElement,
// the base of the elements a text block's content is made of. It keeps the
// element's format (locked while it is used), its rotation code, its event
// mirror and the links to its parent group and to the block whose content
// it is part of; the kinds answer their length, raw text and text.
//
// Invariants:
//  1. An element has at most one parent group, and the block of every
//     element of a block's tree is that block (setTextBlock runs down a
//     whole tree).
//  2. The rotation code is a quarter-turn code 0 to 3 ("auto" is a
//     format's alone); a rotated text element never sits under a rotated
//     group, checked wherever an element or a rotation is attached.
#pragma once

#include "gen/platform/ContentElement.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ElementFormatObject;
class EventDispatcherObject;
class GroupElementObject;
class String;

class ContentElementObject : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~ContentElementObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives ------------------------------------------------------------------
    int32_t getTextBlockBeginIndex();
    ElementFormatObject* getElementFormat() const { return m_elementFormat; }
    void setElementFormat(ElementFormatObject* value);
    EventDispatcherObject* getEventMirror() const { return m_eventMirror; }
    void setEventMirror(EventDispatcherObject* value);
    GroupElementObject* getGroupElement() const { return m_groupElement; }
    String* getRawText() { return rawText(); }
    String* getText() { return text(); }
    String* getTextRotation();
    void setTextRotation(String* value);

    // --- The tree ---------------------------------------------------------------------
    // The block whose content this element is part of, or null.
    ScriptObject* textBlock() const { return m_textBlock; }
    // A group passes the block on to its children.
    virtual void setTextBlock(ScriptObject* block);
    void setGroupElement(GroupElementObject* group);
    // Character positions the element takes.
    virtual int32_t textLength() { return 0; }
    // The characters laid out (a graphic stands as one U+FDEF) and the
    // text read back; null where the kind has none.
    virtual String* rawText() { return nullptr; }
    virtual String* text() { return nullptr; }
    int32_t textRotationCode() const { return m_textRotation; }
    // Whether this element is, or holds at any depth, a rotated text
    // element: what may not sit under a rotated group.
    virtual bool holdsRotatedText() { return false; }
    // Whether a group above this element is rotated.
    bool underRotatedGroup() const;

    platformlib::ContentElementSlots m_slots {};

protected:
    // What an edit asks of the block whose tree the element is in (nothing
    // outside a block): the lines over a range, or from a position to the
    // end, become invalid and the block lays its content out anew.
    void invalidateOver(int32_t begin, int32_t length);
    void invalidateToEnd(int32_t position);
    void invalidateWholeBlock();

private:
    ScriptObject* m_textBlock = nullptr; // counted
    ElementFormatObject* m_elementFormat = nullptr; // counted
    EventDispatcherObject* m_eventMirror = nullptr; // counted
    GroupElementObject* m_groupElement = nullptr; // counted
    int32_t m_textRotation = 0;
};

class ContentElementClass final : public ClassClosure {
public:
    using InstanceType = ContentElementObject;
    explicit ContentElementClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    platformlib::ContentElementClassSlots m_slots {};
};

} // namespace tvmplus
