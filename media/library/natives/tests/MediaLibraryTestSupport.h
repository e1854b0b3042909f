// media/library/natives/tests/MediaLibraryTestSupport.h
//
// A player with memory surfaces and a media library back end the test
// drives: its album, its free memory, the pickers it shows and their
// answers, and its device model; sources of fixed bytes; and the events a
// dispatcher heard, in order.
#pragma once

#include "gen/platform/PlatformBlock.h"
#include "media/library/MediaBuffer.h"
#include "media/library/MediaLibraryBackend.h"
#include "media/library/natives/CameraRollObject.h"
#include "media/library/natives/CameraUIObject.h"
#include "media/library/natives/InputMediaStreamObject.h"
#include "media/library/natives/MediaPromiseObject.h"
#include "platform/ios/sensors/MediaAuthorization.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tvmplus::player_vm_test {

// Stands in for the device so that tests can run the media library without one, and gives them a
// fixture to do it with. The back end records what it is asked to do, and the test later answers
// by hand through `answer` or `completeWrites`. The fixture registers it, makes the script objects
// and writes the events they send into `heard` as short strings. Messages from worker threads wait
// in the player's queue until `pump` delivers them.
class TestLibrary final : public medialibrary::MediaLibraryBackend {
public:
    // The amount is written even when the answer is false; the returned value tells whether it may
    // be relied on.
    bool freeMemory(uint64_t* bytes) override
    {
        *bytes = freeBytes;
        return knowsMemory;
    }
    void writeToAlbum(std::vector<uint8_t> jpeg, std::function<bool()> stillWanted,
        std::function<void(int32_t)> done) override
    {
        // The write is queued first in either mode, so a direct write and a deferred one take the
        // same path. Unless writes are deferred, `done` has run by the time this returns.
        writes.push_back({ std::move(jpeg), std::move(stillWanted), std::move(done) });
        if (!deferWrites)
            completeWrites();
    }
    // The writes due now: each one still wanted lands in the album.
    void completeWrites(int32_t result = 0)
    {
        // The list is taken out before any callback runs. A `done` that leads to another save then
        // adds to the emptied member and not to the list being walked.
        auto due = std::move(writes);
        writes.clear();
        for (auto& write : due) {
            // A write given up in the meantime is dropped without calling `done`, so it has no
            // result to report.
            if (!write.stillWanted())
                continue;
            // The picture is in the album before `done` runs, so code started by the callback
            // already finds it there. A result other than 0 stores nothing.
            if (result == 0)
                album.push_back(std::move(write.jpeg));
            write.done(result);
        }
    }
    void showLibraryPicker(
        medialibrary::PickerClient* client, const medialibrary::PopoverPlacement& where) override
    {
        // Just a plain pointer is kept, without ownership, until the client is answered or
        // forgotten.
        picker = client;
        placement = where;
        ++pickersShown;
    }
    bool isCameraAvailable() override { return hasCamera; }
    void showCamera(medialibrary::PickerClient* client, bool video) override
    {
        camera = client;
        cameraVideo = video;
        ++camerasShown;
    }
    void forgetClient(medialibrary::PickerClient* client) override
    {
        // Clears the slots that hold this client, so a later `answer` doesn't call an object that
        // has gone away.
        if (picker == client)
            picker = nullptr;
        if (camera == client)
            camera = nullptr;
    }
    std::string deviceModel() override { return model; }
    bool isLargeScreen() override { return tablet; }

    // The shown picker (library or camera) answers.
    void answer(medialibrary::PickerClient*& client, medialibrary::PickerAnswer reply)
    {
        // The slot, passed by reference, is emptied before the client is told. A client that shows
        // a new picker while handling the answer fills it again, and clearing it afterwards would
        // lose that one.
        medialibrary::PickerClient* answered = client;
        client = nullptr;
        if (answered)
            answered->pickerAnswered(reply);
    }

    // One save as it was handed over, with the question whether it is still wanted and the
    // callback for its result.
    struct Write {
        std::vector<uint8_t> jpeg;
        std::function<bool()> stillWanted;
        std::function<void(int32_t)> done;
    };
    uint64_t freeBytes = uint64_t(1) << 32;
    bool knowsMemory = true;
    bool deferWrites = false;
    std::vector<Write> writes;
    std::vector<std::vector<uint8_t>> album;
    medialibrary::PickerClient* picker = nullptr;
    medialibrary::PopoverPlacement placement;
    int pickersShown = 0;
    bool hasCamera = true;
    medialibrary::PickerClient* camera = nullptr;
    bool cameraVideo = false;
    int camerasShown = 0;
    std::string model = "iPhone10,3";
    bool tablet = false;
};

// A source of fixed bytes, loaded on request (or failing to load).
class BytesSource final : public medialibrary::MediaBufferSource {
public:
    // With `loads` false the source keeps its bytes but answers that its load failed.
    explicit BytesSource(std::vector<uint8_t> bytes, bool loads = true)
        : m_bytes(std::move(bytes))
        , m_loads(loads)
    {
    }
    bool read(void* dst, uint32_t offset, uint32_t size) override
    {
        // The size is compared with what is left after the offset, as the sum of two 32-bit values
        // could wrap. With 10 bytes, offset 8 and size 3 are refused because 3 is more than 2.
        if (!m_loaded || offset > m_bytes.size() || size > m_bytes.size() - offset)
            return false;
        std::copy_n(m_bytes.data() + offset, size, static_cast<uint8_t*>(dst));
        return true;
    }
    bool isLoaded() override { return m_loaded; }
    uint32_t availableSize() override { return m_loaded ? uint32_t(m_bytes.size()) : 0; }
    bool load() override
    {
        m_loaded = m_loads;
        return m_loads;
    }

private:
    std::vector<uint8_t> m_bytes;
    bool m_loads;
    // Atomic because `load` runs on a worker thread while the player's thread may ask about the
    // state.
    std::atomic<bool> m_loaded { false };
};

// A picture whose pixel (x, y) tells its position.
inline std::shared_ptr<medialibrary::PickedImage> positionPicture(
    int32_t width, int32_t height, int32_t orientation = 0)
{
    auto image = std::make_shared<medialibrary::PickedImage>();
    image->width = width;
    image->height = height;
    image->orientation = orientation;
    // Row by row, red is x * 60 and green is y * 60: pixel (3, 2) is 0xFFB47820. Coordinates up to
    // 4 fit their byte; 5 would give 300 and spill into the next one.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image->pixels.push_back(0xFF000000u | uint32_t(x * 60) << 16 | uint32_t(y * 60) << 8 | 0x20u);
    return image;
}

class MediaLibraryFixture : public BitmapDataFixture {
protected:
    MediaLibraryFixture()
        : frame(core(), toplevel->codeContext())
        , library(std::make_shared<TestLibrary>())
    {
        // A type that may make the camera classes. Tests of the refusal set another one.
        toplevel->codeContext()->securityContext()->setSandboxType(5);
        player()->setRootMovieVersion(70);
        medialibrary::registerMediaLibraryBackend(library);
        // `m_last` lies outside the collected heap, so its address is registered as a root for the
        // collector to find the event through it.
        m_eventRoots = std::make_unique<VHgc::GCRoot>(core()->gc(), &m_last, sizeof m_last);
    }
    ~MediaLibraryFixture() override
    {
        // The count is given back while the root is still in place; the root goes after that, and
        // then the state shared with later tests is reset.
        if (m_last)
            releaseCounted(m_last);
        m_eventRoots.reset();
        medialibrary::registerMediaLibraryBackend(nullptr);
        mediaauthorization::resetDevice();
    }
    void grantPhotos() { mediaauthorization::answerPhotoLibrary(true); }
    void grantCamera() { mediaauthorization::answerCapture(mediaauthorization::Media::Video, true); }
    // The messages of other threads, delivered; until done answers true
    // when given (a worker thread's steps take their time).
    void pump(const std::function<bool()>& done = nullptr)
    {
        // Without `done` this makes one pass and returns. With it, up to 2000 passes a millisecond
        // apart are made before the failure is added, and the test then goes on.
        for (int i = 0; i < 2000; ++i) {
            player()->processMessageQueue(1000);
            if (!done || done())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the awaited events did not come";
    }
    // Every event of the types on target, as "type" or "type:detail".
    void hear(EventDispatcherObject* target, std::initializer_list<const char*> types)
    {
        for (const char* type : types)
            target->addEventListener(
                str(type), hold(listener([this](EventObject* e) { record(e); })), false, 0, false);
    }
    void record(EventObject* e)
    {
        const std::string type = text(read(e, "type"));
        std::string entry = type;
        if (type == "progress")
            entry += ":" + number(read(e, "bytesLoaded")) + "/" + number(read(e, "bytesTotal"));
        else if (type == "error" || type == "ioError")
            entry += ":" + number(read(e, "errorID")) + ":" + text(read(e, "text"));
        heard.push_back(entry);
        // The new event is retained before the old one is released. If both are the same object,
        // heard by two listeners, releasing first could free it.
        retainCounted(e);
        if (m_last)
            releaseCounted(m_last);
        m_last = e;
    }
    EventObject* lastEvent() const { return m_last; }
    std::string number(Atom value)
    {
        // The fraction is dropped, so 2.9 would be written as "2".
        const double n = core()->atomToNumber(value);
        return std::to_string(int64_t(n));
    }
    CameraRollObject* cameraRoll()
    {
        return static_cast<CameraRollObject*>(make(platformlib::classes::CameraRoll));
    }
    CameraUIObject* cameraUI() { return static_cast<CameraUIObject*>(make(platformlib::classes::CameraUI)); }
    CameraRollBrowseOptionsObject* options()
    {
        return static_cast<CameraRollBrowseOptionsObject*>(
            make(platformlib::classes::CameraRollBrowseOptions));
    }
    InputMediaStreamObject* streamOver(std::unique_ptr<medialibrary::MediaBufferSource> source)
    {
        // The stream is held for the test before the source is attached. Ownership of the source
        // passes on, and a null source is accepted and fails at the open.
        auto* stream = hold(InputMediaStreamObject::create(toplevel));
        InputMediaStreamObject::attachSource(stream, std::move(source));
        return stream;
    }
    // Looks at the last entry alone, so an equal one from an earlier step has to be cleared before
    // waiting for the next.
    bool heardLast(const std::string& entry) const { return !heard.empty() && heard.back() == entry; }

    CodeContextFrameGuard frame;
    std::shared_ptr<TestLibrary> library;
    std::vector<std::string> heard;

private:
    // The last event heard, held as script code holding it would.
    EventObject* m_last = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_eventRoots;
};

} // namespace tvmplus::player_vm_test
