// runtime/builtins/classes/XmlNames.cpp
#include "runtime/builtins/classes/XmlNames.h"

#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

namespace {

// Looks only at the name and namespaces, so callers must settle the attribute flag themselves.
bool isOpenAnyName(const Multiname& pattern)
{
    if (!pattern.isAnyName())
        return false;
    if (pattern.isAnyNamespace())
        return true;
    for (uint32_t i = 0, n = pattern.namespaceCount(); i < n; ++i) {
        const Namespace* ns = pattern.namespaceAt(i);
        // One null or unnamed public entry opens the whole pattern, whatever other namespaces it
        // lists.
        if (!ns || ns->isUnnamedPublic())
            return true;
    }
    return false;
}

bool namedMatches(const Multiname& pattern, const E4XNode* node, Namespace* publicNamespace)
{
    Multiname name;
    // Nameless nodes fail here, before the open test, so xmlChildMatches has to accept them
    // itself.
    if (!node->getName(name, publicNamespace))
        return false;
    // Must precede the open test, or "*" would select attributes and "@*" elements.
    if (pattern.isAttribute() != name.isAttribute())
        return false;
    if (isOpenAnyName(pattern))
        return true;
    if (pattern.name() && pattern.name() != name.name())
        return false;
    if (pattern.isAnyNamespace())
        return true;
    const Namespace* target = name.singleNamespace();
    for (uint32_t i = 0, n = pattern.namespaceCount(); i < n; ++i) {
        const Namespace* ns = pattern.namespaceAt(i);
        // Comparing URIs lets distinct Namespace objects match; a null entry on either side
        // matches nothing here.
        if (ns && target && ns->uriWord() == target->uriWord())
            return true;
    }
    return false;
}

} // namespace

bool isXmlIndexName(const Multiname& name, uint32_t& index)
{
    // "@0" therefore stays an attribute name, and index is left unwritten on this path.
    if (name.isAttribute() || name.isRuntimeName() || !name.name())
        return false;
    return name.name()->toArrayIndex(index);
}

bool xmlChildMatches(const Multiname& pattern, const E4XNode* child, Namespace* publicNamespace)
{
    if (pattern.isAttribute())
        return false;
    // A processing instruction with target foo is not selected by the pattern foo here, though
    // xmlNamedMatches would compare its target.
    if (child->getKind() != kE4XElement)
        return isOpenAnyName(pattern);
    return namedMatches(pattern, child, publicNamespace);
}

bool xmlNamedMatches(const Multiname& pattern, const E4XNode* node, Namespace* publicNamespace)
{
    return namedMatches(pattern, node, publicNamespace);
}

bool xmlAttributeMatches(const Multiname& pattern, const E4XNode* attribute, Namespace* publicNamespace)
{
    return pattern.isAttribute() && namedMatches(pattern, attribute, publicNamespace);
}

} // namespace tvmplus
