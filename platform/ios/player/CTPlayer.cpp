// platform/ios/player/CTPlayer.cpp
#include "platform/ios/player/CTPlayer.h"

#include "player/core/net/URLRequest.h"

#include "platform/ios/ElapsedMillis.h"
#include "platform/ios/player/CTTestClock.h"

#include <algorithm>

CTPlayer::CTPlayer(CTGlobals* globals, VHgc::GC* gc, void* /*startArgument*/)
    : CorePlayer(globals, gc)
{
    // Relative URLs of the device's content resolve against the root URL.
    setBaseURLOverride(".");
}

void CTPlayer::navigateWindow(URLRequest* request)
{
    auto text = [](const char* value) { return std::string(value ? value : ""); };
    m_navigations.push_back({ text(request->url()), text(request->target()), text(request->data()),
        text(request->headers()), request->method });
}

CTPlayer::~CTPlayer()
{
    // Teardown runs while the platform player's answers still hold.
    cleanup();
}

CorePlayer* CTPlayer::create(CTGlobals* globals, VHgc::GC* gc, void* startArgument)
{
    return new CTPlayer(globals, gc, startArgument);
}

int32_t CTPlayer::clock()
{
    return m_testClock ? m_testClock->now() : getElapsedMillis();
}

bool CTPlayer::allowsBackgroundExecution()
{
    for (const std::string& mode : m_backgroundModes)
        if (mode == "audio" || mode == "location")
            return true;
    return false;
}

void CTPlayer::reportRunStatistics(int kind)
{
    if (kind == 1 || kind == 2)
        writeRunSummary();
}

const char* CTPlayer::localizedText(int id)
{
    auto found = m_localizedTexts.find(id);
    return found == m_localizedTexts.end() ? "" : found->second.c_str();
}
