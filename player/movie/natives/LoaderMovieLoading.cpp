// player/movie/natives/LoaderMovieLoading.cpp
#include "player/movie/natives/LoaderMovieLoading.h"

#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/movie/natives/LoaderInfoObject.h"
#include "player/movie/natives/LoaderObject.h"
#include "player/movie/natives/MovieLoaderInfo.h"

namespace tvmplus {

namespace {

class LoaderMovieLoading final : public PlayerTvmCore::MovieLoading {
public:
    bool isPlaceholder(ScriptPlayer*) override { return false; }
    bool hasLoader(ScriptPlayer* movie) override { return LoaderObject::loaderOf(movie) != nullptr; }
    void setLoaderContent(ScriptPlayer* movie, ScriptObject* content) override
    {
        if (LoaderObject* loader = LoaderObject::loaderOf(movie))
            if (auto* object = dynamic_cast<DisplayObjectObject*>(content))
                loader->contentReady(object);
    }
    void loaderContentInitialised(ScriptPlayer* movie) override
    {
        if (LoaderObject* loader = LoaderObject::loaderOf(movie))
            loader->init();
    }
    // The player's own movie has no Loader: its LoaderInfo, when a display
    // object asked for it before, is ready once its root is made (one made
    // later is ready at once).
    void rootInitialised(ScriptPlayer* movie) override
    {
        if (LoaderInfoObject* info = heldLoaderInfoOf(movie))
            info->setReady();
    }
};

} // namespace

void installLoaderMovieLoading(PlayerTvmCore* core)
{
    static LoaderMovieLoading loading;
    core->setMovieLoading(&loading);
}

} // namespace tvmplus
