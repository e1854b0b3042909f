// platform/ios/UserDefaults.cpp
#include "platform/ios/UserDefaults.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace {

// Keeps settings as text and interprets them only when read. File lines pass through trimming and
// the comment check into setFromText, the same path a single setting takes, and a repeated key
// replaces the earlier value. Trimming also removes a carriage return, so files with CRLF line
// ends load.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    static UserDefaults store;
    return store;
}

const std::string* UserDefaults::stringForKey(const std::string& key) const
{
    auto found = m_values.find(key);
    return found == m_values.end() ? nullptr : &found->second;
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    const std::string* value = stringForKey(key);
    if (!value)
        return false;
    if (*value == "true" || *value == "YES")
        return true;
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(value->c_str(), &end, 10);
    // The number must use up the whole text and fit: "12x", "" and an overflowing value all read
    // false, "-1" reads true.
    return !value->empty() && *end == '\0' && errno == 0 && number != 0;
}

bool UserDefaults::setFromText(const std::string& text, std::string& error)
{
    // Only the first '=' separates: "a = b=c" stores "b=c" under "a", and "a=" stores an empty
    // value.
    const size_t equals = text.find('=');
    const std::string key = equals == std::string::npos ? "" : trimmed(text.substr(0, equals));
    if (key.empty()) {
        error = "a user default is key=value, not \"" + text + "\"";
        return false;
    }
    setString(key, trimmed(text.substr(equals + 1)));
    return true;
}

bool UserDefaults::loadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the user defaults in " + path;
        return false;
    }
    std::string line;
    // Skipped lines are counted too, so the number in the error matches the file.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#')
            continue;
        if (!setFromText(text, error)) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}
