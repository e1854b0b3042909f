// player/core/platform/tests/TemporaryHostRoot.h: a fresh host root for one
// test (documents, bundle and temporary directories inside it), removed
// afterwards, with the file layer's faults cleared both ways.
#pragma once

#include "platform/ios/CTFileManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TemporaryHostRoot {
public:
    TemporaryHostRoot()
    {
        char pattern[] = "/tmp/vh-host-test-XXXXXX";
        m_path = mkdtemp(pattern);
        CTFileManager::setHostRoot(m_path.c_str());
        CTFileManager::clearFaults();
    }
    ~TemporaryHostRoot()
    {
        CTFileManager::clearFaults();
        CTFileManager::setHostRoot(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::string& path() const { return m_path; }
    std::string bundle() const { return m_path + "/Bundle"; }
    std::string logs() const { return m_path + "/Documents/Logs"; }

    // Writes bytes to a file under the root, making its directories.
    void write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::path file = m_path + "/" + relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // The file's bytes; "<none>" when it does not exist.
    std::string read(const std::string& relative) const
    {
        std::ifstream in(m_path + "/" + relative, std::ios::binary);
        if (!in)
            return "<none>";
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};
