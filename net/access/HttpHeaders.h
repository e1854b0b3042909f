// net/access/HttpHeaders.h
//
// HttpHeaders: a block of HTTP header lines kept as one text, each line
// ended by a line break (only the block's end is forced to CR LF). Script
// requests' headers, a posted body's content type and received responses'
// heads are all held in this form and read by name. A block with no text
// has no headers, which is not the same as an empty value.
//
// Also the request rules that read such blocks: whether a set of request
// headers is "simple" (needs no permission from the server), and whether a
// Referer may go with a request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HttpHeaders {
public:
    enum Form : int32_t {
        // The source is a block of header lines, as it is.
        kLines = 0,
        // The source is a content type: "Content-Type: " and it.
        kContentType = 1,
        // The source's first line (a response's status line, or a
        // request header text's content type) is left out.
        kAfterFirstLine = 2,
    };

    HttpHeaders() = default;
    // Null or empty source, an unknown form, or form 2 with nothing after
    // the first line: no headers.
    HttpHeaders(const char* source, int32_t form);
    HttpHeaders(const std::string& source, int32_t form)
        : HttpHeaders(source.c_str(), form)
    {
    }
    virtual ~HttpHeaders() = default;
    HttpHeaders(const HttpHeaders&) = default;
    HttpHeaders& operator=(const HttpHeaders&) = default;

    bool hasHeaders() const { return m_has; }
    // The block ("" when there are no headers).
    const std::string& text() const { return m_text; }
    // Every line's name (up to its first ':', untrimmed), in order; empty
    // when a line has no ':' or there are no headers.
    std::vector<std::string> getHeaderNames() const;
    // Appends the value of every line named name (ASCII case ignored),
    // joined with ", "; true when out is non-empty afterwards.
    bool getHeaderValue(const char* name, std::string& out) const;

private:
    std::string m_text;
    bool m_has = false;
};

// Whether each line of block is "Accept:", "Accept-Language:",
// "Content-Language:" or a "Content-Type:" of form data, multipart form
// data or plain text; isMultipart (when given) is set for multipart form
// data. An empty or absent block is simple.
bool isSimpleHeaderSet(const char* block, bool* isMultipart);
// Whether a request to url may carry referrer as its Referer: never from
// a secure page to one that is not, never from a local one.
bool shouldSendReferer(const std::string& url, const std::string& referrer);
