// player/xml/document/XMLNodeTree.h
//
// What the bodies of XMLNode and XMLDocument share: typed views of their
// fields, node creation, text appends, the interrupt poll of walks along
// links that script code may have bent into cycles, and property access by
// a run-time name, as script code reaches those objects.
#pragma once

#include <cstdint>

#include "gen/platform/XMLDocument.h"
#include "gen/platform/XMLNode.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/Multiname.h"

namespace tvmplus {

class BodyScope;
class MethodEnv;
class String;
class Toplevel;
class TvmCore;

using XMLNodeFields = platformlib::XMLNodeSlotsAccess<>;
using XMLDocumentFields = platformlib::XMLDocumentSlotsAccess<>;

inline constexpr uint32_t kElementNode = 1;
inline constexpr uint32_t kTextNode = 3;

// new XMLNode(type, value), through the class as script constructs it.
XMLNodeObject* newXMLNode(Toplevel* toplevel, BodyScope& s, uint32_t type, String* value);

// left + the Latin-1 text; left + right (right null appends "null").
String* appendText(TvmCore* core, String* left, const char* text);
String* appendString(TvmCore* core, String* left, String* right);

// Loops that follow sibling or parent links take a pending interrupt (the
// script timeout) at each step, as a script loop would, so links that
// script code bent into a cycle end in the timeout instead of a hang.
void pollInterrupt(MethodEnv* env);

// object[key] for a run-time key, as script code reads and writes it.
class LateName {
public:
    explicit LateName(BodyScope& s);
    Atom get(Atom object, Atom key);
    void set(Atom object, Atom key, Atom value);

private:
    BodyScope& m_s;
    Multiname m_name;
};

} // namespace tvmplus
