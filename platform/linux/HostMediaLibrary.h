// platform/linux/HostMediaLibrary.h
//
// HostMediaLibrary: the host's stand-in for the device's photo library and
// its pickers. The photo album is a folder under the data folder
// (PhotoAlbum): a save writes the next IMG_NNNN.JPG there on the next
// frame, and the library's picker lists its JPEG files in name order. The
// pickers stay on the screen until a scripted input line answers them:
//
//     FRAME picker pick N        the library's picker picks album file N (1 = first)
//     FRAME picker camera        the camera's picker takes the stand-in camera's frame
//     FRAME picker video PATH    the camera's picker records the video file PATH
//     FRAME picker cancel        the picker on the screen is cancelled
//     FRAME picker outside       a tap beside it (a tablet's popover closes)
//
// Free memory is /proc/meminfo's MemAvailable; the device model is
// VH_DEVICE_MODEL ("iPad" models show the library's picker as a popover,
// "iPad1,1" has no camera interface); there is a camera unless VH_CAMERAS
// is empty.
#pragma once

#include "media/library/MediaLibraryBackend.h"

#include <cstdint>
#include <string>
#include <vector>

class HostMediaLibrary final : public medialibrary::MediaLibraryBackend {
public:
    HostMediaLibrary(std::string model, bool hasCamera);

    bool freeMemory(uint64_t* bytes) override;
    void writeToAlbum(std::vector<uint8_t> jpeg, std::function<bool()> stillWanted,
        std::function<void(int32_t)> done) override;
    void showLibraryPicker(
        medialibrary::PickerClient* client, const medialibrary::PopoverPlacement&) override;
    bool isCameraAvailable() override { return m_hasCamera && m_model != "iPad1,1"; }
    void showCamera(medialibrary::PickerClient* client, bool video) override;
    void forgetClient(medialibrary::PickerClient* client) override;
    std::string deviceModel() override { return m_model; }
    bool isLargeScreen() override { return m_model.rfind("iPad", 0) == 0; }

    // The album's folder (made on the first save) and its pictures' paths
    // in name order.
    static std::string albumFolder();
    static std::vector<std::string> albumFiles();
    // A scripted line's answer ("pick", "camera", "video", "cancel",
    // "outside"); false when no picker it fits is on the screen.
    bool answer(const std::string& kind, int32_t number, const std::string& path, int64_t frame);

private:
    std::string m_model;
    bool m_hasCamera;
    medialibrary::PickerClient* m_library = nullptr;
    medialibrary::PickerClient* m_camera = nullptr;
    bool m_cameraVideo = false;
};

// Registers the stand-in, from the host's settings.
void installHostMediaLibrary();
// The registered stand-in (null before installHostMediaLibrary).
HostMediaLibrary* hostMediaLibrary();
