// runtime/gc/tests/CollectorHost.h: a process heap, an entry frame and a
// collector entered on this thread, for tests of code that lives on
// collected memory but brings its own fixture.
//
// The heap ignores limits from the environment. Collections are
// non-incremental unless the test asks otherwise, so what survives depends
// only on roots and the stack. Destruction runs in reverse order of
// construction: the scope is left, the collector destroyed, the heap last.
#pragma once

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"

#include <memory>

namespace VHgc {

class CollectorHost {
public:
    explicit CollectorHost(GCMode mode = GCMode::NonIncremental)
    {
        GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        GCHeap::create(settings);
        m_frame = std::make_unique<EnterFrame>();
        GCInitialSettings gcSettings;
        gcSettings.mode = mode;
        m_gc = std::make_unique<GC>(GCHeap::instance(), gcSettings);
        m_enter = std::make_unique<GCEnterScope>(m_gc.get());
    }
    ~CollectorHost()
    {
        m_enter.reset();
        m_gc.reset();
        m_frame.reset();
        GCHeap::destroy();
    }
    CollectorHost(const CollectorHost&) = delete;
    CollectorHost& operator=(const CollectorHost&) = delete;

    GC* gc() const { return m_gc.get(); }

private:
    std::unique_ptr<EnterFrame> m_frame;
    std::unique_ptr<GC> m_gc;
    std::unique_ptr<GCEnterScope> m_enter;
};

} // namespace VHgc
