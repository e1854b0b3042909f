// platform/ios/text/StaticDeviceText.h
//
// The platform's device-font drawer of static text (DefineText whose fonts
// name device fonts), registered with the display list's render passes.
#pragma once

void installStaticDeviceText();
