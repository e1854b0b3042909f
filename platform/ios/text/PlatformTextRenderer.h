// platform/ios/text/PlatformTextRenderer.h
//
// PlatformTextRenderer: the platform's device for classic text fields, the
// EDevice that measures device-font runs with the font engine over the
// face its format's PlatformFont opens. Widths and metrics are in layout
// units: twips scaled by the field's text-to-device matrix.
//
// installPlatformTextRenderer registers it and PlatformFont as the
// factories every field and character format then uses.
#pragma once

#include "text/classic/EDevice.h"

struct DeviceFontFace;

class PlatformTextRenderer final : public EDevice {
public:
    explicit PlatformTextRenderer(RichEdit* owner)
        : EDevice(owner)
    {
    }

protected:
    double deviceMeasureRun(TextRunChars chars, const uint16_t* next, int32_t count, double x) override;
    void deviceFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle) override;

private:
    DeviceFontFace* selectedFace();
    // |size| twips over the face's em, scaled by the field's matrix.
    double unitsToLayout(double designUnits, bool vertical) const;
};

void installPlatformTextRenderer();
