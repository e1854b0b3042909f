// runtime/vm/core/UriCodec.h
//
// The text transforms behind the global functions encodeURI, decodeURI (and
// their component forms), escape and unescape, over 16-bit units. They
// know nothing of strings or errors: the URI forms answer false for
// malformed input, and the caller raises; no partial result is kept then.
#pragma once

#include <string>
#include <string_view>

namespace tvmplus {

struct UriOptions {
    // The component forms encode and decode the reserved characters
    // # $ & + , / : ; = ? @ too.
    bool component = false;
    // Content of newer versions: surrogate pairs encode as their code point
    // and four-byte sequences decode. Older content encodes a pair as a
    // 32-bit value of its own and refuses four-byte sequences.
    bool fullUnicode = false;
};

// Percent-escapes everything but the unreserved characters (and, without
// the component option, the reserved ones) as upper-case UTF-8 bytes.
// False for a lone surrogate.
bool encodeUri(std::u16string_view text, const UriOptions& options, std::string& out);

// Undoes encodeUri. False for a bad escape or an invalid UTF-8 sequence.
// Without the component option an escaped reserved character stays escaped.
bool decodeUri(std::u16string_view text, const UriOptions& options, std::u16string& out);

// A-Z a-z 0-9 @ * _ + - . / stay; units above 0xFF become %uXXXX; others %XX.
void escapeText(std::u16string_view text, std::string& out);

// Undoes escapeText; a "%" not followed by a complete escape stays as it is.
void unescapeText(std::u16string_view text, std::u16string& out);

} // namespace tvmplus
