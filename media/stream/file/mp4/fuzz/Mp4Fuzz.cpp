// media/stream/file/mp4/fuzz/Mp4Fuzz.cpp
//
// libFuzzer target of the MP4 container: any bytes are parsed whole with
// their length known and unknown and in growing pieces, every sample is
// taken from the sequence and read into its media message (timed text and
// images into their data messages), onMetaData is built in both
// encodings, the XMP scan runs, and a seek lands in the index. A refusal
// is an answer; a crash, a sanitizer report, a hang or a leak is a fault.
//
// Fuzz build (scripts/fuzz.sh): target Mp4Fuzz.
// Seeds: media/stream/file/mp4/fuzz/Mp4/seeds.
#include "media/stream/file/mp4/Mp4ByteSource.h"
#include "media/stream/file/mp4/Mp4DataMessages.h"
#include "media/stream/file/mp4/Mp4FileReader.h"
#include "media/stream/file/mp4/Mp4Parser.h"
#include "media/stream/file/mp4/XmpScanner.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mp4MemorySource source(data, size);
    const volatile uint8_t stop = 0;

    // In pieces: a download that arrives a quarter at a time.
    {
        Mp4Parser parser;
        for (int piece = 1; piece <= 4; ++piece) {
            source.setAvailable(int64_t(size) * piece / 4);
            if (parser.parse(source, &stop, int64_t(size), -1) || parser.malformed())
                break;
        }
    }
    source.setAvailable(int64_t(size));
    // A movie of millions of samples from a few bytes of tables is valid;
    // its index is left to the tests so that each input stays quick.
    {
        Mp4Parser parser;
        if (parser.parse(source, &stop, int64_t(size), -1) && parser.totalSampleCount() > (int64_t(1) << 20))
            return 0;
    }
    for (int64_t length : { int64_t(size), int64_t(-1) }) {
        for (bool zmf3 : { false, true }) {
            Mp4FileReader reader(zmf3);
            reader.scanXmp(source, &stop, length);
            if (reader.xmp().found())
                reader.xmp().buildXmpMessage(zmf3);
            if (reader.open(source, &stop, length) != Mp4FileReader::Open::Ready)
                continue;
            DataMessageWriter::buildMetaData(reader.parser(), zmf3);
            std::vector<Mp4Message> messages;
            size_t budget = 4096;
            while (budget-- && reader.readNext(source, messages))
                messages.clear();
            const std::vector<Mp4IndexEntry>& index = reader.index();
            reader.seek(source, index[index.size() / 2].time);
            reader.readNext(source, messages);
        }
    }
    return 0;
}
