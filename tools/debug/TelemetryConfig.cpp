// tools/debug/TelemetryConfig.cpp
#include "tools/debug/TelemetryConfig.h"

#include "platform/ios/CTFileManager.h"
#include "player/core/platform/PlayerFileRoutines.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The file's keys, tried in this order with a case-blind prefix match. The
// threshold is not among them: a file leaves it at its default.
const char* const kFileKeys[] = { "TelemetryAddress", "TelemetryPassword", "SamplerEnabled", "Stage3DCapture",
    "DisplayObjectCapture", "CPUCapture", "ScriptObjectAllocationTraces", "AllGCAllocationTraces" };

const char* const kEnvironmentKeys[] = { "TelemetryAddress", "TelemetryPassword", "SamplerEnabled",
    "Stage3DCapture", "DisplayObjectCapture", "CPUCapture", "ScriptObjectAllocationTraces",
    "AllGCAllocationTraces", "GCAllocationTracesThreshold" };

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// An optional '-', then decimal digits up to the first other character;
// *digits tells whether there was any. Kept in 64 bits and clamped.
int64_t readDecimal(const char* text, bool* digits)
{
    bool negative = *text == '-';
    if (negative)
        ++text;
    int64_t value = 0;
    *digits = false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        *digits = true;
        if (value < 10000000000)
            value = value * 10 + (*text - '0');
    }
    return negative ? -value : value;
}

int32_t clampToInt32(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

void parseTelemetryAddress(TelemetryConfig& config, const char* value)
{
    if (!*value)
        return;
    const char* colon = std::strchr(value, ':');
    if (!colon) {
        config.address = value;
        return;
    }
    if (colon == value || std::strchr(colon + 1, ':'))
        return;
    bool digits = false;
    const int64_t port = readDecimal(colon + 1, &digits);
    if (!digits || colon[1] == '-' || port < 1 || port > 65535)
        return;
    config.address.setChars(value, int32_t(colon - value));
    config.port = int32_t(port);
}

void applyLine(TelemetryConfig& config, const char* line, const char* end)
{
    for (const char* key : kFileKeys) {
        const size_t keyLength = std::strlen(key);
        if (size_t(end - line) < keyLength)
            continue;
        size_t i = 0;
        while (i < keyLength && lower(line[i]) == lower(key[i]))
            ++i;
        if (i < keyLength)
            continue;
        const char* value = line + keyLength;
        while (value < end && (isBlank(*value) || *value == '='))
            ++value;
        const char* valueEnd = value;
        while (valueEnd < end && *valueEnd != '\r' && *valueEnd != '\n' && *valueEnd)
            ++valueEnd;
        while (valueEnd > value && isBlank(valueEnd[-1]))
            --valueEnd;
        config.setValue(key, std::string(value, valueEnd).c_str());
        return;
    }
}

bool readFile(TelemetryConfig& config, CTFileManager& files, const VexaFileString& path)
{
    size_t length = 0;
    char* text = readTextFile(files, path, &length);
    if (!text)
        return false;
    const char* end = text + length;
    bool atLineStart = true;
    for (const char* at = text; at < end && *at; ++at) {
        if (!atLineStart) {
            if (*at == '\r' || *at == '\n')
                atLineStart = true;
            continue;
        }
        if (*at == '#') {
            atLineStart = false;
        } else if (isLetter(*at)) {
            applyLine(config, at, end);
            atLineStart = false;
        }
    }
    VHgc::systemFree(text);
    return true;
}

} // namespace

bool isTelemetryTruthWord(const char* text)
{
    if (!text)
        return false;
    for (const char* word : { "1", "true", "yes", "on" })
        if (std::strcmp(text, word) == 0)
            return true;
    return false;
}

void TelemetryConfig::setValue(const char* key, const char* value)
{
    if (!key || !value)
        return;
    const bool truth = isTelemetryTruthWord(value);
    const bool standby = std::strcmp(value, "standby") == 0;
    if (std::strcmp(key, "TelemetryAddress") == 0) {
        parseTelemetryAddress(*this, value);
    } else if (std::strcmp(key, "TelemetryPassword") == 0) {
        password = value;
    } else if (std::strcmp(key, "Stage3DCapture") == 0) {
        stage3DCapture = truth || standby;
    } else if (std::strcmp(key, "SamplerEnabled") == 0) {
        samplerEnabled = truth || standby;
    } else if (std::strcmp(key, "DisplayObjectCapture") == 0) {
        displayObjectCapture = truth;
    } else if (std::strcmp(key, "CPUCapture") == 0) {
        cpuCapture = truth;
    } else if (std::strcmp(key, "ScriptObjectAllocationTraces") == 0) {
        scriptObjectAllocationTraces = truth;
    } else if (std::strcmp(key, "AllGCAllocationTraces") == 0) {
        allGCAllocationTraces = truth;
    } else if (std::strcmp(key, "GCAllocationTracesThreshold") == 0) {
        bool digits = false;
        gcAllocationTracesThreshold = clampToInt32(readDecimal(value, &digits));
    }
}

void readTelemetryConfig(TelemetryConfig& config, CTFileManager& files)
{
    VexaFileString directory;
    if (files.getBundleDirectory(directory) && !directory.isEmpty()) {
        for (const char* name : { ".telemetry.cfg", "telemetry.cfg" }) {
            VexaFileString path = directory;
            path.appendComponent(name);
            if (readFile(config, files, path))
                return;
        }
    }
    for (const char* key : kEnvironmentKeys)
        config.setValue(key, std::getenv(key));
}
