// platform/linux/decoder/LibavCodecs.h
//
// What the host's libavcodec decoders share: a decoder context opened
// with the stream's configuration record as its extra data.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>

// A context for id, opened on one thread with config (length bytes, none
// when 0) as its extra data; null when libavcodec refuses.
AVCodecContext* openLibavDecoder(AVCodecID id, const uint8_t* config, int32_t length);
