// player/display/StrokerHook.h
//
// The line stroker belongs to the raster, which sits above the display
// list; the raster registers a maker here at start-up, and the render-data
// build asks it for one stroker per node build. Without a maker strokes are
// dropped, as they are for clipping layers.
#pragma once

#include <cstdint>
#include <memory>

class CorePlayer;
class SObject;
class StrokeSink;
struct REdge;

// A stroker that adds its outlines to node's edges at the raster scale of
// node's target; null when none can be made.
using StrokerMaker = std::unique_ptr<StrokeSink> (*)(CorePlayer* player, SObject* node);

void setStrokerMaker(StrokerMaker maker);
StrokerMaker strokerMaker();

// A stroker that adds its outlines to the chain at head, in twips (raster
// scale 1, no display list). Measuring a drawing's exact bounds strokes
// through it, so that joins and caps count as drawn; null when none can be
// made.
using ChainStrokerMaker = std::unique_ptr<StrokeSink> (*)(CorePlayer* player, REdge** head);

void setChainStrokerMaker(ChainStrokerMaker maker);
ChainStrokerMaker chainStrokerMaker();
