// platform/ios/CTAppDescriptor.cpp
#include "platform/ios/CTAppDescriptor.h"

const CTAppDescriptor::Element* CTAppDescriptor::Element::child(const char* childName) const
{
    if (!childName)
        return nullptr;
    for (const Element& element : children)
        if (element.name == childName)
            return &element;
    return nullptr;
}

CTAppDescriptor::Element& CTAppDescriptor::Element::add(const char* childName, const char* childText)
{
    children.push_back(Element { childName, childText ? childText : "", {} });
    return children.back();
}

CTAppDescriptor::Element& CTAppDescriptor::makeRoot(const char* name)
{
    m_root = Element { name, "", {} };
    m_hasRoot = true;
    return m_root;
}

namespace {

const CTAppDescriptor* g_active = nullptr;

} // namespace

const CTAppDescriptor* CTAppDescriptor::active()
{
    return g_active;
}

void CTAppDescriptor::setActive(const CTAppDescriptor* descriptor)
{
    g_active = descriptor;
}
