// game/core/StreetBackdrop.h: the backdrops the day's scenes and the lobby
// screens share: the street outside the parlour as the scenes that open and
// close a day show it (its vector layers set to the month, drawn once into
// bitmaps at the display's upscale, capped, and put in the layers' places);
// the lobby clip dressed with the player's decoration; and the tint of grey
// art to a colour.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <string>

namespace tvmplus {

class ScriptObject;
class Toplevel;

namespace game {

// scene: a scene object with gameObj, clip, clipTargetX, clipY,
// largestBitmapWidth, backdropDrawMaxUpscale and the backdrop fields.
void drawOpeningStreet(Toplevel* t, ScriptObject* scene);
// The closing look: no middle-ground bitmap; the middle ground and the open
// sign are drawn with the background.
void drawClosingStreet(Toplevel* t, ScriptObject* scene);
// The closing look's two bitmaps drawn ahead, from a street of their own,
// at the closing scene's own geometry as its class gives it; kept in the
// heads-up display's slots until drawClosingStreet takes them (when drawn
// from what it would draw from) or the display is destroyed.
void drawClosingStreetAhead(Toplevel* t, ScriptObject* hud);
void dropClosingStreetAhead(Toplevel* t, ScriptObject* hud);
// One frame of the street's slide: in to clipTargetX behind the left blur,
// or (leaving) out to clipEndX behind the right one, then screenFinished.
// scene: a day scene with clip, masterClip, blurClip, clipTargetX, clipEndX
// and isUsingLeavingBlur; module: the game module (its off-screen edges).
void slideStreet(Toplevel* t, ScriptObject* scene, Atom module, bool leaving);
// A ColorTransform whose red, green and blue multipliers are the colour's
// bytes over 255.
Atom tintTransform(Toplevel* t, double colour);
// The lobby clip's wall and floor pieces on the chosen designs, its trim in
// the chosen colour and its masks on the wall and floor parts.
void dressLobby(Toplevel* t, Atom lobby, Atom userData, int wallPieces, int floorPieces);
// What dressLobby reads of the save record, as one text: two lobbies dressed
// from the same looks are the same picture.
std::string lobbyLooks(Toplevel* t, Atom userData);

} // namespace game
} // namespace tvmplus
