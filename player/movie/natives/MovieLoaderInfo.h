// player/movie/natives/MovieLoaderInfo.h
//
// The LoaderInfo that describes a movie: a Loader's contentLoaderInfo for
// the content it loaded, else the movie's own, made once (on the first
// request, attached to the movie with its own application domain) and
// kept with the movie, so every object of the movie answers the same one.
#pragma once

class ScriptPlayer;

namespace tvmplus {

class LoaderInfoObject;
class PlayerTvmCore;

// Null without a movie or without a toplevel for it. A LoaderInfo made
// after the movie's root was announced is ready at once.
LoaderInfoObject* loaderInfoOfMovie(PlayerTvmCore* vm, ScriptPlayer* movie);
// The movie's own LoaderInfo when one was made, else null.
LoaderInfoObject* heldLoaderInfoOf(ScriptPlayer* movie);

} // namespace tvmplus
