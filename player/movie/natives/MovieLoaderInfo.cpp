// player/movie/natives/MovieLoaderInfo.cpp: the LoaderInfo of a movie, and
// DisplayObject.loaderInfo, which answers the one of the object's root.
#include "player/movie/natives/MovieLoaderInfo.h"

#include "gen/platform/DisplayObject.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/domains/ApplicationDomainObject.h"
#include "player/movie/natives/LoaderInfoObject.h"
#include "player/movie/natives/LoaderMovieLoading.h"
#include "player/movie/natives/LoaderObject.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

namespace movieloaderinfo {

// Finds or makes the LoaderInfo of a movie, and keeps the movie's own one in a slot of the
// ScriptPlayer typed as a plain collector object. asInfo turns that slot back into a
// LoaderInfoObject, giving null for an empty one, and both the lookup and the stream callbacks
// read it that way. DisplayObject.loaderInfo walks from the root to its node, thread and movie and
// ends in the same lookup.
LoaderInfoObject* asInfo(VHgc::RCObject* held)
{
    return held ? dynamic_cast<LoaderInfoObject*>(static_cast<ScriptObject*>(held)) : nullptr;
}

// The movie's stream as its own LoaderInfo hears of it.
const ScriptPlayer::OwnInfoEvents kOwnInfoEvents = {
    [](VHgc::RCObject* held) {
        if (LoaderInfoObject* info = asInfo(held))
            info->dispatchProgress();
    },
    [](VHgc::RCObject* held, int32_t error) {
        if (LoaderInfoObject* info = asInfo(held))
            info->dispatchIOError(error);
    },
};

} // namespace movieloaderinfo

LoaderInfoObject* loaderInfoOfMovie(PlayerTvmCore* vm, ScriptPlayer* movie)
{
    if (!vm || !movie)
        return nullptr;
    // The Loader is asked first, so content it loaded answers its contentLoaderInfo even if the
    // movie also holds one of its own.
    if (LoaderObject* loader = LoaderObject::loaderOf(movie))
        return loader->getContentLoaderInfo();
    if (LoaderInfoObject* held = heldLoaderInfoOf(movie))
        return held;
    PlayerToplevel* toplevel = vm->getToplevel(movie);
    if (!toplevel)
        return nullptr;
    LoaderInfoObject* info = LoaderInfoObject::create(toplevel);
    // The movie's own domain: its toplevel's code, whoever asked first.
    PlayerCodeContext* code = toplevel->codeContext();
    // Without a code context the domain stays null too, and the LoaderInfo is still made and
    // attached.
    SecurityContext* context = code ? code->securityContext() : nullptr;
    ApplicationDomainObject* domain = code ? ApplicationDomainObject::wrap(toplevel, code->domainEnv(),
                                          toplevel, context, context ? context->getDomainRecord(0) : nullptr)
                                           : nullptr;
    info->attach(movie, nullptr, nullptr, domain, movie->rootAnnounced());
    // From here on a later request stops at heldLoaderInfoOf.
    movie->setLoaderInfoObject(info);
    ScriptPlayer::setOwnInfoEvents(&movieloaderinfo::kOwnInfoEvents);
    // The movie's root announcement makes a LoaderInfo made before it ready.
    installLoaderMovieLoading(vm);
    return info;
}

LoaderInfoObject* heldLoaderInfoOf(ScriptPlayer* movie)
{
    return movieloaderinfo::asInfo(movie ? movie->loaderInfoObject() : nullptr);
}

LoaderInfoObject* DisplayObject_get_loaderInfo(DisplayObjectObject* self, MethodEnv* env)
{
    BodyScope s(env);
    DisplayObjectObject* root = self->getRoot();
    SObject* node = root ? root->node() : nullptr;
    // An object without a root, or a root without a node or thread, passes a null movie on and so
    // answers null.
    ScriptThread* thread = node ? node->thread() : nullptr;
    return loaderInfoOfMovie(PlayerTvmCore::of(s.core()), thread ? thread->movie() : nullptr);
}

} // namespace tvmplus
