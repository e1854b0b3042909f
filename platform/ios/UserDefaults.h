// platform/ios/UserDefaults.h
//
// UserDefaults: the device's standard user-defaults store, as the host
// fills it: key=value lines from a file, or single settings from the
// command line. Values are texts; a Boolean reads true for "true", "YES"
// or a non-zero whole number, and false for anything else or a missing
// key. One store per process; its readers are on the main thread.
#pragma once

#include <map>
#include <string>

class UserDefaults {
public:
    static UserDefaults& standard();

    bool boolForKey(const std::string& key) const;
    // Null for a missing key.
    const std::string* stringForKey(const std::string& key) const;
    void setString(const std::string& key, const std::string& value) { m_values[key] = value; }
    void remove(const std::string& key) { m_values.erase(key); }
    void clear() { m_values.clear(); }

    // One "key=value" setting (blanks around both trimmed); false with
    // error set when there is no '=' or no key.
    bool setFromText(const std::string& text, std::string& error);
    // Every line of the file at path: blank lines and lines starting with
    // '#' are skipped. False with error set (naming the line) when the
    // file cannot be read or a line is not a setting; the settings before
    // it are kept.
    bool loadFile(const std::string& path, std::string& error);

private:
    std::map<std::string, std::string> m_values;
};
