// runtime/gc/tests/SpanNames.h: telemetry sessions that record, in order,
// the names of the spans emitted while they are the collector's, or the
// spans valued by a text as "name text".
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

struct TextSpans final : TelemetrySession {
    bool isRecording() const override { return true; }
    uint64_t spanStartValue() override { return 0; }
    void emitSpan(const char*, uint64_t, uint64_t) override { }
    void emitTextSpan(const char* name, uint64_t, const char* text) override
    {
        spans.push_back(std::string(name) + " " + text);
    }
    std::vector<std::string> spans;
};

} // namespace VHgc
