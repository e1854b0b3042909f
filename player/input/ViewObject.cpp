// player/input/ViewObject.cpp: a view's life, its client, render mode and
// full-screen answers.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/input/IMEClient.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptObject.h"

const char* const View::kRenderModeNames[6] = { "auto", "cpu", "gpu", "direct", "windowless", "transparent" };

View::View(CorePlayer* player, DisplayList* list)
    : m_player(player)
    , m_list(list)
    , m_client(std::make_unique<ViewClient>())
{
    m_heldRoot = std::make_unique<VHgc::GCRoot>(player->gc(), &m_held, sizeof(m_held));
}

View::~View()
{
    // The placeholders' planes need the view and its display context.
    releaseStageVideoNodes();
    releaseDisplayContext(kNoError);
    cacheClientVector(nullptr);
    setIMEClient(nullptr);
}

void View::setClient(std::unique_ptr<ViewClient> client)
{
    // The old client goes first: its vector described its own device.
    m_client = client ? std::move(client) : std::make_unique<ViewClient>();
    m_list->setViewClient(m_client.get());
    cacheClientVector(nullptr);
}

void View::cacheClientVector(tvmplus::ScriptObject* vector)
{
    if (vector == m_held.clientVector)
        return;
    if (vector)
        tvmplus::retainCounted(vector);
    tvmplus::ScriptObject* old = m_held.clientVector;
    m_held.clientVector = vector;
    if (old)
        tvmplus::releaseCounted(old);
}

int32_t View::getRenderMode() const
{
    // Read from the player on first use: the main list's view is made
    // while the player itself is being built.
    return m_renderMode >= 0 ? m_renderMode : m_player->getRenderMode();
}

bool View::isFullScreen() const
{
    return m_client->isFullScreen();
}

void View::viewPixelSize(int32_t out[2]) const
{
    const SRECT fit = m_client->getFitRect();
    const bool empty = fit.isEmpty() || fit.xmax < fit.xmin || fit.ymax < fit.ymin;
    out[0] = empty ? 0 : saturateInt32(int64_t(fit.xmax) - fit.xmin);
    out[1] = empty ? 0 : saturateInt32(int64_t(fit.ymax) - fit.ymin);
}

SRECT View::stageContentRect() const
{
    const ScriptPlayer* movie = m_list->rootMovie();
    SRECT rect;
    if (movie && movie->stageWidth() > 0 && movie->stageHeight() > 0)
        rect = SRECT { 0, movie->stageWidth(), 0, movie->stageHeight() };
    return rect;
}
