// player/core/net/URLDecoding.h
//
// The one-unit decoder of URL-encoded text shared by variables loads, the
// root movie's parameters and URL comparison, and the print-command test
// of navigation URLs.
//
// decodeURLChar reads one unit of a NUL-terminated text at p and appends
// its decoded bytes to out; it answers the position after the unit, which
// is never past the terminating NUL: an escape cut short by the end of the
// text is dropped up to the end.
#pragma once

#include <cstdint>
#include <string>

class VexaString;

struct URLDecodeOptions {
    int version = 10;
    // Bytes of 0x80 and above are plain bytes, not UTF-8 sequences.
    bool raw = false;
    // "%00" stays as its three characters (always from version 9 on).
    bool keepNul = false;
    // '+' stays '+', and escapes of '%', '&', '+' and '=' stay escaped.
    bool keepSeparators = false;
    // Runs of escapes are bytes of the system code page, converted to UTF-8.
    bool codePageRuns = false;
};

const char* decodeURLChar(const char* p, VexaString& out, const URLDecodeOptions& options);
// The whole text decoded unit by unit.
void decodeURLText(const char* text, VexaString& out, const URLDecodeOptions& options);
// The bytes of a multi-byte escaped text: runs of whole escapes become
// their bytes (converted from the system code page with convertRuns); a '%'
// with a non-digit, or with a digit and a non-digit, goes with them, and an
// escape cut short by the end goes up to the end. convertAll converts the
// whole result from the code page instead.
std::string unescapeMultiByteText(const std::string& text, bool convertRuns, bool convertAll);
// One name or value of an upload's URL variables, by the rules of the
// caller's content version and code-page setting (the upload body's decoder).
std::string decodeUploadVariable(const std::string& text, int32_t version, bool codePage);
// Begins, after leading white space and ignoring case, with "Print:" or
// "PrintAsBitmap:".
bool isPrintCommand(const char* url);
