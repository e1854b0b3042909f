// media/stagevideo/StageVideoPlayback.h
//
// The streams' platform playback of a stage video: a stream on a null
// connection that a StageVideo of its player's stage shows plays its URL
// on that StageVideo's device-player plane (CTStageVideoView) instead of
// being decoded by the runtime. The plane is made on the first play, kept
// across plays and deleted when the stream goes; a close stops it and asks
// the view for a full redraw.
#pragma once

#include <cstdint>

class CTStageVideoView;
class NetStream;

// Registers the streams' hooks; called once at start-up.
void installStageVideoPlayback();

// The plane that plays stream now; null for none.
CTStageVideoView* stageVideoPlaneOf(const NetStream* stream);
