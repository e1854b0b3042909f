// player/core/vm/NativeOverlays.h
//
// Native overlays (a StageText's native view, laid over the stage) follow
// the stage's scale and offset: after a display list is resized the core
// calls the refresh its owner registered (text/engine/input, at start-up)
// with the list's stage, before content hears "resize".
#pragma once

namespace tvmplus {

class ScriptObject;

using NativeOverlayRefresh = void (*)(ScriptObject* stage);

// The last registration wins; null withdraws it.
void registerNativeOverlayRefresh(NativeOverlayRefresh refresh);
// Nothing without a registration or a stage.
void refreshNativeOverlays(ScriptObject* stage);

} // namespace tvmplus
