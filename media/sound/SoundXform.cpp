// media/sound/SoundXform.cpp
#include "media/sound/SoundXform.h"

#include "runtime/vm/core/IntegerConversion.h"

namespace {

// Converts between script Numbers and integer hundredths, naming each field because the two
// structs order their matrix entries differently. Fractions of a hundredth are lost on the way in:
// 0.999 becomes 99 and comes back as 0.99.
int32_t hundredths(double value)
{
    return tvmplus::doubleToInt32(value * 100);
}

} // namespace

SoundXform soundTransformToXform(const SoundTransformValues& v)
{
    SoundXform x;
    x.volume = hundredths(v.volume);
    x.leftToLeft = hundredths(v.leftToLeft);
    x.rightToLeft = hundredths(v.rightToLeft);
    x.leftToRight = hundredths(v.leftToRight);
    x.rightToRight = hundredths(v.rightToRight);
    return x;
}

SoundTransformValues xformToSoundTransform(const SoundXform& x)
{
    SoundTransformValues v;
    v.volume = x.volume / 100.0;
    v.leftToLeft = x.leftToLeft / 100.0;
    v.leftToRight = x.leftToRight / 100.0;
    v.rightToRight = x.rightToRight / 100.0;
    v.rightToLeft = x.rightToLeft / 100.0;
    return v;
}
