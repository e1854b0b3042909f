// net/access/url/RegexText.h
//
// RegexText: regular expressions over byte strings (PCRE2) for the
// network layer's text checks (request bodies, multipart boundaries).
// Options are letters (any other letter fails the pattern): i caseless, m
// multi-line, s dot matches line breaks, x extended (white space in the
// pattern is ignored). Subjects are bytes with an explicit length, so NUL
// bytes are matched like any other.
//
// Every helper answers negative on a failure (a pattern that does not
// compile, a match error, the match limit reached), 0 when nothing
// matched, positive otherwise. The match limit bounds the backtracking of
// one match, so hostile input ends in a failure, never a hang. No C++
// exception ever crosses the library: nothing here calls back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace RegexText {

// Backtracking steps one match may take.
constexpr unsigned kMatchLimit = 1000000;

// Searches subject; groups (when given) receives the whole match and then
// every group (empty for a group that took no part); start (when given)
// the offset of the match.
int match(const std::string& pattern, const char* options, const char* subject, size_t length,
    std::vector<std::string>* groups = nullptr, size_t* start = nullptr);
// The pieces of subject between the matches of pattern; an empty match
// never splits. Answers the number of pieces.
int split(const std::string& pattern, const char* options, const char* subject, size_t length,
    std::vector<std::string>& pieces);
// subject with every match replaced by the literal replacement; answers
// the number of replacements.
int replace(const std::string& pattern, const char* options, const char* subject, size_t length,
    const std::string& replacement, std::string& out);
// text as a pattern that matches only itself in any mode: ASCII letters,
// digits and "_" stay, every other printable byte gets a backslash, and
// every other byte is written "\x" with two upper-case hex digits.
std::string escape(const std::string& text);
// pattern with its one "%s" replaced by the escaped literal.
std::string withLiteral(const char* pattern, const std::string& literal);

} // namespace RegexText
