// player/display/StrokerHook.cpp: the registered stroker makers.
#include "player/display/StrokerHook.h"

#include "player/display/StrokeSink.h"

#include <atomic>

namespace {

// Holds two independent process-wide slots, one per maker type, which setters overwrite and
// getters read atomically without a lock.
std::atomic<StrokerMaker> g_maker { nullptr };
std::atomic<ChainStrokerMaker> g_chainMaker { nullptr };

} // namespace

void setStrokerMaker(StrokerMaker maker)
{
    g_maker.store(maker);
}

StrokerMaker strokerMaker()
{
    // Null before the first store or after storing null, so test the result before calling it.
    return g_maker.load();
}

void setChainStrokerMaker(ChainStrokerMaker maker)
{
    g_chainMaker.store(maker);
}

ChainStrokerMaker chainStrokerMaker()
{
    return g_chainMaker.load();
}
