// platform/api/webview/PageView.cpp: the host's page-view maker and the
// list of page views shown over the stage.
#include "platform/api/webview/PageView.h"

namespace {
PageViewMaker g_maker = nullptr;
}

void setPageViewMaker(PageViewMaker maker)
{
    g_maker = maker;
}

std::unique_ptr<PageView> makePageView(CorePlayer* player)
{
    return g_maker ? g_maker(player) : nullptr;
}

std::vector<PageView*>& attachedPageViews()
{
    static std::vector<PageView*> views;
    return views;
}
