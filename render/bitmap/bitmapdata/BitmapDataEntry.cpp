// render/bitmap/bitmapdata/BitmapDataEntry.cpp
#include "render/bitmap/bitmapdata/BitmapDataEntry.h"

#include "player/display/VectorDrawing.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"

namespace {

bool countsUsers(SBitmapCore* core)
{
    return dynamic_cast<BitmapDataCore*>(core) != nullptr;
}

void addUser(SBitmapCore* core, SObject* node, BitmapReference* reference)
{
    static_cast<BitmapDataCore*>(core)->addUser(node, reference);
}

void removeUser(SBitmapCore* core, SObject* node)
{
    static_cast<BitmapDataCore*>(core)->removeUser(node);
}

} // namespace

void installBitmapDataUsers()
{
    static const BitmapUserHooks hooks { countsUsers, addUser, removeUser };
    BitmapUserHooks::install(&hooks);
}
