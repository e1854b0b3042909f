// player/core/legacy/PlayerClassRegistry.cpp: the classes registered for
// library symbols, by security domain.
#include "player/core/legacy/PlayerClassRegistry.h"
#include "legacy/objects/RegisteredClassTable.h"
#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityDomainRecord.h"
#include "player/core/CorePlayer.h"

// Finds the class table that belongs to a security context and writes registrations into it. The
// lookups end in classRegistryOf, which takes the table hung on the context's domain record or,
// without a record, the player's shared one.
PlayerClassRegistry::PlayerClassRegistry(CorePlayer& player)
    : m_player(player)
{
}

PlayerClassRegistry::~PlayerClassRegistry() = default;

RegisteredClassTable* PlayerClassRegistry::classRegistry(bool create)
{
    return classRegistryOf(m_player.currentSecurityContext(), create);
}

RegisteredClassTable* PlayerClassRegistry::classRegistryOf(SecurityContext* context, bool create)
{
    SecurityDomainRecord* record = context ? context->domainRecord(0) : nullptr;
    if (!record) {
        if (!m_classRegistry && create)
            m_classRegistry = std::make_unique<RegisteredClassTable>(m_player.gc());
        return m_classRegistry.get();
    }
    if (!record->legacyClassRegistry() && create) {
        // The vector owns the table and the record gets a bare pointer; growth of the vector moves
        // the owners, not the tables, so that pointer stays valid.
        m_domainClassRegistries.push_back(std::make_unique<RegisteredClassTable>(m_player.gc()));
        record->setLegacyClassRegistry(m_domainClassRegistries.back().get());
    }
    return static_cast<RegisteredClassTable*>(record->legacyClassRegistry());
}

bool PlayerClassRegistry::registerClass(const char* name, LegacyScriptObject* classObject)
{
    if (!name)
        return false;
    // Dropping a registration builds no table: where none exists there is nothing to drop, which
    // counts as success.
    RegisteredClassTable* registry = classRegistry(classObject != nullptr);
    if (!registry)
        return true;
    return registry->set(m_player.internString(name), name, classObject, m_player.isCaseSensitive());
}
