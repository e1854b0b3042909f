// render/3d/ktf/tests/KtfWriter.h: texture container files for the tests
// and the fuzz seeds: either header form, any version, sections of the
// version's length width, and LZMA planes (5 properties bytes, then the
// raw stream).
#pragma once

#include <lzma.h>

#include <cstdint>
#include <vector>

namespace ktftest {

class KtfWriter {
public:
    // The long form carries the version; the short form's sections take
    // the width of the version the reader is given (sectionVersion).
    KtfWriter(bool longForm, uint8_t version, uint8_t format, uint8_t log2Width, uint8_t log2Height,
        uint8_t mips, uint8_t sectionVersion = 0)
        : m_longForm(longForm)
        , m_wide((longForm ? version : sectionVersion) != 0)
    {
        m_bytes = { 'K', 'T', 'F' };
        if (longForm) {
            m_bytes.insert(m_bytes.end(), { 0xAB, 0xCD, 0xEF, 0xFF, version, 0, 0, 0, 0 });
        } else {
            for (int i = 0; i < (m_wide ? 4 : 3); ++i)
                m_bytes.push_back(0);
        }
        m_lengthAt = longForm ? 8 : 3;
        m_bytes.insert(m_bytes.end(), { format, log2Width, log2Height, mips });
    }

    KtfWriter& section(const std::vector<uint8_t>& data)
    {
        const uint32_t n = uint32_t(data.size());
        if (m_wide)
            m_bytes.push_back(uint8_t(n >> 24));
        m_bytes.insert(m_bytes.end(), { uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n) });
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }
    KtfWriter& empty(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            section({});
        return *this;
    }

    std::vector<uint8_t> finish() const
    {
        std::vector<uint8_t> out = m_bytes;
        const uint32_t length = uint32_t(out.size()) - (m_longForm ? 12 : (m_wide ? 7 : 6));
        const int width = m_longForm || m_wide ? 4 : 3;
        for (int i = 0; i < width; ++i)
            out[m_lengthAt + i] = uint8_t(length >> (8 * (width - 1 - i)));
        return out;
    }

private:
    bool m_longForm;
    bool m_wide;
    size_t m_lengthAt = 3;
    std::vector<uint8_t> m_bytes;
};

// An LZMA plane of raw: the properties, then the stream without a size.
inline std::vector<uint8_t> lzmaPlane(const std::vector<uint8_t>& raw)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_filter filters[2] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    std::vector<uint8_t> out(5 + raw.size() * 2 + 1024);
    lzma_properties_encode(&filters[0], out.data());
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return {};
    stream.next_in = raw.data();
    stream.avail_in = raw.size();
    stream.next_out = out.data() + 5;
    stream.avail_out = out.size() - 5;
    while (lzma_code(&stream, LZMA_FINISH) == LZMA_OK) { }
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    return out;
}

} // namespace ktftest
