// runtime/builtins/xml/E4XValueNode.h
//
// The five value kinds of E4X nodes: attribute, text, CDATA, comment and
// processing instruction (whose name is its target). They share every
// operation and differ only in their kind bit and memory category, so one
// template makes all five; the value is a counted String.
#pragma once

#include "runtime/builtins/xml/E4XNode.h"

namespace tvmplus {

class E4XValueNode : public E4XNode {
public:
    ~E4XValueNode() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    String* getValue() const override { return m_value; }
    void setValue(String* value) override;

    // A node of kind (a value kind) holding value.
    static E4XValueNode* create(VHgc::GC* gc, uint32_t kind, E4XNode* parent, String* value);

protected:
    E4XValueNode(E4XNode* parent, String* value);

private:
    String* m_value = nullptr;
};

template <uint32_t Kind> class E4XValueNodeOf final : public E4XValueNode {
public:
    E4XValueNodeOf(E4XNode* parent, String* value, const char* category)
        : E4XValueNode(parent, value)
    {
        reportCreation(category);
    }
    uint32_t getKind() const override { return Kind; }
};

using E4XAttributeNode = E4XValueNodeOf<kE4XAttribute>;
using E4XTextNode = E4XValueNodeOf<kE4XText>;
using E4XCDataNode = E4XValueNodeOf<kE4XCData>;
using E4XCommentNode = E4XValueNodeOf<kE4XComment>;
using E4XProcessingInstructionNode = E4XValueNodeOf<kE4XProcessingInstruction>;

} // namespace tvmplus
