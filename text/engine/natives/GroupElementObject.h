// text/engine/natives/GroupElementObject.h
//
// GroupElementObject: the native half of vexa.text.engine.GroupElement, an
// ordered list of further elements, and the edits of that list (group,
// ungroup, merge, split, replace). Every edit checks all it can before its
// first change; an edit that attaches elements makes each one a child of
// this group and of its block.
//
// Invariants:
//  1. elements is null or a Vector.<ContentElement>; an element attached
//     through setElements or replaceElements had no parent before, is not
//     this group and is listed once.
//  2. Elements that setElements replaces are not detached: they keep their
//     parent and block (what was attached stays attached).
#pragma once

#include "gen/platform/GroupElement.h"
#include "text/engine/natives/ContentElementObject.h"

namespace tvmplus {

class ObjectVectorObject;
class TextElementObject;

class GroupElementObject final : public ContentElementObject {
public:
    using ContentElementObject::ContentElementObject;
    ~GroupElementObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives ------------------------------------------------------------------
    int32_t getElementCount() const;
    ContentElementObject* getElementAt(int32_t index);
    ContentElementObject* getElementAtCharIndex(int32_t charIndex);
    void setElements(ScriptObject* value);
    GroupElementObject* groupElements(int32_t beginIndex, int32_t endIndex);
    void ungroupElements(int32_t groupIndex);
    TextElementObject* mergeTextElements(int32_t beginIndex, int32_t endIndex);
    TextElementObject* splitTextElement(int32_t elementIndex, int32_t splitIndex);
    ScriptObject* replaceElements(int32_t beginIndex, int32_t endIndex, ScriptObject* newElements);

    void setTextBlock(ScriptObject* block) override;
    int32_t textLength() override;
    String* rawText() override;
    String* text() override;
    bool holdsRotatedText() override;

    // The positions the children before child take (all of them when
    // child is not one).
    int32_t lengthBefore(const ContentElementObject* child);

private:
    // What may attach: each element new to every group, no block's
    // content, neither this group nor one above it, once; no rotated text under a rotation.
    bool acceptable(ObjectVectorObject* elements);
    bool encloses(const ContentElementObject* element) const;
    // Replaces the children from begin to end by those of replacement
    // (null for none), attaching each new one; with detach the removed
    // ones leave the group and the block. Answers the removed ones.
    ObjectVectorObject* splice(int32_t begin, int32_t end, ObjectVectorObject* replacement, bool detach);
    // The children's parts one after another from "" (null without a list).
    String* joined(String* (ContentElementObject::*part)());
    ObjectVectorObject* newVector();
    ContentElementObject* child(uint32_t index);
    void attach(ContentElementObject* element);
    [[noreturn]] void throwOutOfBounds();

    ObjectVectorObject* m_elements = nullptr; // counted
};

class GroupElementClass final : public ClassClosure {
public:
    using InstanceType = GroupElementObject;
    explicit GroupElementClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
