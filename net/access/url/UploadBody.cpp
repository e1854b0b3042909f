// net/access/url/UploadBody.cpp: the multipart pieces in the order they go
// out, the boundary and the chunked read of the file.
#include "net/access/url/UploadBody.h"

#include "platform/ios/CTFile.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/ElapsedMillis.h"
#include "player/core/base/TRandomFast.h"

#include <algorithm>
#include <atomic>

namespace {

// Builds the text around an uploaded file and feeds the file itself through one small buffer. The
// boundary has to be made first, because the content type, the prefix and the trailer each copy it
// in. The body then goes out as prefix, file chunks and trailer, with readChunk and advance
// sharing the buffer's fill and read positions. The decoder is one pointer for all uploads, atomic
// so that it can be set on one thread and read on another.
std::atomic<UploadBody::VariableDecoder> g_decoder { nullptr };

const char kCrLf[] = "\r\n";

} // namespace

void UploadBody::setVariableDecoder(VariableDecoder decoder)
{
    g_decoder = decoder;
}

UploadBody::UploadBody(CTFileManager& files)
    : m_files(files)
{
}

UploadBody::~UploadBody()
{
    if (m_file)
        m_file->close();
}

bool UploadBody::open(const std::string& path)
{
    m_file = m_files.openForRead(VexaFileString(path.c_str()));
    return m_file != nullptr;
}

bool UploadBody::setBufferSize(uint64_t fileSize)
{
    const size_t size = size_t(std::min<uint64_t>(fileSize, kMaxBuffer));
    // A buffer of the right size is left alone, together with any unsent bytes in it.
    if (m_buffer.size() != size) {
        m_buffer.assign(size, 0);
        m_filled = 0;
        m_position = 0;
    }
    return true;
}

size_t UploadBody::readChunk(uint64_t remaining)
{
    if (m_position < m_filled)
        return m_filled - m_position;
    m_position = 0;
    m_filled = 0;
    if (!m_file || m_buffer.empty())
        return 0;
    // Capped by remaining, so a file that has grown since it was measured does not send more than
    // was announced. 0 means that no bytes were had.
    m_filled = m_file->read(m_buffer.data(), size_t(std::min<uint64_t>(m_buffer.size(), remaining)));
    return m_filled;
}

void UploadBody::makeBoundary()
{
    if (!m_boundary.empty())
        return;
    // Ten dashes and ten groups of three characters make 40 in all.
    m_boundary.assign(10, '-');
    int32_t s = integerNoiseHash(getElapsedMillis());
    for (int step = 0; step < 10; ++step) {
        // Each step uses the low three bits. For 5 (binary 101) bit 0 is set, giving 'D' + 5 =
        // 'I'; bit 1 is clear, giving 'e' + 5 = 'j'; then the digit '5'. Only ASCII letters and
        // digits can come out.
        const int a = s & 7;
        m_boundary.push_back(char((s & 1) ? 'D' + a : 'a' + a));
        m_boundary.push_back(char((s & 2) ? 'F' + a : 'e' + a));
        m_boundary.push_back(char('0' + a));
        s >>= 3; // keeps the sign
    }
}

void UploadBody::setMultipartContentType()
{
    // Assigns the whole text, so appendContentType has to come after it.
    m_contentType = "multipart/form-data; boundary=" + m_boundary;
}

void UploadBody::appendContentType(const std::vector<std::pair<std::string, std::string>>& headers)
{
    for (const auto& [name, value] : headers)
        m_contentType += kCrLf + name + ": " + value;
}

void UploadBody::setContentType(const std::string& text)
{
    m_contentType = text;
}

void UploadBody::buildPrefix(const std::string& fileName, const std::string& fieldName,
    const std::string& variables, int32_t version, bool codePage)
{
    const std::string delimiter = "--" + m_boundary + kCrLf;
    m_prefix = delimiter + "Content-Disposition: form-data; name=\"Filename\"\r\n\r\n" + fileName + kCrLf;
    // Read once, so that all variables of one body go through the same decoder. Without one they
    // go out as they stand.
    const VariableDecoder decode = g_decoder;
    size_t start = 0;
    while (start < variables.size()) {
        size_t end = variables.find('&', start);
        if (end == std::string::npos)
            end = variables.size();
        // Split before decoding, so that an escaped "&" or "=" stays inside its value. "a=1&b&c=2"
        // makes parts for a and c only, and "x=a=b" gives x the value "a=b".
        const std::string piece = variables.substr(start, end - start);
        start = end + 1;
        const size_t equals = piece.find('=');
        std::string name = piece.substr(0, equals);
        std::string value = equals == std::string::npos ? std::string() : piece.substr(equals + 1);
        if (decode) {
            name = decode(name, version, codePage);
            value = decode(value, version, codePage);
        }
        // A variable without a name or a value makes no part.
        if (name.empty() || value.empty())
            continue;
        m_prefix
            += delimiter + "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + kCrLf;
    }
    // The file's part comes last and ends with the blank line, so the file's bytes follow the
    // prefix directly.
    m_prefix += delimiter + "Content-Disposition: form-data; name=\"" + fieldName + "\"; filename=\""
        + fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
}

void UploadBody::buildTrailer()
{
    // The first line break ends the file's part; the "--" after the last boundary closes the whole
    // body.
    m_trailer = std::string(kCrLf) + "--" + m_boundary + kCrLf
        + "Content-Disposition: form-data; name=\"Upload\"\r\n\r\nSubmit Query\r\n--" + m_boundary + "--";
}
