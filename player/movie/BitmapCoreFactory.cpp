// player/movie/BitmapCoreFactory.cpp
#include "player/movie/BitmapCoreFactory.h"

namespace {

// Holds one program-wide factory pointer, null until registered; a later registration replaces the
// earlier one.
BitmapCoreFactory g_factory = nullptr;

} // namespace

void setBitmapCoreFactory(BitmapCoreFactory factory)
{
    g_factory = factory;
}

BitmapCoreFactory bitmapCoreFactory()
{
    return g_factory;
}
