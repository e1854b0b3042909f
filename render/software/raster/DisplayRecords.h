// render/software/raster/DisplayRecords.h
//
// Registers the raster's edge and fill records with the display list
// (player/display/RasterRecordHooks.h), which makes them while it turns
// shapes into render data. installSoftwareRaster calls it.
#pragma once

void installDisplayRecords();
