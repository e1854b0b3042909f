// render/bitmap/filters/natives/FilterProperties.h
//
// FilterProperties: the property natives several filter classes declare,
// one implementation each, working on whatever record the object's
// record() answers (every record with the field has it under the same
// name). The conversions are the setters' own, so a constructor argument
// and a later assignment are converted alike:
//   blurX, blurY   below 0 stores 0, above 255 stores 255, NaN is kept;
//   quality        clamped to 0..15;
//   angle          degrees in, stored as fmod(value, 360) in radians;
//   color          the low 24 bits replaced, the alpha byte kept;
//   alpha          the alpha byte: 0 below 0 or NaN, else trunc(min(v, 1) x 255);
//   strength       trunc(v x 256) saturated, clamped to 0..65280 (8.8 fixed);
//   type           "inner", "outer", any other string "full"; null raises 2007;
//   colors, alphas, ratios  the gradient stops, each setter rebuilding the ramp.
#pragma once

#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/natives/FilterObjects.h"

#include <cstdint>

namespace tvmplus {

class ArrayObject;
class PlayerToplevel;
class String;

namespace filterconv {

double clampBlur(double value);
int32_t clampQuality(int32_t value);
double degrees(double radians);
double radians(double degrees);
uint32_t withRgb(uint32_t color, uint32_t rgb);
double alphaOf(uint32_t color);
uint32_t withAlpha(uint32_t color, double alpha);
double strengthOf(int32_t strength);
int32_t fixedStrength(double value);
String* typeName(PlayerToplevel* toplevel, const SDropShadowFilter& record);
void setType(PlayerToplevel* toplevel, SDropShadowFilter& record, String* value);
ArrayObject* gradientColors(PlayerToplevel* toplevel, const SGradientFilter& record);
ArrayObject* gradientAlphas(PlayerToplevel* toplevel, const SGradientFilter& record);
ArrayObject* gradientRatios(PlayerToplevel* toplevel, const SGradientFilter& record);
void setGradientColors(PlayerToplevel* toplevel, SGradientFilter& record, ArrayObject* value);
void setGradientAlphas(PlayerToplevel* toplevel, SGradientFilter& record, ArrayObject* value);
void setGradientRatios(PlayerToplevel* toplevel, SGradientFilter& record, ArrayObject* value);

} // namespace filterconv

class FilterProperties {
public:
    template <class Self> static double getBlurX(Self* self) { return self->record()->blurX; }
    template <class Self> static void setBlurX(Self* self, double value)
    {
        self->record()->blurX = filterconv::clampBlur(value);
    }
    template <class Self> static double getBlurY(Self* self) { return self->record()->blurY; }
    template <class Self> static void setBlurY(Self* self, double value)
    {
        self->record()->blurY = filterconv::clampBlur(value);
    }
    template <class Self> static int32_t getQuality(Self* self) { return self->record()->quality; }
    template <class Self> static void setQuality(Self* self, int32_t value)
    {
        self->record()->quality = filterconv::clampQuality(value);
    }
    template <class Self> static double getDistance(Self* self) { return self->record()->distance; }
    template <class Self> static void setDistance(Self* self, double value)
    {
        self->record()->distance = value;
    }
    template <class Self> static double getAngle(Self* self)
    {
        return filterconv::degrees(self->record()->angle);
    }
    template <class Self> static void setAngle(Self* self, double value)
    {
        self->record()->angle = filterconv::radians(value);
    }
    template <class Self> static uint32_t getColor(Self* self) { return self->record()->color & 0xFFFFFF; }
    template <class Self> static void setColor(Self* self, uint32_t value)
    {
        self->record()->color = filterconv::withRgb(self->record()->color, value);
    }
    template <class Self> static double getAlpha(Self* self)
    {
        return filterconv::alphaOf(self->record()->color);
    }
    template <class Self> static void setAlpha(Self* self, double value)
    {
        self->record()->color = filterconv::withAlpha(self->record()->color, value);
    }
    template <class Self> static double getStrength(Self* self)
    {
        return filterconv::strengthOf(self->record()->strength);
    }
    template <class Self> static void setStrength(Self* self, double value)
    {
        self->record()->strength = filterconv::fixedStrength(value);
    }
    template <class Self> static bool getInner(Self* self) { return self->record()->inner != 0; }
    template <class Self> static void setInner(Self* self, bool value)
    {
        self->record()->inner = value ? 1 : 0;
    }
    template <class Self> static bool getKnockout(Self* self) { return self->record()->knockout != 0; }
    template <class Self> static void setKnockout(Self* self, bool value)
    {
        self->record()->knockout = value ? 1 : 0;
    }
    template <class Self> static String* getType(Self* self)
    {
        return filterconv::typeName(self->playerToplevel(), *self->record());
    }
    template <class Self> static void setType(Self* self, String* value)
    {
        filterconv::setType(self->playerToplevel(), *self->record(), value);
    }
    template <class Self> static ArrayObject* getColors(Self* self)
    {
        return filterconv::gradientColors(self->playerToplevel(), *self->record());
    }
    template <class Self> static void setColors(Self* self, ArrayObject* value)
    {
        filterconv::setGradientColors(self->playerToplevel(), *self->record(), value);
    }
    template <class Self> static ArrayObject* getAlphas(Self* self)
    {
        return filterconv::gradientAlphas(self->playerToplevel(), *self->record());
    }
    template <class Self> static void setAlphas(Self* self, ArrayObject* value)
    {
        filterconv::setGradientAlphas(self->playerToplevel(), *self->record(), value);
    }
    template <class Self> static ArrayObject* getRatios(Self* self)
    {
        return filterconv::gradientRatios(self->playerToplevel(), *self->record());
    }
    template <class Self> static void setRatios(Self* self, ArrayObject* value)
    {
        filterconv::setGradientRatios(self->playerToplevel(), *self->record(), value);
    }
};

} // namespace tvmplus
