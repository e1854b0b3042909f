// tools/debug/TelemetryConfig.h
//
// TelemetryConfig: where telemetry goes and what it captures. It comes from
// the telemetry configuration file in the application bundle directory
// (".telemetry.cfg", else "telemetry.cfg"), or, without a readable file,
// from the process environment (the same key names). Nothing else can set
// it: settings that any other application could leave for this one (a
// shared pasteboard) are never read, since they name the host the player
// would connect to. Telemetry starts only when an address is configured.
#pragma once

#include "player/core/base/VexaString.h"

#include <cstdint>

class CTFileManager;

struct TelemetryConfig {
    bool stage3DCapture = false;
    bool displayObjectCapture = false;
    bool samplerEnabled = false;
    bool cpuCapture = false;
    bool scriptObjectAllocationTraces = false;
    bool allGCAllocationTraces = false;
    int32_t gcAllocationTracesThreshold = 1024;
    VexaString address;
    int32_t port = 7934;
    VexaString password;

    bool hasAddress() const { return address.length() > 0; }
    // Applies one key (exact, case-sensitive); unknown keys and null
    // arguments do nothing.
    void setValue(const char* key, const char* value);
};

// "1", "true", "yes" or "on", exactly.
bool isTelemetryTruthWord(const char* text);

// Fills config (holding the defaults) from the first readable file, else
// from the environment.
void readTelemetryConfig(TelemetryConfig& config, CTFileManager& files);
