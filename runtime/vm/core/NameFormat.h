// runtime/vm/core/NameFormat.h
//
// How names appear in messages and traces. Strings are written as UTF-8.
#pragma once

namespace tvmplus {

class Namespace;
class String;
class TextWriter;

// The string's text; nothing for null.
void writeString(TextWriter& writer, const String* s);
// The namespace's URI.
void writeNamespace(TextWriter& writer, const Namespace* ns);
// "uri::name" for a public namespace with a non-empty URI, else the name.
void writeQualifiedName(TextWriter& writer, const Namespace* ns, const String* name);
// "@" (attributes), "uri::" and the name, the prefix part only for a
// namespace other than the unnamed public one and, with publicOnly, only
// for public ones.
void writeNamespacedName(
    TextWriter& writer, const Namespace* ns, const String* name, bool attribute, bool publicOnly);

} // namespace tvmplus
