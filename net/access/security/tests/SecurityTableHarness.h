// net/access/security/tests/SecurityTableHarness.h: a heap, an entry frame
// and a collector, a table over them and a host that records what the
// table tells it (security traces, prompts, stored settings, navigations).
#pragma once

#include "net/access/security/SecurityContextTable.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCInitialSettings.h"

#include <memory>
#include <string>
#include <vector>

// Gives a test a working security table without a real player around it. The table puts its
// questions to the host, which answers from public fields that a test may change at any point, and
// what the table reports is appended to vectors as single lines of text. The harness builds the
// heap, entry frame, collector, host and table in that order, because each later part relies on
// earlier ones, and takes them down in reverse.
class RecordingSecurityHost : public SecurityTableHost {
public:
    explicit RecordingSecurityHost(VHgc::GC* gc)
        : m_gc(gc)
    {
    }
    VHgc::GC* securityGC() override { return m_gc; }
    std::string settingsUrlPrefix() override { return prefix; }
    std::string settingsBaseUrl() override { return "https://settings.example"; }
    bool localSecurityEnforced() override { return enforced; }
    int32_t legacyLocalFileAction() override { return legacyAction; }
    bool authorFlag() override { return author; }
    bool traceActive() override { return tracing; }
    // Null arguments are left out together with their space: id 7 with "x" and null gives "7 x",
    // and so does null with "x".
    void traceSecurity(int32_t id, const char* a, const char* b) override
    {
        std::string line = std::to_string(id);
        if (a)
            line += std::string(" ") + a;
        if (b)
            line += std::string(" ") + b;
        traces.push_back(line);
    }
    bool scriptReady() override { return true; }
    int32_t askLocalAccess(const char* path, const char* target, bool) override
    {
        // Both pointers must be non-null, since they go straight into a std::string. The flag is
        // not recorded.
        prompts.push_back(std::string(path) + " " + target);
        return promptAnswer;
    }
    void storeSetting(const char* key, const std::string& value) override
    {
        stored.push_back(std::string(key) + "=" + value);
    }
    void navigate(const std::string& url, const char* window) override
    {
        navigations.push_back(url + " " + window);
    }
    std::string applicationId() override { return appId; }
    std::string secondaryId() override { return secondId; }

    std::string prefix = "https://settings.example/vexaplayer/";
    bool enforced = true;
    int32_t legacyAction = 0;
    bool author = false;
    bool tracing = true;
    int32_t promptAnswer = 0;
    std::string appId, secondId;
    std::vector<std::string> traces, prompts, stored, navigations;

private:
    // Not owned; the harness keeps the collector alive until the host is gone.
    VHgc::GC* m_gc;
};

class SecurityTableHarness {
public:
    SecurityTableHarness()
    {
        VHgc::GCHeapSettings heapSettings;
        // The largest size_t value, so in practice no hard limit.
        heapSettings.hardLimit = ~size_t(0);
        heapSettings.softLimit = 0;
        VHgc::GCHeap::create(heapSettings);
        m_frame = std::make_unique<VHgc::EnterFrame>();
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        m_gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        host = std::make_unique<RecordingSecurityHost>(m_gc.get());
        table = std::make_unique<SecurityContextTable>(host.get());
    }
    ~SecurityTableHarness()
    {
        // The explicit resets are needed: left to member order, m_gc and m_frame would be
        // destroyed before table and host, which are declared first. The heap goes last because
        // the collector was built on it.
        table.reset();
        host.reset();
        m_gc.reset();
        m_frame.reset();
        VHgc::GCHeap::destroy();
    }
    VHgc::GC* gc() { return m_gc.get(); }

    std::unique_ptr<RecordingSecurityHost> host;
    std::unique_ptr<SecurityContextTable> table;

private:
    std::unique_ptr<VHgc::EnterFrame> m_frame;
    std::unique_ptr<VHgc::GC> m_gc;
};
