// player/core/platform/LegacyCapabilities.h
//
// The legacy System.capabilities object and System.privateBytes: what the
// global object's set-up installs and the legacy native class of the
// capabilities query.
//
// The set-up gives the fresh capabilities object its defaults
// (setCapabilityDefaults), builds the server string, adds "Query" as a
// native function of kCapabilitiesNativeClass with method
// kCapabilitiesQuery, calls it once on the object and deletes it again; it
// then adds "privateBytes" to System (addPrivateBytesProperty).
#pragma once

#include <cstdint>

class CorePlayer;
class LegacyScriptObject;
struct LegacyNativeCall;

// The legacy native class number of capabilitiesNative, and its methods.
constexpr uint32_t kCapabilitiesNativeClass = 11;
enum : uint32_t {
    // On a legacy object this: the record's values, then the platform's.
    kCapabilitiesQuery = 0,
    // The platform globals' capability value, as a number.
    kCapabilitiesValue = 1,
};

// The dispatcher of kCapabilitiesNativeClass; other methods do nothing.
void capabilitiesNative(LegacyNativeCall& call);

// The members a new capabilities object has before its query runs, each
// with attributes 3 (not enumerated, not deletable).
void setCapabilityDefaults(LegacyScriptObject* capabilities);

// The platform's values on object, for the QMV version (which chooses the
// manufacturer); "screenDPI" replaces the record's, and "languages" is a
// new legacy array of the preferred languages.
void setPlatformCapabilityProperties(CorePlayer& player, LegacyScriptObject* object, int qmvVersion);

// System.privateBytes: a native property whose getter gives the process's
// private resident memory in bytes and whose setter does nothing.
bool addPrivateBytesProperty(LegacyScriptObject* system);
