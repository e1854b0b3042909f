// game/progress/tests/SlotRuns.h: the main program over copies of the slots
// a test's game wrote, so that runs side by side (one painted whole) start
// alike and do not see each other's saves.
#pragma once

#include "platform/linux/tests/ProgramRun.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tvmplus::progresstest {

// What the game wrote into root: every entry but the tests' "program" folder.
inline std::vector<std::filesystem::path> writtenSlots(const std::string& root)
{
    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.path().filename() != "program")
            written.push_back(entry.path());
    return written;
}

// parlour with arguments and "--data DATA", DATA holding a copy of written.
inline ProgramRun playOverCopy(
    const std::vector<std::filesystem::path>& written, const std::string& data, const std::string& arguments)
{
    std::filesystem::create_directories(data);
    for (const std::filesystem::path& each : written)
        std::filesystem::copy(
            each, data + "/" + each.filename().string(), std::filesystem::copy_options::recursive);
    return runProgramAt(VH_PARLOUR, arguments + " --data " + data);
}

// A slot's file walked member by member from its start (object encoding 3
// after the shared-object header), keeping the writer's string, object and
// class tables, so that a name written by reference to an earlier one is
// read as the writer meant it: which names those are follows the members'
// order, which follows the record's table.
class SlotFileReader {
public:
    explicit SlotFileReader(const std::string& bytes)
        : m_bytes(bytes)
    {
    }

    // The integers of the array the file keeps under name, by index: its
    // named entries whose names are numbers, then its dense entries; any
    // other value reads as -1. Empty when the file holds no such array or
    // one this reader cannot step through.
    std::map<long, long> integers(const std::string& name)
    {
        m_at = 16; // the header: marker, length, signature and padding
        m_strings.clear();
        m_traits.clear();
        long nameLength = 0;
        if (!byte(nameLength) || !byte(m_last))
            return {};
        m_at += size_t((nameLength << 8) | m_last) + 4; // the name, then the encoding
        while (m_at < m_bytes.size()) {
            std::string member;
            if (!string(member))
                return {};
            std::map<long, long> found;
            if (!value(member == name ? &found : nullptr) || !byte(m_last))
                return {};
            if (member == name)
                return found;
        }
        return {};
    }

private:
    struct Traits {
        long sealed;
        bool dynamic;
    };

    bool byte(long& value)
    {
        if (m_at >= m_bytes.size())
            return false;
        value = uint8_t(m_bytes[m_at++]);
        return true;
    }
    bool u29(long& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            long next = 0;
            if (!byte(next))
                return false;
            if (i == 3) {
                value = (value << 8) | next;
                return true;
            }
            value = (value << 7) | (next & 0x7F);
            if (!(next & 0x80))
                return true;
        }
        return true;
    }
    bool skip(long count)
    {
        if (count < 0 || m_at + size_t(count) > m_bytes.size())
            return false;
        m_at += size_t(count);
        return true;
    }
    bool string(std::string& text)
    {
        long header = 0;
        if (!u29(header))
            return false;
        if (!(header & 1)) {
            if (size_t(header >> 1) >= m_strings.size())
                return false;
            text = m_strings[size_t(header >> 1)];
            return true;
        }
        const size_t at = m_at;
        if (!skip(header >> 1))
            return false;
        text = m_bytes.substr(at, size_t(header >> 1));
        if (!text.empty())
            m_strings.push_back(text);
        return true;
    }
    // A value; into, when given, takes an array's integers.
    bool value(std::map<long, long>* into = nullptr, long* integer = nullptr)
    {
        long marker = 0, header = 0;
        if (!byte(marker))
            return false;
        if (marker <= 0x03)
            return true;
        if (marker == 0x04) {
            // An integer value is 29 bits with its sign.
            long& read = *(integer ? integer : &header);
            if (!u29(read))
                return false;
            if (read & 0x10000000)
                read -= 0x20000000;
            return true;
        }
        if (marker == 0x05)
            return skip(8);
        if (marker == 0x06) {
            std::string text;
            return string(text);
        }
        if (!u29(header))
            return false;
        if (!(header & 1))
            return marker <= 0x0C; // a reference to an earlier object
        switch (marker) {
        case 0x07: // XML document, XML, byte array
        case 0x0B:
        case 0x0C:
            return skip(header >> 1);
        case 0x08: // date
            return skip(8);
        case 0x09:
            return array(header >> 1, into);
        case 0x0A:
            return object(header);
        default: // vectors and dictionaries: not in a slot
            return false;
        }
    }
    bool array(long dense, std::map<long, long>* into)
    {
        for (;;) {
            std::string key;
            if (!string(key))
                return false;
            if (key.empty())
                break;
            long entry = -1;
            if (!value(nullptr, &entry))
                return false;
            if (into && key.find_first_not_of("0123456789") == std::string::npos)
                (*into)[std::stol(key)] = entry;
        }
        for (long i = 0; i < dense; ++i) {
            long entry = -1;
            if (!value(nullptr, &entry))
                return false;
            if (into)
                (*into)[i] = entry;
        }
        return true;
    }
    bool object(long header)
    {
        Traits traits {};
        if ((header & 3) == 1) {
            if (size_t(header >> 2) >= m_traits.size())
                return false;
            traits = m_traits[size_t(header >> 2)];
        } else if ((header & 7) == 7) {
            return false; // an object that writes itself
        } else {
            traits = { header >> 4, (header & 8) != 0 };
            std::string name;
            for (long i = 0; i <= traits.sealed; ++i) // the class name, then the members'
                if (!string(name))
                    return false;
            m_traits.push_back(traits);
        }
        for (long i = 0; i < traits.sealed; ++i)
            if (!value())
                return false;
        while (traits.dynamic) {
            std::string key;
            if (!string(key))
                return false;
            if (key.empty())
                break;
            if (!value())
                return false;
        }
        return true;
    }

    const std::string& m_bytes;
    size_t m_at = 0;
    long m_last = 0;
    std::vector<std::string> m_strings;
    std::vector<Traits> m_traits;
};

inline std::map<long, long> savedIntegers(const std::string& saved, const std::string& name)
{
    return SlotFileReader(saved).integers(name);
}

} // namespace tvmplus::progresstest
