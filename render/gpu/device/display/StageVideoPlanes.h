// render/gpu/device/display/StageVideoPlanes.h
//
// The display side of the view's stage video (StageVideoHooks.h): a GL
// display context offers one hardware plane (its GLStageVideoPlane), other
// contexts none; planes are attached through the context and placed as
// stage planes; views without hardware planes get a SoftwareVideoPlane.
#pragma once

// Registers the functions; called once at start-up.
void installStageVideoPlanes();
