// media/library/MediaLibraryBackend.h
//
// MediaLibraryBackend: what a platform supplies to the camera roll and the
// camera interface: the photo album a bitmap is written into, the photo
// library's picker, the camera's own picker, the free memory a save is
// checked against and the device's model. A platform registers one at
// start-up; without one the media library reports itself unsupported.
//
// Pickers answer on the main thread, once, through their client; a client
// going away first is forgotten and hears nothing. Memory warnings of the
// application reach the observers registered here, on the main thread.
#pragma once

#include "media/library/PickedImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace medialibrary {

struct PickerAnswer {
    enum class Kind { Cancel, Image, Video, Outside };
    Kind kind = Kind::Cancel;
    // A picture (Image), as stored: its orientation says how to show it.
    std::shared_ptr<PickedImage> image;
    // A recorded video's file URL (Video).
    std::string uri;
};

class PickerClient {
public:
    virtual ~PickerClient() = default;
    virtual void pickerAnswered(const PickerAnswer& answer) = 0;
};

// Where a popover picker shows: customized pickers have the size (points)
// and point at the rectangle.
struct PopoverPlacement {
    bool customized = false;
    double width = 0;
    double height = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t rectWidth = 0;
    int32_t rectHeight = 0;
};

class MediaLibraryBackend {
public:
    virtual ~MediaLibraryBackend() = default;
    virtual bool supportsAddBitmapData() { return true; }
    virtual bool supportsBrowseForImage() { return true; }
    // Free bytes of memory; false when the device cannot tell.
    virtual bool freeMemory(uint64_t* bytes) = 0;
    // Writes encoded JPEG bytes into the album, now or later, unless
    // stillWanted answers false when the write is due; done gets 0 once
    // written or 2038, once, on any thread (not for a write not wanted).
    virtual void writeToAlbum(
        std::vector<uint8_t> jpeg, std::function<bool()> stillWanted, std::function<void(int32_t)> done)
        = 0;
    // The photo library's picker, shown in a popover on a large screen.
    virtual void showLibraryPicker(PickerClient* client, const PopoverPlacement& placement) = 0;
    virtual bool isCameraAvailable() = 0;
    virtual void showCamera(PickerClient* client, bool video) = 0;
    // The client's picker goes unanswered (its requester is gone).
    virtual void forgetClient(PickerClient* client) = 0;
    // The system's hardware model name ("iPad1,1" has no camera interface).
    virtual std::string deviceModel() = 0;
    // A tablet: the library's picker is a popover, a tap outside it cancels.
    virtual bool isLargeScreen() { return false; }
};

// Any thread, before the first request; null withdraws it.
void registerMediaLibraryBackend(std::shared_ptr<MediaLibraryBackend> backend);
std::shared_ptr<MediaLibraryBackend> mediaLibraryBackend();

// Observers of the application's memory warnings (main thread).
int addMemoryWarningObserver(std::function<void()> observer);
void removeMemoryWarningObserver(int token);
void deliverMemoryWarning();

} // namespace medialibrary
