// media/stream/decode/ThreadedDecoder.h
//
// ThreadedDecoder: the decoder a stream normally uses, a wrapper in front
// of the software video decoders and the audio decoder. It lists the
// codecs those take (video 2 to 6, no AVC; PCM, from which any other
// sound format reaches it through the stream's separate audio decoder)
// and marks itself as the threaded wrapper.
//
// The decoders behind it, its threads and its frame pool are not built
// yet: it takes what it is given and lets it go, so a stream with it runs
// on its own clock and shows no picture.
#pragma once

#include "media/stream/decode/MediaDecoder.h"

class ThreadedDecoder final : public MediaDecoder {
public:
    static ThreadedDecoder* create() { return new ThreadedDecoder; }

    bool getCapabilities(VideoOutputHost* host, DecoderCapabilities& caps) override;
    bool configure(CodecRecord& codecs, AudioFormatRecord& audioFormat) override;
    bool push(MediaSample* sample, bool final) override;
    void endOfData() override;

    DecoderClient* client() const { return m_client; }

private:
    ThreadedDecoder() = default;
    DecoderClient* m_client = nullptr;
};
