// tools/telemetry/TlmCodecContext.cpp
#include "tools/telemetry/TlmCodecContext.h"

#include "tools/telemetry/TlmObject.h"

// Maps names to classes and deletes those owned by the registry when they are replaced or the
// registry ends.
TlmClassRegistry::~TlmClassRegistry()
{
    for (auto& [name, cls] : m_classes)
        if (cls->isOwnedByRegistry())
            delete cls;
}

void TlmClassRegistry::registerClass(TlmClass* cls)
{
    auto [it, added] = m_classes.emplace(cls->className(), cls);
    if (!added) {
        // Registering the same pointer again must not delete it, since it stays in the map.
        if (it->second != cls && it->second->isOwnedByRegistry())
            delete it->second;
        it->second = cls;
    }
}

TlmClass* TlmClassRegistry::lookup(const char* name) const
{
    auto it = m_classes.find(name ? name : "");
    return it == m_classes.end() ? nullptr : it->second;
}
