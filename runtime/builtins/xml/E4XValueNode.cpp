// runtime/builtins/xml/E4XValueNode.cpp
#include "runtime/builtins/xml/E4XValueNode.h"

#include <cstdlib>

#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

E4XValueNode::E4XValueNode(E4XNode* parent, String* value)
    : E4XNode(parent)
{
    setValue(value);
}

E4XValueNode::~E4XValueNode()
{
    releaseFieldOfDying(this, &m_value);
}

bool E4XValueNode::gcTrace(VHgc::GC* gc, size_t cursor)
{
    E4XNode::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_value);
    return false;
}

void E4XValueNode::setValue(String* value)
{
    storeCountedField(gc(), this, &m_value, value);
}

E4XValueNode* E4XValueNode::create(VHgc::GC* gc, uint32_t kind, E4XNode* parent, String* value)
{
    switch (kind) {
    case kE4XAttribute:
        return new (gc, kNodeFlags) E4XAttributeNode(parent, value, ".mem.xml.attribute");
    case kE4XText:
        return new (gc, kNodeFlags) E4XTextNode(parent, value, ".mem.xml.text");
    case kE4XCData:
        return new (gc, kNodeFlags) E4XCDataNode(parent, value, ".mem.xml.cdata");
    case kE4XComment:
        return new (gc, kNodeFlags) E4XCommentNode(parent, value, ".mem.xml.comment");
    case kE4XProcessingInstruction:
        return new (gc, kNodeFlags)
            E4XProcessingInstructionNode(parent, value, ".mem.xml.processinginstruction");
    default:
        // Only the value kinds are made here; anything else is a caller's fault.
        abort();
    }
}

} // namespace tvmplus
