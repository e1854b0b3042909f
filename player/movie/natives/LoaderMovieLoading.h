// player/movie/natives/LoaderMovieLoading.h
//
// What the VM binding's per-frame step tells of constructed movie roots: a
// Loader's content movie hands its root (an image's bitmap) to the Loader
// and initialises it once the frame's constructions have run; the player's
// own movie makes its LoaderInfo ready. Installed in the core when the
// first Loader or movie LoaderInfo is made; it keeps no state of its own
// (a movie names its Loader through its loader hook, its own LoaderInfo
// through its counted field).
#pragma once

namespace tvmplus {

class PlayerTvmCore;

void installLoaderMovieLoading(PlayerTvmCore* core);

} // namespace tvmplus
