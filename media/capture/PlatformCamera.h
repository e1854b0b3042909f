// media/capture/PlatformCamera.h
//
// CaptureMode: a size and rate a camera offers, or a request handed to it.
//
// PlatformCamera: the platform half of one camera, the part that talks to
// the capture hardware. Its CoreCamera owns the settings and the frame
// buffers; the platform half fills the mode list, runs the session, keeps
// the newest frame it received and copies it out on request. Every call
// but the frame delivery comes from the main thread.
#pragma once

#include <cstdint>
#include <string>

class CoreCamera;

struct CaptureMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t fps = 0;
    // Used in requests.
    uint8_t favorArea = 0;
    // Scratch flag of the mode selection.
    uint8_t excluded = 0;
};

// A rectangle of the capture, edges exclusive on the right and bottom.
struct CaptureRect {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

class PlatformCamera {
public:
    virtual ~PlatformCamera() = default;

    // The device's display name.
    virtual std::string getName() const = 0;
    // "front", "back" or "unknown".
    virtual const char* getPosition() const = 0;
    // Before the frame buffers are allocated.
    virtual void prepare() = 0;
    virtual void close() { stop(0); }
    // Opens capture for the core's chosen mode; each frame then reaches
    // CoreCamera::frameArrived on the platform's capture thread.
    virtual void start() = 0;
    // reason: 1 when a mode change stops capture, else 0.
    virtual void stop(int32_t reason) = 0;
    // Fills the core's modes for the request or, when it has some already,
    // gives each the request's rate.
    virtual void listModes(const CaptureMode& request) = 0;
    // The newest platform frame into a frame buffer of the core's capture
    // size (rows in the platform's order, bottom row first).
    virtual void copyFrame(uint8_t* buffer) = 0;
    // A frame buffer into 32-bit pixels, top row first.
    virtual void drawFrame(
        const uint8_t* buffer, uint32_t* pixels, int32_t width, int32_t height, int32_t rowBytes)
        = 0;
    // The pixels of rect as 0xFFRRGGBB words; rows top to bottom.
    virtual bool copyPixels(const uint8_t* buffer, const CaptureRect& rect, uint32_t* destination) = 0;
    // Another camera started (only one captures at a time): the session
    // ends and resume restarts it.
    virtual void suspend() { }
    virtual void resume() { }
    virtual bool isSuspended() const { return false; }
    // A processor-load figure in percent.
    virtual int32_t loadPercent() const = 0;
    // Gives up the processor before a frame is processed.
    virtual void yield() = 0;

    CoreCamera* core() const { return m_core; }

protected:
    explicit PlatformCamera(CoreCamera* core)
        : m_core(core)
    {
    }

private:
    CoreCamera* m_core;
};
