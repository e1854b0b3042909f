// platform/linux/HostCamera.cpp
#include "platform/linux/HostCamera.h"

#include "media/capture/natives/CameraObject.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Makes moving test pictures on a capture thread, stores the newest one under m_mutex and then
// tells the core about it. copyFrame puts that picture bottom row first into a device buffer, and
// drawFrame and copyPixels turn it upright again. The thread is paced by the steady clock or, if
// useVirtualCameraClock ran before the camera started, by advanceHostCameras. m_stopLock guards
// the thread's stop flag and wake-up, while g_runningLock guards the list of cameras on the
// virtual clock and their due times.
struct PresetSize {
    HostCamera::Preset preset;
    int32_t width;
    int32_t height;
};

// In the order the device is asked; each supported one goes to the head
// of the list, so the list ends up smallest first.
constexpr PresetSize kPresets[] = {
    { HostCamera::k1280x720, 1280, 720 },
    { HostCamera::k640x480, 640, 480 },
    { HostCamera::kMedium, 480, 360 },
    { HostCamera::kLow, 194, 144 },
};

// The virtual clock of a headless run, and the cameras running on it.
std::atomic<bool> g_virtual { false };
// Atomic because the capture threads read it under their own m_stopLock, while advanceHostCameras
// writes it under g_runningLock.
std::atomic<int64_t> g_virtualNow { 0 };
std::mutex g_runningLock;
std::condition_variable g_caughtUp;
std::vector<HostCamera*> g_running;

int64_t realMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int64_t HostCamera::clock()
{
    return g_virtual ? g_virtualNow.load() : realMs();
}

void useVirtualCameraClock()
{
    // framesLoop looks at this flag once, as it begins, so a camera already running on real time
    // stays on it.
    g_virtual = true;
}

// The caller must not hold a camera's m_mutex: the wait below ends after the capture threads have
// stored their frames, and storing takes that lock.
void advanceHostCameras(int64_t now)
{
    std::unique_lock lock(g_runningLock);
    g_virtualNow = now;
    for (HostCamera* camera : g_running) {
        // The time changed outside m_stopLock. Taking the lock here means a capture thread has
        // either yet to test the time or is already waiting, so the signal cannot fall between its
        // test and its sleep.
        std::lock_guard stop(camera->m_stopLock);
        camera->m_stopSignal.notify_all();
    }
    // Waiting releases g_runningLock, which the capture threads need to move m_nextDue on or to
    // leave the list. With no camera running it returns at once.
    g_caughtUp.wait(lock, [now] {
        for (HostCamera* camera : g_running)
            if (camera->m_nextDue <= now)
                return false;
        return true;
    });
}

HostCamera::HostCamera(
    CoreCamera* core, PlatformCameraManager& manager, std::string name, uint32_t presets, bool generate)
    : PlatformCamera(core)
    , m_manager(manager)
    , m_name(std::move(name))
    , m_presets(presets)
    , m_generate(generate)
{
}

HostCamera::~HostCamera()
{
    std::lock_guard guard(m_mutex);
    teardown();
}

void HostCamera::listModes(const CaptureMode& request)
{
    std::lock_guard guard(m_mutex);
    // Above 1000 becomes 1000 and a negative rate becomes 15; zero passes through unchanged.
    const int32_t fps = request.fps > 1000 ? 1000 : request.fps < 0 ? 15 : request.fps;
    std::vector<CaptureMode>& modes = core()->modes();
    // The sizes are filled in once; a later call finds the list and changes just the rates.
    if (modes.empty()) {
        for (const PresetSize& preset : kPresets) {
            if (!(m_presets & preset.preset))
                continue;
            CaptureMode mode;
            mode.width = preset.width;
            mode.height = preset.height;
            modes.insert(modes.begin(), mode);
        }
    }
    for (CaptureMode& mode : modes)
        mode.fps = fps;
}

void HostCamera::start()
{
    std::lock_guard guard(m_mutex);
    if (m_started || m_suspended)
        return;
    m_manager.suspendOthers(this);
    const CaptureMode* mode = core()->chosenMode();
    if (!mode)
        return;
    // Set while m_mutex is still held, so the new thread's first frame is not dropped by
    // deliverFrame as coming from a stopped camera.
    m_started = true;
    if (m_generate) {
        {
            std::lock_guard stop(m_stopLock);
            // teardown leaves this flag true; without the reset a restarted loop would end before
            // its first frame.
            m_stopRequested = false;
        }
        // Size and rate are passed by value, so a mode chosen later takes effect at the next
        // start.
        m_thread = std::thread(&HostCamera::framesLoop, this, mode->width, mode->height, core()->targetFps());
    }
}

// The caller holds m_mutex exactly once. One unlock must really free it, or the join would wait
// forever for a thread that is itself waiting in deliverFrame. It must not run on the capture
// thread, which cannot join itself.
void HostCamera::teardown()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard stop(m_stopLock);
            m_stopRequested = true;
        }
        m_stopSignal.notify_all();
        // The loop takes m_mutex for each frame; let it finish the one it
        // may be waiting to store.
        std::thread thread = std::move(m_thread);
        m_mutex.unlock();
        thread.join();
        m_mutex.lock();
    }
    // Cleared after the join, so a start from another thread during the unlocked gap still sees a
    // running camera and returns. The picture goes last, since the loop may have stored one more
    // meanwhile.
    m_started = false;
    m_newest.clear();
}

void HostCamera::stop(int32_t)
{
    std::lock_guard guard(m_mutex);
    // Cleared even if the camera is not running: a suspended camera that is stopped must not come
    // back at the next resume.
    m_suspended = false;
    if (!m_started)
        return;
    teardown();
    m_manager.resumeSuspended(this);
}

void HostCamera::suspend()
{
    std::lock_guard guard(m_mutex);
    if (!m_started || m_suspended)
        return;
    teardown();
    // teardown has cleared m_started, so this flag alone remembers that the camera was running and
    // lets resume restart it.
    m_suspended = true;
}

void HostCamera::resume()
{
    std::lock_guard guard(m_mutex);
    if (!m_suspended)
        return;
    // Must come before start, which refuses a suspended camera. start locks m_mutex again, which
    // the recursive mutex allows.
    m_suspended = false;
    start();
}

void HostCamera::yield()
{
    sched_yield();
}

std::vector<uint8_t> HostCamera::testPattern(int32_t width, int32_t height, uint32_t n)
{
    // Eight vertical colour bars that move one bar width every 8 frames,
    // with a white square crossing the picture: a loopback shows both
    // colour and motion.
    static constexpr uint32_t kBars[8]
        = { 0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x202020 };
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    const int32_t barWidth = std::max(width / 8, 1);
    // At 640 x 480 a bar is 80 wide, so frame 8 shifts by 80 and the left edge shows the second
    // colour: the bars move left. The square is 120 wide, moves 4 pixels a frame and is back at
    // the left edge at frame 130.
    const int32_t shift = int32_t((n / 8) % 8) * barWidth;
    const int32_t side = std::max(height / 4, 2);
    const int32_t squareX = int32_t((n * 4) % uint32_t(std::max(width - side, 1)));
    const int32_t squareY = (height - side) / 2;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels.data() + size_t(y) * width * 4;
        for (int32_t x = 0; x < width; ++x) {
            // The remainder also covers widths that 8 does not divide: at 194 the bars are 24 wide
            // and the last two columns begin the colours again.
            uint32_t rgb = kBars[((x + shift) / barWidth) % 8];
            if (x >= squareX && x < squareX + side && y >= squareY && y < squareY + side)
                rgb = 0xF0F0F0;
            row[x * 4 + 0] = uint8_t(rgb);
            row[x * 4 + 1] = uint8_t(rgb >> 8);
            row[x * 4 + 2] = uint8_t(rgb >> 16);
            row[x * 4 + 3] = 0xFF;
        }
    }
    return pixels;
}

void HostCamera::framesLoop(int32_t width, int32_t height, double fps)
{
    pthread_setname_np(pthread_self(), "CameraFramesQueue");
    const double interval = 1000 / std::max(fps, 1.0);
    if (g_virtual) {
        // A frame each interval of the virtual clock, from the next one on.
        double due = double(g_virtualNow.load()) + interval;
        {
            std::lock_guard lock(g_runningLock);
            // Due times are cut to whole milliseconds here and in the thread's own test alike, so
            // both sides agree on when a frame is due. At 15 fps from time 0 the first two fall at
            // 66 and 133; advancing to 140 delivers both, one after the other.
            m_nextDue = int64_t(due);
            g_running.push_back(this);
        }
        for (uint32_t n = 0;; ++n) {
            {
                std::unique_lock stop(m_stopLock);
                m_stopSignal.wait(
                    stop, [&] { return m_stopRequested || g_virtualNow.load() >= int64_t(due); });
                if (m_stopRequested)
                    break;
            }
            const std::vector<uint8_t> frame = testPattern(width, height, n);
            deliverFrame(frame.data(), width, height);
            due += interval;
            std::lock_guard lock(g_runningLock);
            // Moved on after deliverFrame has returned, so advanceHostCameras cannot return while
            // a due frame is still being stored or announced.
            m_nextDue = int64_t(due);
            g_caughtUp.notify_all();
        }
        std::lock_guard lock(g_runningLock);
        g_running.erase(std::remove(g_running.begin(), g_running.end(), this), g_running.end());
        // A camera that stops during an advance leaves the list and wakes the waiter, which would
        // otherwise wait for a frame that never comes.
        g_caughtUp.notify_all();
        return;
    }
    const auto wait = std::chrono::microseconds(int64_t(interval * 1000));
    for (uint32_t n = 0;; ++n) {
        {
            std::unique_lock stop(m_stopLock);
            // The wait starts afresh after each frame, so the time spent making a picture adds to
            // the interval.
            if (m_stopSignal.wait_for(stop, wait, [this] { return m_stopRequested; }))
                return;
        }
        const std::vector<uint8_t> frame = testPattern(width, height, n);
        deliverFrame(frame.data(), width, height);
    }
}

void HostCamera::deliverFrame(const uint8_t* pixels, int32_t width, int32_t height)
{
    {
        std::lock_guard guard(m_mutex);
        if (!m_started)
            return;
        m_newest.assign(pixels, pixels + size_t(width) * height * 4);
        m_newestWidth = width;
        m_newestHeight = height;
    }
    // Called after m_mutex is released, so the core is not entered with the lock taken above.
    core()->frameArrived(true);
}

void HostCamera::copyFrame(uint8_t* buffer)
{
    std::lock_guard guard(m_mutex);
    if (m_newest.empty() || !buffer)
        return;
    CoreCamera& device = *core();
    device.setBytesPerPixel(4);
    const int32_t sourceWidth = m_newestWidth;
    const int32_t sourceHeight = m_newestHeight;
    const int32_t w = device.width();
    const int32_t h = device.height();
    const size_t pitch = size_t(sourceWidth) * 4;
    const size_t rowLength = size_t(w) * 4;
    // Centre the smaller picture in the larger one.
    int32_t destX = 0, destY = 0, sourceX = 0, sourceY = 0;
    // Each axis is centred by itself. A 640 x 480 picture in a 480 x 360 device loses 80 columns
    // and 60 rows on each side; the other way round it is placed 80 in and 60 down, and the
    // margins keep what the buffer held.
    if (w >= sourceWidth)
        destX = (w - sourceWidth) / 2;
    else
        sourceX = (sourceWidth - w) / 2;
    if (h >= sourceHeight)
        destY = (h - sourceHeight) / 2;
    else
        sourceY = (sourceHeight - h) / 2;
    const int32_t rows = std::min(h, sourceHeight);
    const size_t bytes = std::min(rowLength, size_t(sourceWidth) * 4);
    // A back camera's frames go in bottom row first: the buffer's first
    // row is the picture's last.
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* from = m_newest.data() + size_t(sourceY + r) * pitch + size_t(sourceX) * 4;
        uint8_t* to = buffer + size_t(h - 1 - (destY + r)) * rowLength + size_t(destX) * 4;
        std::memcpy(to, from, bytes);
    }
}

void HostCamera::drawFrame(
    const uint8_t* buffer, uint32_t* pixels, int32_t width, int32_t height, int32_t rowBytes)
{
    std::lock_guard guard(m_mutex);
    const CoreCamera& device = *core();
    const int32_t rows = std::min(device.height(), height);
    const size_t bytes = size_t(std::min(device.width(), width)) * size_t(device.bytesPerPixel());
    const size_t rowLength = size_t(device.width()) * size_t(device.bytesPerPixel());
    auto* to = reinterpret_cast<uint8_t*>(pixels);
    // Buffer rows are packed at the device's width, while the destination advances by rowBytes,
    // which may include padding.
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(to + size_t(r) * size_t(rowBytes), buffer + size_t(rows - 1 - r) * rowLength, bytes);
}

// The rectangle counts from the picture's top left, with right and bottom excluded, and must lie
// within the device's size, as nothing is clipped. In a 480-row device, y 0 reads buffer row 479.
// Words are written without gaps between rows, with alpha forced opaque.
bool HostCamera::copyPixels(const uint8_t* buffer, const CaptureRect& rect, uint32_t* destination)
{
    const CoreCamera& device = *core();
    const int32_t bpp = device.bytesPerPixel();
    const size_t rowLength = size_t(device.width()) * size_t(bpp);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const uint8_t* row = buffer + size_t(device.height() - 1 - y) * rowLength;
        for (int32_t x = rect.left; x < rect.right; ++x) {
            uint32_t word;
            if (bpp == 4)
                std::memcpy(&word, row + size_t(x) * 4, 4);
            else
                word = uint32_t(row[x * 3]) | uint32_t(row[x * 3 + 1]) << 8 | uint32_t(row[x * 3 + 2]) << 16;
            *destination++ = word | 0xFF000000u;
        }
    }
    return true;
}

HostCameraBackend::HostCameraBackend(std::vector<std::string> names, std::string model, bool generate)
    : m_names(std::move(names))
    , m_model(std::move(model))
    , m_generate(generate)
{
}

std::unique_ptr<PlatformCamera> HostCameraBackend::makeCamera(
    int32_t device, CoreCamera* core, PlatformCameraManager& manager)
{
    if (device < 0 || device >= int32_t(m_names.size()))
        return nullptr;
    return std::make_unique<HostCamera>(
        core, manager, m_names[size_t(device)], HostCamera::kAllPresets, m_generate);
}

namespace {

class HostCameraDevices final : public tvmplus::CameraDeviceManager {
public:
    bool isSupported() const override { return PlatformCameraManager::instance().isSupported(); }
};

} // namespace

void installHostCameras()
{
    tvmplus::registerCameraDeviceManager([]() -> std::unique_ptr<tvmplus::CameraDeviceManager> {
        return std::make_unique<HostCameraDevices>();
    });
    std::vector<std::string> names { "Host Camera" };
    // A variable that is set but empty leaves no cameras, unlike an unset one. Empty names are
    // skipped, so "A;;B" gives two cameras.
    if (const char* list = std::getenv("VH_CAMERAS")) {
        names.clear();
        std::string text = list;
        size_t start = 0;
        while (start <= text.size() && !text.empty()) {
            // Without a further separator find returns npos, which is cut to the text's length;
            // start then passes the end and the loop stops.
            const size_t end = std::min(text.find(';', start), text.size());
            if (end > start)
                names.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    const char* model = std::getenv("VH_DEVICE_MODEL");
    PlatformCameraManager::instance().setBackend(
        std::make_unique<HostCameraBackend>(std::move(names), model ? model : "iPhone10,3"));
}
