// platform/linux/HostMediaLibrary.cpp
#include "platform/linux/HostMediaLibrary.h"

#include "media/library/MediaBuffer.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/sensors/MainQueue.h"
#include "platform/linux/HostCamera.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Answers the player's requests for photos, the camera and free memory from the local machine.
// Opening a picker only stores its client in one of two slots; answer later matches a scripted
// line to a slot, builds the reply and calls that client back. Saves go through the main queue
// into the album folder, which is read afresh for each listing. installHostMediaLibrary must run
// before hostMediaLibrary returns anything but null.
std::shared_ptr<HostMediaLibrary> g_library;

} // namespace

HostMediaLibrary::HostMediaLibrary(std::string model, bool hasCamera)
    : m_model(std::move(model))
    , m_hasCamera(hasCamera)
{
}

// Leaves *bytes untouched when it returns false.
bool HostMediaLibrary::freeMemory(uint64_t* bytes)
{
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> name >> kilobytes) {
        // Drops the rest of the line, the unit included, so the next read starts at a name. An
        // entry of 2048 kB gives 2097152 bytes.
        std::getline(meminfo, unit);
        if (name == "MemAvailable:") {
            *bytes = kilobytes * 1024;
            return true;
        }
    }
    return false;
}

std::string HostMediaLibrary::albumFolder()
{
    return CTFileManager::hostRoot() + "/PhotoAlbum";
}

std::vector<std::string> HostMediaLibrary::albumFiles()
{
    std::vector<std::string> files;
    std::error_code error;
    // With the error code, a folder that does not exist yet gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(albumFolder(), error)) {
        std::string extension = entry.path().extension().string();
        // Lower case lets the .JPG names that writeToAlbum makes pass the test below.
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file(error) && (extension == ".jpg" || extension == ".jpeg"))
            files.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting gives a pick's number a fixed meaning. The zero
    // padding puts IMG_0002 before IMG_0010.
    std::sort(files.begin(), files.end());
    return files;
}

void HostMediaLibrary::writeToAlbum(
    std::vector<uint8_t> jpeg, std::function<bool()> stillWanted, std::function<void(int32_t)> done)
{
    // The album writes later, as the device's does: a memory warning that
    // comes first keeps the picture out.
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(jpeg));
    // Copies of this task share one buffer through the pointer, so the picture's bytes are not
    // duplicated.
    MainQueue::shared().post([bytes, stillWanted = std::move(stillWanted), done = std::move(done)] {
        // Asked when the task runs, not when it is posted. A refusal ends the save without calling
        // done.
        if (!stillWanted())
            return;
        std::error_code error;
        std::filesystem::create_directories(albumFolder(), error);
        // The number is the count of JPEG files plus one: two pictures present give IMG_0003.JPG.
        const size_t next = albumFiles().size() + 1;
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%04zu.JPG", next);
        std::ofstream out(albumFolder() + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
        // Closing flushes what is still buffered, so a failure there also shows in the stream
        // state tested next.
        out.close();
        done(out ? 0 : 2038);
    });
}

// A second call replaces the waiting client, and the earlier one gets no answer.
void HostMediaLibrary::showLibraryPicker(
    medialibrary::PickerClient* client, const medialibrary::PopoverPlacement&)
{
    m_library = client;
}

void HostMediaLibrary::showCamera(medialibrary::PickerClient* client, bool video)
{
    m_camera = client;
    // Decides which scripted line fits: "camera" for a picture, "video" for a recording.
    m_cameraVideo = video;
}

// A client must be forgotten before it is destroyed, since answer calls through the stored
// pointer. Both slots are checked because one client may hold both.
void HostMediaLibrary::forgetClient(medialibrary::PickerClient* client)
{
    if (m_library == client)
        m_library = nullptr;
    if (m_camera == client)
        m_camera = nullptr;
}

bool HostMediaLibrary::answer(const std::string& kind, int32_t number, const std::string& path, int64_t frame)
{
    using medialibrary::PickerAnswer;
    PickerAnswer reply;
    // Points at the slot itself, not at the client, so the shared end of the method can clear
    // whichever slot the branch chose.
    medialibrary::PickerClient** client = nullptr;
    if (kind == "pick") {
        client = &m_library;
        const std::vector<std::string> files = albumFiles();
        // Numbers count from 1. Zero has to be refused here, as the index below is number minus 1.
        if (!*client || number < 1 || size_t(number) > files.size())
            return false;
        std::ifstream in(files[size_t(number) - 1], std::ios::binary);
        const std::vector<uint8_t> bytes(
            (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        reply.image = medialibrary::decodePictureJpeg(bytes.data(), bytes.size());
        // A file that is no picture is a pick of nothing.
        reply.kind = reply.image ? PickerAnswer::Kind::Image : PickerAnswer::Kind::Cancel;
    } else if (kind == "camera") {
        client = &m_camera;
        if (!*client || m_cameraVideo)
            return false;
        constexpr int32_t kWidth = 640;
        constexpr int32_t kHeight = 480;
        const std::vector<uint8_t> frameBytes = HostCamera::testPattern(kWidth, kHeight, uint32_t(frame));
        auto image = std::make_shared<medialibrary::PickedImage>();
        image->width = kWidth;
        image->height = kHeight;
        image->alphaInfo = medialibrary::kAlphaNoneSkipFirst;
        // The sensor lies sideways in a phone held upright.
        image->orientation = medialibrary::kRight;
        image->pixels.resize(size_t(kWidth) * kHeight);
        std::memcpy(
            image->pixels.data(), frameBytes.data(), std::min(frameBytes.size(), image->pixels.size() * 4));
        // Sets the top byte of each pixel: 0x00123456 becomes 0xFF123456.
        for (uint32_t& word : image->pixels)
            word |= 0xFF000000u;
        reply.kind = PickerAnswer::Kind::Image;
        reply.image = std::move(image);
    } else if (kind == "video") {
        client = &m_camera;
        if (!*client || !m_cameraVideo)
            return false;
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        reply.kind = PickerAnswer::Kind::Video;
        reply.uri = "file://" + absolute.string();
    } else if (kind == "cancel") {
        // The camera's picker is cancelled first when both slots are filled.
        client = m_camera ? &m_camera : &m_library;
        if (!*client)
            return false;
        reply.kind = PickerAnswer::Kind::Cancel;
    } else if (kind == "outside") {
        // Only the library's picker leaves room beside it.
        client = &m_library;
        if (!*client)
            return false;
        reply.kind = PickerAnswer::Kind::Outside;
    } else {
        return false;
    }
    // The client is copied out and its slot cleared before the call, so a picker opened from
    // inside pickerAnswered keeps its new slot.
    medialibrary::PickerClient* answered = *client;
    // A tap beside a picker that stays open leaves it there.
    if (reply.kind != PickerAnswer::Kind::Outside || isLargeScreen())
        *client = nullptr;
    answered->pickerAnswered(reply);
    return true;
}

void installHostMediaLibrary()
{
    const char* model = std::getenv("VH_DEVICE_MODEL");
    const char* cameras = std::getenv("VH_CAMERAS");
    // The null test must come first, as the pointer is then read. Only an empty VH_CAMERAS means
    // no camera; "0" still gives one.
    g_library = std::make_shared<HostMediaLibrary>(model ? model : "iPhone10,3", !cameras || *cameras);
    medialibrary::registerMediaLibraryBackend(g_library);
}

HostMediaLibrary* hostMediaLibrary()
{
    // The pointer does not own the library; g_library keeps it alive until another install
    // replaces it.
    return g_library.get();
}
