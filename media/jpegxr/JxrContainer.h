// media/jpegxr/JxrContainer.h
//
// JxrContainer: the JPEG XR file container, a little-endian tagged-directory
// file whose directories say where the image-plane codestream (and a
// separate alpha plane) lie. Reading parses a whole file held in memory
// (every directory, every entry, every out-of-line value, all copied); the
// accessors then answer for one directory. Writing makes a file of one
// directory with a fixed set of entries, into whose output stream the
// encoder appends the image plane.
//
// The error is sticky: once set, every operation but create, destroy,
// error and readFromMemory returns at once with its failure value.
// Codes: -1 bad directory index, -2 too short or not this format,
// -4 read or seek beyond the data, -5 invalid format or state, -6 memory.
#pragma once

#include "media/jpegxr/JxrByteStream.h"

#include <cstdint>

namespace jpegxr {

struct JxrIfdEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint8_t ownsValue; // 1 when the values were loaded into a block of the entry's own
    union {
        uint8_t bytes[4];
        uint16_t shorts[2];
        uint32_t word;
        void* loaded;
    } value;
};

class JxrContainer {
public:
    static constexpr int kMaxDirectories = 64;

    static JxrContainer* create();
    static void destroy(JxrContainer* container);
    int32_t error() const { return m_error; }

    // Reading.
    int32_t readFromMemory(const uint8_t* data, int32_t length);
    int32_t directoryCount();
    int pixelFormatOf(int dir);
    uint32_t widthOf(int dir);
    uint32_t heightOf(int dir);
    uint32_t imageOffsetOf(int dir);
    uint32_t imageByteCountOf(int dir);
    uint32_t alphaOffsetOf(int dir);
    uint32_t alphaByteCountOf(int dir);
    uint8_t imageBandPresenceOf(int dir);
    uint8_t alphaBandPresenceOf(int dir);

    // Writing, in this order.
    int32_t beginWrite();
    int32_t addDirectory();
    void setPixelFormat(int index);
    int pixelFormat();
    void setImageSize(uint32_t width, uint32_t height);
    void setSeparateAlpha(bool flag);
    int32_t writeDirectory();
    JxrByteStream& output() { return m_output; }
    int32_t finishImagePlane();

private:
    JxrContainer() = default;
    ~JxrContainer();

    int32_t fail(int32_t code)
    {
        m_error = code;
        return code;
    }
    int32_t readDirectory(JxrInputStream& in, uint32_t offset, uint32_t length, uint32_t* next);
    int32_t loadValue(JxrInputStream& in, JxrIfdEntry& entry);
    const JxrIfdEntry* find(int dir, uint16_t tag) const;
    bool checkDirectory(int dir);
    uint32_t unsignedValueOf(int dir, uint16_t tag, bool optional);
    uint8_t bandPresenceOf(int dir, uint16_t tag);
    void writeEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value);
    void writeUInt32At(uint32_t position, uint32_t value);

    int32_t m_directoryCount = 0;
    uint32_t* m_entryCounts = nullptr;
    JxrIfdEntry** m_entryTables = nullptr;
    JxrOutputStream m_output;
    uint32_t m_writeStart = 0;
    uint32_t m_nextIfdPosition = 0;
    uint32_t m_imageByteCountPosition = 0;
    uint32_t m_imagePlaneStart = 0;
    uint32_t m_alphaByteCountPosition = 0;
    uint32_t m_alphaOffsetPosition = 0;
    uint32_t m_imagePlaneEnd = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint8_t m_guid[16] = {};
    bool m_separateAlpha = false;
    int32_t m_error = 0;
};

} // namespace jpegxr
