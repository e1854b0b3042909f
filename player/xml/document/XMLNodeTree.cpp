// player/xml/document/XMLNodeTree.cpp
#include "player/xml/document/XMLNodeTree.h"

#include <cstring>

#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotProperties.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

XMLNodeObject* newXMLNode(Toplevel* toplevel, BodyScope& s, uint32_t type, String* value)
{
    Atom argv[] = { kNullObjectAtom, s.atom(type), s.atom(value) };
    const Atom node = platformlib::XMLNode_new(toplevel, 2, argv);
    return static_cast<XMLNodeObject*>(atomPointer<ScriptObject>(node));
}

String* appendText(TvmCore* core, String* left, const char* text)
{
    if (!left)
        left = core->emptyString();
    return String::concatChars(left, nullptr, text, int32_t(std::strlen(text)), 0);
}

String* appendString(TvmCore* core, String* left, String* right)
{
    if (!right)
        return appendText(core, left, "null");
    if (!left)
        return right;
    return String::concatStrings(left, right);
}

void pollInterrupt(MethodEnv* env)
{
    TvmCore* core = toplevelOf(env)->core();
    if (core->interruptReason() != kNoInterrupt) [[unlikely]]
        core->handleInterrupt(env, true);
}

LateName::LateName(BodyScope& s)
    : m_s(s)
    , m_name(s.name(""))
{
    m_name.setFlags(m_name.flags() | Multiname::kRuntimeName);
}

Atom LateName::get(Atom object, Atom key)
{
    return aotGetPropertyLate(m_s.frame(), &m_name, key, object);
}

void LateName::set(Atom object, Atom key, Atom value)
{
    aotSetPropertyLate(m_s.frame(), &m_name, key, object, value);
}

} // namespace tvmplus
