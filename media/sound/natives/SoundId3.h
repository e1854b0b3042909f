// media/sound/natives/SoundId3.h
//
// Sound.id3's object: an ID3Info with the version 1 block's fields (when
// the MP3 data is complete and ends with one), then the version 2 tag's
// text frames over them, each frame setting its friendly property and one
// named by its id; every comment also joins the Array "COMM".
#pragma once

#include "media/sound/SoundDefinition.h"

#include <cstdint>
#include <vector>

namespace tvmplus {

class ScriptObject;
class Toplevel;

ScriptObject* makeId3Info(
    Toplevel* toplevel, const SoundDefinition& definition, const std::vector<uint8_t>& received);

} // namespace tvmplus
