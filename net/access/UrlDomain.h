// net/access/UrlDomain.h
//
// The security-domain key of a URL: the text two URLs must share to be of
// one domain (compared ignoring ASCII case). The URL queue, the sandbox's
// same-host checks and the per-origin folder names all read it.
#pragma once

#include <string>

// Begins (after leading white space, ignoring case) with "http://",
// "https://", "ftp://" or "rtmp://".
bool hasNetworkScheme(const char* url);
// For a network URL its host: an address as its canonical text, a name
// without trailing dots and, unless exact, without its first label when it
// has three or more. "xmlsocket://" addresses and UNC paths are read as
// "http://host/" first; any other text is its own key.
std::string xmlSocketPolicyURL(const char* url, bool exact);
