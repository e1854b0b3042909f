// media/video/gl/GLDeviceBase.h
//
// GLDeviceBase: the platform-independent base of the GL ES device the GPU
// compositor draws with. It probes the context once (version, vendor,
// limits, a fixed list of extensions with their suffixes, the optional
// framebuffer entry points), builds from the multisample capabilities the
// table of anti-aliasing configurations that framebuffer chains read, and
// keeps its owner's surface description, reporting which parts changed.
//
// The platform subclass supplies the hooks: attaching to its layer, the
// capability adjustments after probing, the function lookup, storage,
// presenting and binding a chain.
//
// Optional entry points are kept per device as members of the GL entry
// table (never raw driver pointers), so every call goes through the table
// in force and tests that replace the table see them. An entry counts as
// present only when the platform's lookup answers its name and the table
// has an entry of that name.
#pragma once

#include "media/video/gl/GLSurfaceDescription.h"
#include "platform/ios/gl/GLEntryPoints.h"

#include <cstdint>
#include <vector>

class GLFramebufferChain;

// Supplies the surface description; implemented by the device's owner.
class GLDeviceOwner {
public:
    virtual ~GLDeviceOwner() = default;
    // Fills description (cleared before the call); false when the surface
    // cannot be described (no view, no size).
    virtual bool describeSurface(GLSurfaceDescription& description) = 0;
};

// One anti-aliasing mode. Empty (all zero) means no anti-aliasing.
struct SampleConfig {
    int32_t qualityClass = 0;
    int32_t colourSamples = 0;
    int32_t coverageSamples = 0;
    // Above 1: drawn that many times larger and downsampled.
    int32_t supersampleFactor = 0;
    // The NV coverage-sample form (coverage renderbuffer beside the colour).
    bool coverageMode = false;

    bool operator==(const SampleConfig&) const = default;
    bool isEmpty() const { return *this == SampleConfig {}; }
};

// Extension suffix indexes: 0 absent, 1 core (no suffix), then the vendors.
enum GLSuffix : int32_t {
    kSuffixAbsent = 0,
    kSuffixCore = 1,
    kSuffixARB = 2,
    kSuffixOES = 3,
    kSuffixEXT = 4,
    kSuffixNV = 5,
    kSuffixAPPLE = 6,
};
// "" for core, "ARB" ... "APPLE"; "" for absent too.
const char* glSuffixText(int32_t suffix);

// The quality class of a configuration (Algorithms of the table build):
// 0 means no anti-aliasing, and such entries are never chosen.
int32_t sampleQualityClass(int32_t colourSamples, int32_t coverageSamples);

class GLDeviceBase {
public:
    enum TargetKind : int32_t { kOffscreen = 0, kMain = 1 };
    static constexpr int32_t kQualityClasses = 4;

    // Vendor classes from GL_VENDOR.
    enum Vendor : uint8_t {
        kVendorOther = 1,
        kVendorNVIDIA = 2,
        kVendorQualcomm = 3,
        kVendorImagination = 4,
        kVendorARM = 5
    };

    struct Extensions {
        int32_t unpackSubimage = 0;
        int32_t framebufferObject = 0;
        // Suffix of the framebuffer functions: absent (no suffix) for core
        // and for the OES extension.
        int32_t framebufferSuffix = 0;
        int32_t framebufferFetch = 0; // the NV form only
        int32_t bgra = 0;
        int32_t bgra8888 = 0;
        int32_t multisample = 0;
        int32_t multisampleCoverage = 0;
        int32_t coverageSample = 0;
        int32_t s3tcUpdate = 0;
        int32_t blit = 0;
        int32_t discard = 0;
    };

    // Platform switches and permissions (defaults set by initialise, then
    // adjusted by the platform).
    struct Options {
        bool multisampleMain = false;
        bool coverageMain = false;
        bool multisampleOffscreen = false;
        bool coverageOffscreen = false;
        // Configure 4x supersampling where no multisample mode fills a class.
        bool supersampleFallback = false;
        // Copied from the description (its multisample request).
        bool multisampleRequested = false;
        // The first framebuffer of every chain draws into a texture.
        bool renderIntoTextures = false;
        // Colour buffers and textures are 16-bit (RGBA4 first).
        bool sixteenBitColour = false;
        // Texture sizes are raised to powers of two.
        bool limitedNPOT = false;
        bool retainedBackingAllowed = false;
        bool projectiveTextureLookup = false;
    };

    // Members of the GL entry table behind the optional entry points.
    using StorageEntry = decltype(GLEntryPoints::glRenderbufferStorageMultisample);
    using CoverageStorageEntry = decltype(GLEntryPoints::glRenderbufferStorageMultisampleCoverageNV);
    using BlitEntry = decltype(GLEntryPoints::glBlitFramebuffer);
    using ResolveEntry = decltype(GLEntryPoints::glResolveMultisampleFramebufferAPPLE);
    using DiscardEntry = decltype(GLEntryPoints::glInvalidateFramebuffer);
    struct OptionalEntries {
        StorageEntry GLEntryPoints::*multisampleStorage = nullptr;
        CoverageStorageEntry GLEntryPoints::*coverageStorage = nullptr;
        BlitEntry GLEntryPoints::*blit = nullptr;
        ResolveEntry GLEntryPoints::*resolveAPPLE = nullptr;
        DiscardEntry GLEntryPoints::*discard = nullptr;
    };

    explicit GLDeviceBase(GLDeviceOwner* owner);
    virtual ~GLDeviceBase();
    GLDeviceBase(const GLDeviceBase&) = delete;
    GLDeviceBase& operator=(const GLDeviceBase&) = delete;

    // Answers the pending flag (a failure the platform noted) and clears it.
    virtual bool takePendingFlag();
    // Once per context, with it current: the owner's description, the
    // platform's layer, probing, adjustments, then the anti-aliasing table.
    // The accepted description is copied to description.
    virtual bool initialise(GLSurfaceDescription& description);
    // Runs when a step of initialise failed; the base answers true.
    virtual bool initialiseFailed() { return true; }
    // Asks the owner again; answers changeMask with the bits of what
    // differs (0x80 when the owner cannot describe its surface).
    virtual uint32_t updateSurface(GLSurfaceDescription& description);

    // --- Platform hooks ------------------------------------------------------------------
    virtual void makeCurrent() = 0;
    virtual bool presentDrawable() = 0;
    // Binds the platform's colour buffer into chain (the main chain).
    virtual void attachTarget(GLFramebufferChain* chain) = 0;
    // Takes (again) the platform's buffers; false when it cannot.
    virtual bool ensureStorage() = 0;
    // Frees the platform's buffers.
    virtual void releaseStorage() = 0;
    // The size of the platform's colour buffer; false without one.
    virtual bool getDrawableSize(int32_t& width, int32_t& height) = 0;
    // The platform draws into buffers of its own rather than a window's.
    virtual bool isOffscreen() { return false; }
    // The GL display context asks just before it destroys the device.
    virtual int32_t aboutToDestroy() { return 1; }

    virtual void setUserValue(int32_t value) { m_userValue = value; }
    virtual int32_t userValue() const { return m_userValue; }

    // --- Probing ----------------------------------------------------------------------------
    virtual bool attachToLayer() = 0;
    virtual bool probe();
    virtual bool adjustCapabilities() = 0;
    // The entry point of that name, or null when the platform lacks it.
    virtual const void* getProcAddress(const char* name) = 0;

    // --- The anti-aliasing table -----------------------------------------------------------
    const SampleConfig& aaConfig(int32_t qualityClass, int32_t targetKind) const;
    void setAaSamples(int32_t qualityClass, int32_t targetKind, int32_t samples);
    const std::vector<SampleConfig>& sampleConfigs() const { return m_sampleConfigs; }

    // Storage for the bound renderbuffer: the coverage form when coverage
    // samples are asked and present, else the multisample form with the
    // colour samples, else plain storage.
    void renderbufferStorage(
        GLenum format, int32_t width, int32_t height, int32_t colourSamples, int32_t coverageSamples) const;
    bool hasBlit() const { return m_entries.blit != nullptr; }
    bool hasResolveAPPLE() const { return m_entries.resolveAPPLE != nullptr; }
    bool hasDiscard() const { return m_entries.discard != nullptr; }
    void blitFramebuffer(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1,
        GLint dy1, GLbitfield mask, GLenum filter) const;
    void resolveMultisampleAPPLE() const;
    void discardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments) const;

    // --- What probing found -----------------------------------------------------------------
    int32_t apiKind() const { return m_apiKind; }
    int32_t majorVersion() const { return m_majorVersion; }
    int32_t minorVersion() const { return m_minorVersion; }
    uint8_t vendor() const { return m_vendor; }
    const Extensions& extensions() const { return m_extensions; }
    const OptionalEntries& optionalEntries() const { return m_entries; }
    bool packedDepthStencil() const { return m_packedDepthStencil; }
    int32_t maxTextureSize() const { return m_maxTextureSize; }
    int32_t maxQuality() const { return m_maxQuality; }
    const Options& options() const { return m_options; }
    const GLSurfaceDescription& surface() const { return m_surface; }
    uint32_t changeMask() const { return m_changeMask; }
    void clearChangeMask(uint32_t bits) { m_changeMask &= ~bits; }

    // The suffix index of the first of ARB, OES, EXT, NV, APPLE for which
    // "GL_<suffix>_<name>" occurs in list (a plain substring search); 0.
    static int32_t findExtension(const char* list, const char* name);

protected:
    void setPendingFlag() { m_pendingFlag = true; }

    bool m_pendingFlag = false;
    GLDeviceOwner* m_owner;
    GLSurfaceDescription m_surface;
    uint32_t m_changeMask = 0x80;
    int32_t m_apiKind = 0;
    int32_t m_majorVersion = 0;
    int32_t m_minorVersion = 0;
    int32_t m_maxQuality = 0;
    Options m_options;
    uint8_t m_vendor = kVendorOther;
    Extensions m_extensions;
    OptionalEntries m_entries;
    bool m_packedDepthStencil = false;
    int32_t m_maxTextureSize = 0;
    std::vector<SampleConfig> m_sampleConfigs;
    SampleConfig m_aaTable[2][kQualityClasses];
    int32_t m_userValue = 0;

private:
    void buildAaTable();
    void chooseForKind(int32_t kind, const SampleConfig& candidate);
    void probeSampleConfigs();
};

// Reads GL errors until none is left (at most 64: a lost context may
// answer errors for ever), so that the next read belongs to the next call.
void clearGLErrors();

// A shader of type from text, compiled; 0 when it cannot be made. The
// compile status is not asked: a shader that failed makes its program's
// link fail, which is.
GLuint compileGLShader(GLenum type, const char* text);

// The version numbers of a GL_VERSION text: the first '.' with a digit on
// both sides; the digits before it (read backwards) and after it. 0.0
// when there is none.
void parseGLVersion(const char* text, int32_t& major, int32_t& minor);
