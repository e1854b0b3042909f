// runtime/vm/core/TvmCoreServices.cpp: the services a host makes for its
// core: the execution manager, the sampler and the verbose-only rules.
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodSelectionRule.h"

namespace tvmplus {

// Supplies a core's execution manager and samplers and decides which methods get verbose output.
// The sampler and the telemetry target are installed separately, yet both setters recompute one
// shared call-stack flag, and samplerSafePoint later polls whichever of the two is present.
// Verbose rules are parsed from the configuration text when first needed and kept for later
// queries.
std::unique_ptr<ExecutionManager> TvmCore::createExecMgr()
{
    return std::make_unique<ExecutionPolicy>();
}

Sampler* TvmCore::createSampler()
{
    // Repeated calls return the sampler already held, so samples it has gathered are not lost.
    if (!m_sampler)
        adoptSampler(std::make_unique<Sampler>(this));
    return m_sampler.get();
}

void TvmCore::adoptSampler(std::unique_ptr<Sampler> sampler)
{
    m_sampler = std::move(sampler);
    // Recomputed from all three users, since a debugger or telemetry target may still need the
    // call stack when the sampler goes.
    m_keepsCallStack = m_debugger || m_sampler || m_telemetrySampler;
}

void TvmCore::setTelemetrySampler(TelemetrySampleTarget* sampler)
{
    m_telemetrySampler = sampler;
    m_keepsCallStack = m_debugger || m_sampler || m_telemetrySampler;
    // With no target left, a request still pending would have nobody to serve it.
    if (!sampler)
        clearSampleRequest();
}

void TvmCore::samplerSafePoint()
{
    if (m_sampler)
        m_sampler->sample();
    if (m_telemetrySampler && m_telemetrySamplePending.load(std::memory_order_relaxed))
        m_telemetrySampler->takeTelemetrySample();
}

bool TvmCore::isSelectedForVerbose(const MethodInfo* method)
{
    if (m_verboseOnlyRules.empty()) {
        const char* cursor = m_config.verboseOnlyRuleText;
        for (;;) {
            if (*cursor == '"' || *cursor == ',')
                ++cursor;
            if (*cursor == '\0')
                break;
            std::unique_ptr<MethodSelectionRule> rule = MethodSelectionRule::parse(this, cursor, ',');
            if (rule)
                m_console.writeCString("verbose only for ").writeCString(rule->describe().c_str());
            else
                m_console.writeCString("warning: not able to parse verbose only rule :").writeCString(cursor);
            m_console.writeCString("\n");
            // A rule that failed to parse is stored as null, which keeps the list non-empty, so
            // the text is not parsed and warned about again on the next call. The matching loop
            // skips nulls.
            m_verboseOnlyRules.push_back(std::move(rule));
            // On to the comma that ends the rule, which is passed over.
            while (*cursor != '\0' && *cursor != ',')
                ++cursor;
            if (*cursor == ',')
                ++cursor;
        }
    }
    for (const auto& rule : m_verboseOnlyRules)
        if (rule && rule->matches(method))
            return true;
    return false;
}

} // namespace tvmplus
