// platform/ios/CTFileManagerPathHook.cpp: the shared-object store's link
// from the folder of a content's saves to the one named after the
// executable, so a game whose content was renamed keeps its saves.
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/CTFileManager.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_nameLock;
std::string g_executableName;

std::string executableName()
{
    std::lock_guard<std::mutex> hold(g_nameLock);
    if (!g_executableName.empty())
        return g_executableName;
    return program_invocation_short_name ? program_invocation_short_name : "";
}

std::string lastComponent(const std::string& path)
{
    std::string text = path;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The last component of the descriptor's initial content; empty when it
// names none.
std::string initialContentName()
{
    const CTAppDescriptor* descriptor = CTAppDescriptor::active();
    const CTAppDescriptor::Element* root = descriptor ? descriptor->root() : nullptr;
    const CTAppDescriptor::Element* window = root ? root->child("initialWindow") : nullptr;
    const CTAppDescriptor::Element* content = window ? window->child("content") : nullptr;
    return content ? lastComponent(content->text) : std::string();
}

} // namespace

void CTFileManager::setExecutableName(const char* name)
{
    std::lock_guard<std::mutex> hold(g_nameLock);
    g_executableName = name ? name : "";
}

void CTFileManager::linkInitialContentDirectory(const std::string& filePath)
{
    const size_t slash = filePath.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return;
    const std::string folder = filePath.substr(0, slash);
    struct stat info;
    if (lstat(folder.c_str(), &info) == 0 || errno != ENOENT)
        return;
    const std::string folderName = lastComponent(folder);
    const std::string content = initialContentName();
    if (!content.empty() && folderName != content)
        return;
    const std::string executable = executableName();
    if (executable.empty())
        return;
    const std::string targetName = executable + ".qmv";
    if (targetName == folderName)
        return;
    const size_t parentEnd = folder.rfind('/');
    const std::string parent
        = parentEnd == std::string::npos ? std::string(".") : folder.substr(0, parentEnd);
    if (!isDirectory(VexaFileString((parent + "/" + targetName).c_str())))
        return;
    // A link relative to its own folder still holds when the tree moves.
    (void)symlink(targetName.c_str(), folder.c_str());
}
