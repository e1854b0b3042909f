// render/bitmap/bitmapdata/BitmapDataEntry.h: registers bitmap data's
// user table with the display list's bitmap references, at start-up.
#pragma once

void installBitmapDataUsers();
