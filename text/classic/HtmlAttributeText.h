// text/classic/HtmlAttributeText.h
//
// Attribute values a field writes into HTML (faces, links, targets, the
// rebuilt img tag) keep the characters that would end the value or the tag
// as references, so that the tokenizer gives them back on the next import.
#pragma once

#include <string>

inline void appendHtmlAttributeValue(std::string& out, const char* value)
{
    for (; *value; ++value) {
        if (*value == '"')
            out += "&quot;";
        else if (*value == '<')
            out += "&lt;";
        else if (*value == '>')
            out += "&gt;";
        else
            out += *value;
    }
}
