// runtime/vm/core/Namespace.cpp
#include "runtime/vm/core/Namespace.h"

#include <cstdlib>

#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

Namespace::Namespace(Atom prefix, String* uri, Kind kind, int32_t apiVersion)
    : m_prefix(prefix), m_uriAndKind(makeUriWord(uri, kind)), m_apiVersion(apiVersion)
{
    // Both are counted references of this namespace.
    retainAtom(prefix);
    retainCounted(uri);
}

Namespace* Namespace::create(VHgc::GC* gc, Atom prefix, String* uri, Kind kind, int32_t apiVersion)
{
    // The kind shares the URI word with the pointer's three low bits.
    if (kind > kStaticProtected)
        abort();
    return new (gc, kCountedObjectFlags) Namespace(prefix, uri, kind, apiVersion);
}

Namespace::~Namespace()
{
    if (destructorMayTouchOthers(this)) {
        releaseAtom(m_prefix);
        releaseCounted(uri());
    }
    m_prefix = 0;
    m_uriAndKind = 0;
}

} // namespace tvmplus
