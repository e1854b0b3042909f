// media/sound/G711.h
//
// The G.711 sample converters (codecs 7, A-law, and 8, mu-law) on 16-bit
// linear samples: A-law keeps the top 13 bits and inverts the even bits
// (0x55); mu-law keeps the top 14 bits, adds the bias 33 in those units,
// clips at 8159 and inverts every bit. Decoded A-law reaches +-32256,
// mu-law +-32124.
#pragma once

#include <cstdint>

namespace G711 {

uint8_t linearToALaw(int16_t sample);
int16_t aLawToLinear(uint8_t code);
uint8_t linearToMuLaw(int16_t sample);
int16_t muLawToLinear(uint8_t code);

} // namespace G711
