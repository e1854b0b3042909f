// runtime/vm/core/NameFormat.cpp
#include "runtime/vm/core/NameFormat.h"

#include <cstdint>

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Utf8Codec.h"

namespace tvmplus {

// Writes names to a TextWriter as UTF-8, with or without a namespace prefix. The namespace writers
// decide whether the prefix appears, and all text ends up in writeString, which converts it piece
// by piece and skips null strings.
void writeString(TextWriter& writer, const String* s)
{
    if (!s)
        return;
    const TextView text = s->view();
    // Encoded in pieces through a small buffer: names can be any length.
    constexpr int32_t kChunk = 128;
    uint8_t out[kChunk * 3 + 4];
    for (int32_t start = 0; start < text.length; start += kChunk) {
        const int32_t n = text.length - start < kChunk ? text.length - start : kChunk;
        int32_t bytes = 0;
        if (text.wide) {
            int32_t units = n;
            // Keep a surrogate pair together across pieces.
            if (units == kChunk && isHighSurrogate(text.wideUnits()[start + units - 1]))
                --units;
            bytes = utf16ToUtf8(text.wideUnits() + start, units, out, int32_t(sizeof(out)));
            if (bytes > 0) // the buffer holds three bytes per unit: never -1
                writer.write(reinterpret_cast<const char*>(out), size_t(bytes));
            // Steps back over a held-back high surrogate so that the next piece begins with it:
            // from start 0 with 127 units taken, start becomes -1 and the loop's increment makes
            // it 127.
            start -= n - units;
            continue;
        }
        for (int32_t i = 0; i < n; ++i)
            bytes += encodeUtf8CodePoint(text.narrowUnits()[start + i], out + bytes);
        writer.write(reinterpret_cast<const char*>(out), size_t(bytes));
    }
}

void writeNamespace(TextWriter& writer, const Namespace* ns)
{
    if (ns)
        writeString(writer, ns->uri());
}

void writeQualifiedName(TextWriter& writer, const Namespace* ns, const String* name)
{
    // Other kinds lose their prefix here: URI "a.b" and name "C" give "a.b::C" when public, but
    // just "C" when private.
    if (ns && ns->kind() == Namespace::kPublic && ns->uri() && !ns->uri()->isEmpty()) {
        writeNamespace(writer, ns);
        writer.write("::");
    }
    writeString(writer, name);
}

void writeNamespacedName(
    TextWriter& writer, const Namespace* ns, const String* name, bool attribute, bool publicOnly)
{
    // For URI "u" and name "n", an attribute gives "@u::n". When this test fails the bare name is
    // written, without "@" even for an attribute.
    if (ns && !isUnnamedPublic(ns) && (!publicOnly || ns->kind() == Namespace::kPublic)) {
        if (attribute)
            writer.writeChar('@');
        writeNamespace(writer, ns);
        writer.write("::");
    }
    writeString(writer, name);
}

} // namespace tvmplus
