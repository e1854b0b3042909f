// tools/telemetry/tests/SamplerTestSupport.h: a VM core the samplers read,
// whose stack and names the test sets, and a stream they write to.
#pragma once

#include "tools/telemetry/MemoryTelemetrySampler.h"
#include "tools/telemetry/tests/TlmTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

class FakeSamplerCore final : public telemetry::MemorySamplerCore {
public:
    void requestSample() override { pending = true; }
    void clearSampleRequest() override { pending = false; }
    bool hasNoScriptFrames() override { return stack.empty(); }
    int32_t callStackMethods(const void** methods, int32_t max) override
    {
        const int32_t n = int32_t(stack.size());
        for (int32_t i = 0; i < n && i < max; ++i)
            methods[i] = stack[size_t(i)];
        return n > max ? max + 1 : n;
    }
    std::string methodName(const void* method) override
    {
        return "m" + std::to_string(reinterpret_cast<uintptr_t>(method) / 16);
    }
    std::string typeClassName(uintptr_t typeRecord) override
    {
        askedTypes.push_back(typeRecord);
        return "Widget";
    }
    uint32_t objectMemorySize(const void*) override { return 48; }
    uint32_t blockItemSize(const void*) override { return 64; }

    // Frames innermost first, of the methods "m1", "m2", "m3", ...
    void setDepth(int depth)
    {
        stack.clear();
        for (int i = 1; i <= depth; ++i)
            stack.push_back(reinterpret_cast<const void*>(uintptr_t(i) * 16));
    }

    std::vector<const void*> stack;
    std::vector<uintptr_t> askedTypes;
    bool pending = false;
};

struct SamplerStream {
    SamplerStream() { telemetry.open(); }
    // The records sent since the last call, after the stream's three
    // opening ones. (The whole stream is decoded each time: its strings and
    // traits are sent once and referred to after.)
    std::vector<std::string> sent()
    {
        telemetry.flush();
        std::vector<std::string> lines = recordLines(transport.sent);
        const size_t from = std::max<size_t>(seen, 3);
        seen = lines.size();
        return std::vector<std::string>(lines.begin() + std::min(from, lines.size()), lines.end());
    }
    size_t seen = 0;
    RecordingTransport transport;
    ClockedTelemetry telemetry { transport };
};
