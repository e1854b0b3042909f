// player/core/legacy/PlayerClassRegistry.h
//
// PlayerClassRegistry: the classes registered for library symbols
// (Object.registerClass), one registry a security domain and one shared by
// code without a domain.
#pragma once

#include <memory>
#include <vector>

class CorePlayer;
class LegacyScriptObject;
class RegisteredClassTable;
class SecurityContext;

class PlayerClassRegistry {
public:
    explicit PlayerClassRegistry(CorePlayer& player);
    ~PlayerClassRegistry();
    PlayerClassRegistry(const PlayerClassRegistry&) = delete;
    PlayerClassRegistry& operator=(const PlayerClassRegistry&) = delete;

    // Object.registerClass: classObject for symbol name, or with null the
    // registration is dropped; false when the name cannot be kept.
    bool registerClass(const char* name, LegacyScriptObject* classObject);
    // The current context's registry, made when create and missing.
    RegisteredClassTable* classRegistry(bool create);
    // The current context's registry, or null before its first
    // registration. Each security domain has its own: one domain's
    // registerClass changes nothing another constructs. Code without a
    // context (or whose context has no domain record) shares the player's.
    RegisteredClassTable* getClassRegistry() { return classRegistry(false); }
    // A context's registry as classRegistry finds it for code of that
    // context (null: code without one).
    RegisteredClassTable* classRegistryOf(SecurityContext* context, bool create);

private:
    CorePlayer& m_player;
    std::unique_ptr<RegisteredClassTable> m_classRegistry;
    // The domains' registries, each reached through its domain record
    // (which does not own it); kept until the player goes, so that a record
    // never points at a freed table.
    std::vector<std::unique_ptr<RegisteredClassTable>> m_domainClassRegistries;
};
