// render/bitmap/bitmapdata/BitmapDataEntry.h: registers script bitmap data
// with the code below it, at start-up: the display list's bitmap
// references count themselves in the cores' user tables, and the player's
// toplevel and the Bitmap class recognise BitmapData objects.
#pragma once

void installBitmapData();
