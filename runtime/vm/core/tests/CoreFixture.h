// runtime/vm/core/tests/CoreFixture.h
//
// A process heap, an entry frame, a collector and a test host core (the
// host operations recorded instead of raising script errors) per test, and
// helpers to make strings from literals.
//
// Collections in these tests are non-incremental and scan no stack, so only
// roots (the core itself) keep objects alive, and the reap that starts each
// collection frees every counted object that no counted reference holds.
// The intern tables are weak: their entries outlive reaps, not collections.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

class TestHostCore : public TvmCore {
public:
    explicit TestHostCore(VHgc::GC* gc, int32_t series = 0)
        : TvmCore(gc, series)
    {
    }

    int32_t getDefaultApiVersion() override { return defaultApiVersion; }
    void interrupt(MethodEnv* env, int32_t reason) override
    {
        interrupts.push_back(reason);
        if (onInterrupt)
            onInterrupt(env, reason);
    }
    void stackOverflow(MethodEnv* env) override
    {
        ++stackOverflows;
        if (onStackOverflow)
            onStackOverflow(env);
    }
    void initStackLimit() override { ++stackLimitInits; }
    void afterCatch(int32_t catchKind) override { afterCatchKinds.push_back(catchKind); }

    int32_t defaultApiVersion = 0;
    std::vector<int32_t> interrupts;
    // Runs after an interrupt is recorded; a test's hook may raise the
    // host's error, as a real host does.
    std::function<void(MethodEnv*, int32_t)> onInterrupt;
    // The same after a stack overflow is counted.
    std::function<void(MethodEnv*)> onStackOverflow;
    int stackOverflows = 0;
    int stackLimitInits = 0;
    std::vector<int32_t> afterCatchKinds;
};

// The heap, entry frame and collector a core stands on.
class CollectorForTests {
public:
    CollectorForTests()
    {
        VHgc::GCHeapSettings heapSettings;
        heapSettings.hardLimit = ~size_t(0); // the environment must not leak in
        heapSettings.softLimit = 0;
        VHgc::GCHeap::create(heapSettings);
        m_frame = std::make_unique<VHgc::EnterFrame>();
        m_gc = makeGC();
    }
    ~CollectorForTests()
    {
        m_gc.reset();
        m_frame.reset();
        VHgc::GCHeap::destroy();
    }
    static std::unique_ptr<VHgc::GC> makeGC()
    {
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        return std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
    }
    VHgc::GC* gc() { return m_gc.get(); }

private:
    std::unique_ptr<VHgc::EnterFrame> m_frame;
    std::unique_ptr<VHgc::GC> m_gc;
};

class CoreFixture : public ::testing::Test {
protected:
    CoreFixture()
        : m_core(std::make_unique<TestHostCore>(m_collector.gc()))
    {
    }
    ~CoreFixture() override { m_core.reset(); }

    TestHostCore* core() { return m_core.get(); }
    VHgc::GC* gc() { return m_collector.gc(); }
    // A full collection that scans no stack.
    void collect() { gc()->collect(false, true); }
    // The moment of a collection at which the core's presweep runs: after
    // marking what the roots reach, before sweeping. The marks are dropped
    // afterwards instead of sweeping, so the test's own objects stay valid.
    void markAndPresweep()
    {
        gc()->startIncrementalMark();
        gc()->markRoots(false, 0);
        gc()->markRoots(false, 1);
        gc()->drainMarkStack();
        core()->presweep();
        gc()->abandonMarking();
    }

    // A dynamic 8-bit string (never a canonical one, never interned).
    String* latin1(const char* text, int32_t extra = 0)
    {
        const int32_t n = int32_t(std::char_traits<char>::length(text));
        return String::createDynamic(gc(), text, n, String::kWidth8, false, extra);
    }
    // A dynamic 16-bit string.
    String* wide(const std::u16string& units)
    {
        return String::createDynamic(gc(), units.data(), int32_t(units.size()), String::kWidth16, false);
    }
    String* utf8(const std::string& bytes, int32_t width = String::kWidthAuto, bool strict = false)
    {
        return String::createUTF8(core(), reinterpret_cast<const uint8_t*>(bytes.data()),
            int32_t(bytes.size()), width, false, strict);
    }
    static std::u16string unitsOf(const String* s)
    {
        std::u16string out;
        for (int32_t i = 0; i < s->length(); ++i)
            out.push_back(char16_t(s->charCodeAt(i)));
        return out;
    }
    static std::string textOf(const String* s)
    {
        std::string out;
        for (int32_t i = 0; i < s->length(); ++i)
            out.push_back(char(s->charCodeAt(i)));
        return out;
    }

private:
    CollectorForTests m_collector;
    std::unique_ptr<TestHostCore> m_core;
};

} // namespace tvmplus
