#include "platform/ios/IOSDirectoryEnumerator.h"

#include "platform/ios/CTFileManager.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

IOSDirectoryEnumerator::IOSDirectoryEnumerator(const std::string& directory)
    : m_directory(directory)
{
    // Listing a directory is reading it: the injected refusal of reads
    // refuses it too (tests run as root, whom modes never refuse).
    if (CTFileManager::faults().refuseReading) {
        m_openError = EACCES;
        return;
    }
    m_handle = opendir(directory.c_str());
    if (!m_handle)
        m_openError = errno;
}

IOSDirectoryEnumerator::IOSDirectoryEnumerator() = default;

IOSDirectoryEnumerator::~IOSDirectoryEnumerator()
{
    if (m_handle)
        closedir(static_cast<DIR*>(m_handle));
}

bool IOSDirectoryEnumerator::next(DirectoryEntry& entry)
{
    if (!m_handle)
        return false;
    while (dirent* child = readdir(static_cast<DIR*>(m_handle))) {
        const std::string name = child->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string joined = !m_directory.empty() && m_directory.back() == '/'
            ? m_directory + name
            : m_directory + "/" + name;
        struct stat info;
        entry.isDirectory = stat(joined.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
        entry.name.set(name.c_str());
        return true;
    }
    return false;
}
