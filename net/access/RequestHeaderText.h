// net/access/RequestHeaderText.h
//
// The one header text of a request whose headers script code chose: every
// name and value checked, the names script code may not set refused, a
// repeated name folded into its first writing with the last value, and the
// result laid out as the content type followed by one "\r\n" name ": "
// value line per header (the layout HttpHeaders reads as kind 1).
//
// The caller decides what a refusal does: script requests raise an error
// naming the offending text, the legacy data loaders drop the pair.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct RequestHeaderText {
    // The header text; empty when refused.
    std::string text;
    // Set when a content type was taken explicitly (the separate one or a
    // "Content-Type" header).
    bool contentTypeGiven = false;
    // Raising mode only: the value, name or content type that was refused,
    // as the script wrote it.
    bool refused = false;
    std::string offending;
};

enum class HeaderRefusal {
    // The first offending entry stops the build (refused is set).
    Stop,
    // Offending pairs vanish; a bad content type keeps the default.
    Drop,
};

// Answers whether a header name (the tested copy, "_" written as "-") is
// refused; when given it replaces the built-in rules.
using HeaderNameFilter = std::function<bool(const std::string& testedName)>;

// contentType: the request's own content type ("" for none).
RequestHeaderText buildRequestHeaderText(const std::string& contentType,
    const std::vector<std::pair<std::string, std::string>>& headers, HeaderRefusal refusal,
    const HeaderNameFilter& filter = nullptr);

// Whether the built-in rules refuse the tested name (a "Sec-" prefix or one
// of the names of the transport's own headers, without regard to case).
bool isRefusedHeaderName(const std::string& testedName);
