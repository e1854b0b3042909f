// player/movie/natives/LoaderMovieLoading.cpp
#include "player/movie/natives/LoaderMovieLoading.h"

#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/movie/natives/LoaderObject.h"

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
    // The player's own root's LoaderInfo is made by the display objects'
    // loaderInfo, which tells it itself.
    void rootInitialised(ScriptPlayer*) override { }
};

} // namespace

void installLoaderMovieLoading(PlayerTvmCore* core)
{
    static LoaderMovieLoading loading;
    core->setMovieLoading(&loading);
}

} // namespace tvmplus
