// player/core/vm/PlayerZmfHooks.h
//
// registerPlayerZmfHooks: the player's answers to the codecs of script
// values (net/mediaserver/ZmfPlayerHooks.h), registered for the process by
// every player core as it is made. For a player's toplevel: instances of
// the legacy XML document class and of MovieClip (platform classes 376 and
// 512, subclasses included), a document's text (its string conversion), a
// new document parsed from text, and bridged errors handed to
// PlayerTvmCore::reportUncaughtErrorIn. Any other toplevel is left to the
// codecs' own behaviour.
#pragma once

namespace tvmplus {

void registerPlayerZmfHooks();

} // namespace tvmplus
