// text/engine/natives/FontResolution.h
//
// The font a FontDescription stands for. Its name list is split at commas
// (pieces trimmed of blanks, empty ones skipped) and tried in order: with
// the embedded-compact lookup in the root movie's DefineFont4 fonts (in the
// description's style, or the movie's other styles), with the device
// lookup among the device's fonts after the engine's generic names are
// mapped. The first font found is the answer; when none is, the text
// layout context's built-in fallback font.
#pragma once

namespace fontengine {
struct FontInstance;
}

class ScriptPlayer;

namespace tvmplus {

class FontDescriptionObject;
class PlayerToplevel;

// The movie whose font tables the text engine asks: the root movie, or
// the running code's own when the player has none.
ScriptPlayer* fontMovieOf(PlayerToplevel* toplevel);

// Errors of the engine (the fallback font that does not open) are raised
// through toplevel.
fontengine::FontInstance* resolveFontDescription(
    PlayerToplevel* toplevel, FontDescriptionObject* description);

} // namespace tvmplus
