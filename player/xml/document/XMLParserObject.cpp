// player/xml/document/XMLParserObject.cpp
#include "player/xml/document/XMLParserObject.h"

#include "gen/platform/XMLParser.h"
#include "player/xml/document/XMLTagObject.h"
#include "runtime/builtins/xml/E4XTag.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

XMLParserObject::XMLParserObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
}

XMLParserObject::~XMLParserObject()
{
    m_parser.reset();
    releaseFieldOfDying(this, &m_source);
}

// The constructor does nothing of its own.
void XMLParser_construct(XMLParserObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

bool XMLParserObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_source);
    return false;
}

void XMLParserObject::startParse(String* source, bool ignoreWhite)
{
    if (!source)
        toplevel()->throwNullParameterError("source");
    // The old parser goes before the reference to its text.
    m_parser.reset();
    storeCountedField(gc(), this, &m_source, source);
    m_parser.emplace(core(), source);
    // The parser may read a String of its own (the text cut at its first
    // NUL): that is the one to hold, and it keeps source alive in turn.
    storeCountedField(gc(), this, &m_source, m_parser->input());
    m_parser->setIgnoreWhitespace(ignoreWhite);
}

int32_t XMLParserObject::getNext(XMLTagObject* tag)
{
    if (!tag)
        toplevel()->throwNullParameterError("tag");
    if (!m_parser)
        toplevel()->throwNullParameterError("parser");
    E4XTag token(gc());
    const int32_t status = m_parser->nextToken(token);
    if (status != E4XParser::kToken)
        return status;
    tag->setType(uint32_t(token.type));
    tag->setValue(token.text);
    tag->setEmpty(token.emptyElement);
    if (token.attributeCount() == 0) {
        tag->setAttrs(kNullObjectAtom);
        return status;
    }
    ScriptObject* attrs = ObjectCreators::current()->newObject(toplevel());
    uint32_t cursor = 0;
    String* name = nullptr;
    String* value = nullptr;
    while (E4XParser::nextAttribute(token, cursor, name, value))
        attrs->setAtomProperty(
            core()->internString(name)->toAtom(), value ? value->toAtom() : kNullStringAtom);
    tag->setAttrs(attrs->toAtom());
    return status;
}

} // namespace tvmplus
