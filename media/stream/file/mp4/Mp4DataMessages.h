// media/stream/file/mp4/Mp4DataMessages.h: the data messages a played MP4
// file delivers to script code: onMetaData from the parsed movie,
// onTextData and onImageData from single samples, and the writer the XMP
// scanner's onXMPData uses too.
//
// Every message is a ZMF0 handler name and one ECMA array of properties;
// in a ZMF3 data message a leading 0 comes first and images travel as ZMF3
// byte arrays. An empty result means there is nothing to deliver.
#pragma once

#include "media/stream/file/mp4/Mp4Parser.h"

#include <cstdint>
#include <string_view>
#include <vector>

class DataMessageWriter {
public:
    explicit DataMessageWriter(bool zmf3)
        : m_zmf3(zmf3)
    {
    }

    static std::vector<uint8_t> buildMetaData(const Mp4Parser& parser, bool zmf3);
    static std::vector<uint8_t> buildTextData(
        const Mp4Parser& parser, uint32_t track, const uint8_t* sample, uint32_t size, bool zmf3);
    static std::vector<uint8_t> buildImageData(
        const Mp4Parser& parser, uint32_t track, const uint8_t* sample, uint32_t size, bool zmf3);

    void begin(std::string_view handler);
    void writeByte(uint8_t value) { m_buffer.push_back(value); }
    void writeKey(std::string_view key);
    // Stored text as a string value: big-endian UTF-16 with its byte-order
    // mark becomes UTF-8, a 0xFF 0xFF start is written empty.
    void writeString(std::string_view text);
    void writeNumber(double value);
    void writeNumberProperty(std::string_view key, double value);
    void writeStringProperty(std::string_view key, std::string_view text);
    void writeU29(uint32_t value);
    void writeU16(uint32_t value);
    void writeU32(uint32_t value);
    void beginList(uint32_t count);
    void beginObject() { writeByte(3); }
    void endObject();
    void beginStrictArray(uint32_t count);
    void writeByteArray(const uint8_t* bytes, size_t length);
    bool zmf3() const { return m_zmf3; }
    std::vector<uint8_t> take() { return std::move(m_buffer); }

private:
    bool m_zmf3;
    std::vector<uint8_t> m_buffer;
};

std::string fourccToText(uint32_t code);
std::string languageCodeToText(uint32_t code);
