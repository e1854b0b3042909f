// media/stream/script/MediaPackageFunctions.h
//
// MediaPackageFunctions: the functions of the media package outside any
// class.
#pragma once

namespace tvmplus {

class Toplevel;

class MediaPackageFunctions {
public:
    // Looks again for the device's cameras (Camera's own scan).
    static void scanHardware(Toplevel* toplevel);
};

} // namespace tvmplus
