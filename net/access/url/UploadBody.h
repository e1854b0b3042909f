// net/access/url/UploadBody.h
//
// UploadBody: the request body of one file upload. For a multipart upload
// it builds the content-type text, the bytes in front of the file (the
// "Filename" part, one part per URL variable and the file part's head) and
// the bytes behind it (the fixed "Upload" field and the closing
// delimiter); for an unencoded upload there is neither, and the body is the
// file alone. The file itself passes through one buffer of at most 32 KiB,
// never loaded whole.
//
// The URL variables are decoded with the player's URL decoder, which the
// player registers at start-up (setVariableDecoder); the movie's format
// version and the code-page setting choose its rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTFile;
class CTFileManager;

class UploadBody {
public:
    static constexpr size_t kMaxBuffer = 32768;

    using VariableDecoder = std::string (*)(const std::string& text, int32_t version, bool codePage);
    static void setVariableDecoder(VariableDecoder decoder);

    explicit UploadBody(CTFileManager& files);
    ~UploadBody();
    UploadBody(const UploadBody&) = delete;
    UploadBody& operator=(const UploadBody&) = delete;

    bool open(const std::string& path);
    // A buffer of min(file size, 32768) bytes (none for an empty file); one
    // of that size already present stays in use.
    bool setBufferSize(uint64_t fileSize);
    // The bytes of the last read still unsent, when there are any;
    // otherwise reads the next min(buffer size, remaining) bytes to the
    // buffer's start. The sender takes chunk() and then advance()s by what
    // it sent.
    size_t readChunk(uint64_t remaining);
    const uint8_t* chunk() const { return m_buffer.data() + m_position; }
    void advance(size_t count) { m_position += count; }
    size_t bufferSize() const { return m_buffer.size(); }

    // Only when there is no boundary yet.
    void makeBoundary();
    void setMultipartContentType();
    // The request's extra header lines, each "\r\nName: value".
    void appendContentType(const std::vector<std::pair<std::string, std::string>>& headers);
    // Unencoded: the caller's header text as it stands.
    void setContentType(const std::string& text);
    void buildPrefix(const std::string& fileName, const std::string& fieldName, const std::string& variables,
        int32_t version, bool codePage);
    void buildTrailer();

    const std::string& contentType() const { return m_contentType; }
    const std::string& prefix() const { return m_prefix; }
    const std::string& trailer() const { return m_trailer; }
    const std::string& boundary() const { return m_boundary; }
    uint64_t contentLength(uint64_t fileSize) const { return m_prefix.size() + fileSize + m_trailer.size(); }

private:
    std::string m_contentType;
    std::string m_prefix;
    std::string m_trailer;
    std::string m_boundary;
    std::vector<uint8_t> m_buffer;
    size_t m_filled = 0;
    size_t m_position = 0;
    std::unique_ptr<CTFile> m_file;
    CTFileManager& m_files;
};
