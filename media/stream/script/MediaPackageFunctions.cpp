// media/stream/script/MediaPackageFunctions.cpp
#include "media/stream/script/MediaPackageFunctions.h"

#include "gen/platform/Camera.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"

namespace tvmplus {

void MediaPackageFunctions::scanHardware(Toplevel* toplevel)
{
    // Through the class, as the package's script calls it.
    ScriptObject* cameras = platformlib::Camera_class<ClassClosure>(toplevel);
    callByDispatchId(toplevel, cameras, platformlib::CameraDispatch::class_scanHardware_);
}

} // namespace tvmplus
