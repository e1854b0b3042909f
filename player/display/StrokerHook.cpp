// player/display/StrokerHook.cpp: the registered stroker maker.
#include "player/display/StrokerHook.h"

#include "player/display/StrokeSink.h"

#include <atomic>

namespace {

std::atomic<StrokerMaker> g_maker { nullptr };

} // namespace

void setStrokerMaker(StrokerMaker maker)
{
    g_maker.store(maker);
}

StrokerMaker strokerMaker()
{
    return g_maker.load();
}
