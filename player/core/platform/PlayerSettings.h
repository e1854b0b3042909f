// player/core/platform/PlayerSettings.h
//
// PlayerSettings: the user's privacy and media settings of one player, by
// domain. The store is a legacy object whose members are domain names ("*"
// for the global domain, which serves every movie), each holding a legacy
// object of that domain's settings. It lives in memory only: made on first
// use, filled with defaults on the first read, dropped at a reset, never
// written to disk. The decision hooks other subsystems ask answer fixed
// values on this platform.
//
// Used on the player's thread, inside its entry.
#pragma once

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <memory>

class CorePlayer;
class SecurityContext;
class TessicStack;

class PlayerSettings {
public:
    explicit PlayerSettings(CorePlayer* player);
    ~PlayerSettings();
    PlayerSettings(const PlayerSettings&) = delete;
    PlayerSettings& operator=(const PlayerSettings&) = delete;

    // Makes the store (an empty object) when there is none.
    void ensureRoot();
    // Writes each default of the global domain that is not there yet.
    void writeDefaults();
    bool hasRoot() const { return m_root != nullptr; }
    // Drops the store; the next access builds a fresh one with defaults.
    void releaseRoot();

    // The setting name of context's domain ("*" without a context);
    // undefined when the domain or the name is absent. A missing domain is
    // not created.
    ScriptAtom get(SecurityContext* context, const char* name);
    // Sets name in context's domain (made when absent) when force is set or
    // the name is absent.
    void put(SecurityContext* context, const char* name, ScriptAtom value, bool force);

    // Global-domain accessors: getters write the defaults first, setters
    // force.
    ScriptAtom getValue(const char* name);
    int32_t getInteger(const char* name);
    bool getBoolean(const char* name);
    void setValue(const char* name, ScriptAtom value);
    void setNumber(const char* name, double value);
    void setInteger(const char* name, int32_t value);
    void setBoolean(const char* name, bool value);

    // --- Decisions (fixed on this platform) ---------------------------------------
    bool isDeviceMuted(const char* /*domain*/, int /*device*/, int /*flag*/) const { return false; }
    // -2: no limit.
    int32_t storageLimitForDomain(const char* /*domain*/, SecurityContext* /*context*/) const { return -2; }
    // 3 would mean that the user trusts the path.
    int userLocalTrust() const { return 0; }
    // 0: the user made no choice; the administrator's setting applies.
    int localFileLegacyAction() const { return 0; }
    bool isStorageRestricted() const { return false; }
    bool isPeerUplinkDisallowed() const { return false; }
    void serviceNetwork() { }
    void viewResized() { }
    void crossSchemeCheckDone() { }

    // Shrinks stack back to depth, writing undefined into the freed slots.
    static void restoreValueStack(TessicStack& stack, uint32_t depth);

private:
    class Root;
    // The domain key's object, or null.
    class LegacyScriptObject* domainObject(SecurityContext* context, bool create);

    CorePlayer* m_player;
    std::unique_ptr<Root> m_root;
};
