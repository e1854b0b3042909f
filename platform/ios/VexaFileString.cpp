#include "platform/ios/VexaFileString.h"

void VexaFileString::appendComponent(const char* component)
{
    if (!component)
        return;
    while (*component == '/')
        ++component;
    if (!*component)
        return;
    if (!m_utf8.empty() && m_utf8.back() != '/')
        m_utf8.push_back('/');
    m_utf8.append(component);
}

VexaFileString VexaFileString::parentPath() const
{
    std::string path = m_utf8;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    VexaFileString parent;
    if (slash == std::string::npos || path == "/")
        return parent;
    parent.m_utf8 = slash == 0 ? std::string("/") : path.substr(0, slash);
    return parent;
}

std::string VexaFileString::lastComponent() const
{
    std::string path = m_utf8;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
