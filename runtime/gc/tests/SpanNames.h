// runtime/gc/tests/SpanNames.h: a telemetry session that records the names
// of the spans emitted while it is the collector's, in order.
#pragma once

#include "runtime/gc/TelemetrySpan.h"

#include <string>
#include <vector>

namespace VHgc {

struct SpanNames final : TelemetrySession {
    bool isRecording() const override { return true; }
    uint64_t spanStartValue() override { return 0; }
    void emitSpan(const char* name, uint64_t, uint64_t) override { names.emplace_back(name); }
    std::vector<std::string> names;
};

} // namespace VHgc
