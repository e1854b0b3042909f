// player/xml/XMLTokens.h
//
// What the flat tokenizers report: the status of each getNext call and the
// type of the token read. The status numbers are also the legacy XML
// document's parse-status constants, so they never change.
#pragma once

enum XMLStatus : int {
    kXMLToken = 0,
    kXMLEnd = -1, // also: no input, and every call after the end
    kXMLUnterminatedCData = -2,
    kXMLUnterminatedDeclaration = -3,
    kXMLUnterminatedDoctype = -4,
    kXMLUnterminatedComment = -5,
    kXMLMalformedElement = -6,
    kXMLOutOfMemory = -7, // a text, name or value copy could not be allocated
    kXMLUnterminatedAttribute = -8,
};

enum XMLTokenType : int {
    kXMLElement = 1, // start tag, end tag ("/" begins the name), "<!..." and "<?..." constructs
    kXMLText = 3,
    kXMLDeclaration = 4,
    kXMLDoctype = 5,
    kXMLCData = 6,
};
