// The keys of "vh.cfg", the developer's switches.
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/ConfigFile.h"
#include "player/core/platform/ConfigKeyTable.h"

namespace {

using Config = PlayerConfiguration;

// Letters, digits, '-', '.' and '_', with no "..": a plain name inside the
// log directory.
bool isSafeLogFileName(const VexaString& name)
{
    // Two dots in a row are refused anywhere, so "a..b" fails as "../x.txt" does; an empty name
    // fails too.
    if (name.length() == 0 || VexaString::findSubstring(name.c_str(), ".."))
        return false;
    for (const char* c = name.c_str(); *c; ++c) {
        // A slash is not in the set, so "a/b.txt" is refused, and so is any byte of a multi-byte
        // UTF-8 character.
        bool allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')
            || *c == '-' || *c == '.' || *c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

// A row names a configuration field directly, or gives a function when the value belongs
// elsewhere, depends on other state or needs a follow-up step. Keys match as prefixes, so a new
// key that begins another one has to stand after it.
const ConfigKey kUserKeys[] = {
    // "PolicyFileLog" also begins "PolicyFileLogAppend": the longer key first.
    { "PolicyFileLogAppend", &Config::policyFileLogAppend },
    { "PolicyFileLog", &Config::policyFileLog },
    { "ErrorReportingEnable", &Config::errorReportingEnable },
    { "SecurityDialogReportingEnable", &Config::securityDialogReportingEnable },
    { "TraceOutputFileEnable", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            // Once the host forces tracing, the line is ignored and the field keeps its value.
            if (!g.forcedTraceMode())
                g.config().traceOutputFileEnable = v.asBool();
        } },
    { "TraceOutputFileName", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            VexaString name = v.asString();
            // A host trace path makes the name irrelevant, and a refused name leaves the earlier
            // one in place.
            if (g.hostTracePath().isEmpty() && isSafeLogFileName(name))
                g.config().traceFileName.set(name.c_str());
        } },
    { "TraceOutputBuffered", &Config::traceOutputBuffered },
    { "MaxWarnings", nullptr, &Config::maxWarnings },
    { "TX3Trace", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.vmSettings().traceLevel = v.asInt(); } },
    { "GCStats", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.collectorSettings().gcStats = v.asBool(); } },
    { "TX3Sampling", &Config::sampling },
    { "TX3AutoStartSampling", &Config::autoStartSampling },
    { "TX3AllocationTracking", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.vmSettings().allocationTracking = v.asBool(); } },
    { "EnableIncrementalValidation", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            // This goes to the collector's settings, not to the player configuration.
            g.collectorSettings().incrementalValidation = v.asBool();
        } },
    { "DisableIncrementalGC", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.collectorSettings().incremental = !v.asBool(); } },
    { "DisableDRC", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            // The key is a negative and the field a positive: "DisableDRC=1" stores false,
            // "DisableDRC=0" stores true.
            g.collectorSettings().deferredReferenceCounting = !v.asBool();
        } },
    { "EnableLeakFile", &Config::enableLeakFile },
    { "UseBrokerProcess", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.setBrokerMode(v.asInt()); } },
    { "DisableMulticoreRenderer", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            // The value is stored first because applyMulticoreSwitch takes no argument to receive
            // it.
            g.config().disableMulticoreRenderer = v.asBool();
            g.applyMulticoreSwitch();
        } },
    { "PreloadQmv", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            // Repeated lines add up instead of replacing one another, and the last one read ends
            // at the front.
            g.config().preloadMovies.pushFront(v.asString().c_str());
        } },
    { "SuppressDebuggerExceptionDialogs", &Config::suppressDebuggerExceptionDialogs },
    { "VXEShowFontFallbackEnable", &Config::showFontFallback },
    { "VXEShowFontFallbackColor", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.config().fontFallbackColor = v.asHexInt(); } },
};

} // namespace

void applyUserConfigKey(CTGlobals& globals, const char* key, const char* text, size_t length)
{
    // The table reader takes the end of the text as a pointer one past its last byte, not as a
    // length.
    applyConfigKey(kUserKeys, globals, key, text + length);
}
