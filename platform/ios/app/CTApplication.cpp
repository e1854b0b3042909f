// platform/ios/app/CTApplication.cpp
#include "platform/ios/app/CTApplication.h"

namespace ctapplication {
CTApplication* g_shared = nullptr;
} // namespace ctapplication

CTApplication::CTApplication(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        m_arguments.emplace_back(argv[i] ? argv[i] : "");
    ctapplication::g_shared = this;
}

CTApplication::~CTApplication()
{
    if (ctapplication::g_shared == this)
        ctapplication::g_shared = nullptr;
}

CTApplication* CTApplication::shared()
{
    return ctapplication::g_shared;
}
