// media/video/gl/GLDeviceProbe.cpp: what the context says of itself, read
// once with the context current.
#include "media/video/gl/GLDeviceBase.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// GL_VENDOR substrings, first match wins.
const struct {
    const char* text;
    uint8_t vendor;
} kVendors[] = {
    { "NVIDIA", GLDeviceBase::kVendorNVIDIA },
    { "Qualcomm", GLDeviceBase::kVendorQualcomm },
    { "Imagination Technologies", GLDeviceBase::kVendorImagination },
    { "Apple Computer, Inc.", GLDeviceBase::kVendorImagination },
    { "QNX Software Systems", GLDeviceBase::kVendorImagination },
    { "ARM", GLDeviceBase::kVendorARM },
};

// The optional entries the table can call, by the name probing asks for.
template <class Entry> struct NamedEntry {
    // Compared with the whole name, suffix included.
    const char* name;
    // The entries of one table share a function type, so a single member of OptionalEntries can
    // hold whichever of them is found.
    Entry GLEntryPoints::*member;
};
// A suffix without a row here, such as EXT, leaves multisampleStorage null even if the platform
// answers the name.
const NamedEntry<GLDeviceBase::StorageEntry> kStorageEntries[] = {
    { "glRenderbufferStorageMultisample", &GLEntryPoints::glRenderbufferStorageMultisample },
    { "glRenderbufferStorageMultisampleAPPLE", &GLEntryPoints::glRenderbufferStorageMultisampleAPPLE },
};
const NamedEntry<GLDeviceBase::CoverageStorageEntry> kCoverageEntries[] = {
    { "glRenderbufferStorageMultisampleCoverageNV",
        &GLEntryPoints::glRenderbufferStorageMultisampleCoverageNV },
};
// Only the name without a suffix can be called, so hasBlit() rather than extensions().blit tells
// whether blitting works.
const NamedEntry<GLDeviceBase::BlitEntry> kBlitEntries[] = {
    { "glBlitFramebuffer", &GLEntryPoints::glBlitFramebuffer },
};
const NamedEntry<GLDeviceBase::ResolveEntry> kResolveEntries[] = {
    { "glResolveMultisampleFramebufferAPPLE", &GLEntryPoints::glResolveMultisampleFramebufferAPPLE },
};
const NamedEntry<GLDeviceBase::DiscardEntry> kDiscardEntries[] = {
    { "glInvalidateFramebuffer", &GLEntryPoints::glInvalidateFramebuffer },
    { "glDiscardFramebufferEXT", &GLEntryPoints::glDiscardFramebufferEXT },
};

// glGetString answers null on failure, so callers check the result before searching it.
const char* glText(GLenum name)
{
    return reinterpret_cast<const char*>(gl().glGetString(name));
}

// For queries that answer a single number; one that writes more would run past value. A query that
// fails leaves the 0.
GLint glInteger(GLenum name)
{
    GLint value = 0;
    gl().glGetIntegerv(name, &value);
    return value;
}

} // namespace

void parseGLVersion(const char* text, int32_t& major, int32_t& minor)
{
    major = minor = 0;
    if (!text)
        return;
    // The cast matters: isdigit is undefined for negative values, which a plain char above 127 can
    // have.
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    for (const char* dot = std::strchr(text, '.'); dot; dot = std::strchr(dot + 1, '.')) {
        // The test against text comes first, so dot[-1] never reads before the string. A dot at
        // the very end fails on the terminating zero.
        if (dot == text || !digit(dot[-1]) || !digit(dot[1]))
            continue;
        // In "OpenGL ES 3.0" the first dot qualifies, start moves back to the 3 and stops at the
        // space, giving major 3 and minor 0.
        const char* start = dot;
        while (start > text && digit(start[-1]))
            --start;
        // Version numbers are small; the caps keep a hostile text from
        // overflowing the parse.
        for (const char* p = start; p < dot; ++p)
            major = major < 100000 ? major * 10 + (*p - '0') : major;
        for (const char* p = dot + 1; digit(*p); ++p)
            minor = minor < 100000 ? minor * 10 + (*p - '0') : minor;
        return;
    }
}

// Vendors are tried in GLSuffix order, so a list with both the ARB and the EXT form answers 2. It
// never answers kSuffixCore; probe sets that itself from the version.
int32_t GLDeviceBase::findExtension(const char* list, const char* name)
{
    if (!list || !name)
        return kSuffixAbsent;
    for (int32_t suffix = kSuffixARB; suffix <= kSuffixAPPLE; ++suffix) {
        const std::string wanted = std::string("GL_") + glSuffixText(suffix) + "_" + name;
        if (std::strstr(list, wanted.c_str()))
            return suffix;
    }
    return kSuffixAbsent;
}

// Reads the version first, since it decides which features count as core, then the extensions, the
// entry points and last the sample modes. Answers false when there is no extension text or no
// framebuffer object support.
bool GLDeviceBase::probe()
{
    parseGLVersion(glText(GL_VERSION), m_majorVersion, m_minorVersion);
    m_apiKind = 2;
    m_vendor = kVendorOther;
    if (const char* vendor = glText(GL_VENDOR)) {
        for (const auto& v : kVendors) {
            if (std::strstr(vendor, v.text)) {
                m_vendor = v.vendor;
                break;
            }
        }
    }
    const GLint maxTexture = glInteger(GL_MAX_TEXTURE_SIZE);
    const GLint maxRenderbuffer = glInteger(GL_MAX_RENDERBUFFER_SIZE);
    // The smaller limit, so that a size within it suits textures and renderbuffers alike.
    m_maxTextureSize = std::min(maxTexture, maxRenderbuffer);

    const char* list = glText(GL_EXTENSIONS);
    if (!list)
        return false;
    const bool version3 = m_majorVersion >= 3;
    Extensions& x = m_extensions;
    // Both are cleared, so that probing again keeps no suffix or entry from an earlier run.
    x = {};
    m_entries = {};
    // The entry of name + suffix, when the platform answers it and the
    // table can call it.
    const auto lookUp = [&](const auto& entries, const char* name, int32_t suffix) {
        // "glRenderbufferStorageMultisample" with suffix 6 becomes
        // "glRenderbufferStorageMultisampleAPPLE"; suffix 1 adds nothing.
        const std::string full = std::string(name) + glSuffixText(suffix);
        decltype(entries[0].member) found = nullptr;
        if (!getProcAddress(full.c_str()))
            return found;
        for (const auto& entry : entries)
            if (full == entry.name)
                found = entry.member;
        return found;
    };

    x.unpackSubimage = findExtension(list, "unpack_subimage");
    x.framebufferObject = findExtension(list, "framebuffer_object");
    if (!x.framebufferObject) {
        // Framebuffer objects are core from ES 2.0, so the extension may be missing there. A
        // version text that could not be parsed gives 0.0 and fails here.
        if (m_apiKind != 2 || m_majorVersion < 2)
            return false;
        x.framebufferObject = kSuffixCore;
    }
    x.framebufferSuffix = x.framebufferObject == kSuffixOES || x.framebufferObject == kSuffixCore
        ? kSuffixAbsent
        : x.framebufferObject;
    x.framebufferFetch
        = findExtension(list, "shader_framebuffer_fetch") == kSuffixNV ? kSuffixNV : kSuffixAbsent;
    x.bgra = findExtension(list, "bgra");
    // Looked for only when bgra is absent, so at most one of the two is set.
    if (!x.bgra)
        x.bgra8888 = findExtension(list, "texture_format_BGRA8888");
    x.multisample = version3 ? kSuffixCore : findExtension(list, "framebuffer_multisample");
    x.multisampleCoverage = findExtension(list, "framebuffer_multisample_coverage");
    if (x.multisample)
        m_entries.multisampleStorage
            = lookUp(kStorageEntries, "glRenderbufferStorageMultisample", x.multisample);
    if (x.multisampleCoverage)
        m_entries.coverageStorage
            = lookUp(kCoverageEntries, "glRenderbufferStorageMultisampleCoverage", x.multisampleCoverage);
    x.coverageSample = findExtension(list, "coverage_sample");
    x.s3tcUpdate = findExtension(list, "texture_compression_s3tc_update");
    x.blit = version3 ? kSuffixCore : findExtension(list, "framebuffer_blit");
    if (x.blit)
        m_entries.blit = lookUp(kBlitEntries, "glBlitFramebuffer", x.blit);
    // The name already ends in APPLE, hence the core suffix, which adds nothing. On version 3
    // multisample is kSuffixCore, so this entry stays null.
    if (x.multisample == kSuffixAPPLE)
        m_entries.resolveAPPLE = lookUp(kResolveEntries, "glResolveMultisampleFramebufferAPPLE", kSuffixCore);
    if (version3) {
        m_packedDepthStencil = true;
        x.discard = kSuffixCore;
        m_entries.discard = lookUp(kDiscardEntries, "glInvalidateFramebuffer", kSuffixCore);
    } else {
        m_packedDepthStencil = findExtension(list, "packed_depth_stencil") != kSuffixAbsent;
        x.discard = findExtension(list, "discard_framebuffer");
        if (x.discard)
            m_entries.discard = lookUp(kDiscardEntries, "glDiscardFramebuffer", x.discard);
    }
    // Keeps the suffix and the entry in step: extensions().discard is set only when the call can
    // be made.
    if (!m_entries.discard)
        x.discard = kSuffixAbsent;

    // Needs the extensions and m_entries filled in, as it allocates trial storage through
    // renderbufferStorage.
    probeSampleConfigs();
    // With this extension present, both BGRA forms are reported absent, whatever the list says.
    if (x.s3tcUpdate)
        x.bgra = x.bgra8888 = kSuffixAbsent;
    return true;
}

// Gathers the candidates with qualityClass 0; buildAaTable works out the class later and offers
// them in this order.
void GLDeviceBase::probeSampleConfigs()
{
    // Every candidate is counted first, so the list is sized once.
    GLint coverageModes = 0;
    if (m_extensions.multisampleCoverage)
        coverageModes
            = std::clamp<GLint>(glInteger(0x8E11 /* GL_NUM_MULTISAMPLE_COVERAGE_MODES_NV */), 0, 64);
    GLint maxSamples = 0;
    if (m_extensions.multisample)
        maxSamples = std::clamp<GLint>(glInteger(GL_MAX_SAMPLES), 0, 64);
    m_sampleConfigs.clear();
    // One empty entry, the coverage modes, the counts from 2 to maxSamples and one coverage-sample
    // entry: with maxSamples 4 and no coverage modes, 1 + 0 + 3 + 1 = 5.
    m_sampleConfigs.reserve(size_t(1 + coverageModes + std::max(0, maxSamples - 1) + 1));
    m_sampleConfigs.push_back({});

    if (coverageModes > 0) {
        // Pairs of (coverage samples, colour samples).
        std::vector<GLint> modes(size_t(coverageModes) * 2, 0);
        gl().glGetIntegerv(0x8E12 /* GL_MULTISAMPLE_COVERAGE_MODES_NV */, modes.data());
        // Swaps each pair into the field order of SampleConfig: (8, 4) becomes 4 colour and 8
        // coverage samples. Pairs left at zero get class 0 and are never chosen.
        for (GLint i = 0; i < coverageModes; ++i)
            m_sampleConfigs.push_back({ 0, modes[size_t(i) * 2 + 1], modes[size_t(i) * 2], 0, false });
    }
    if (maxSamples >= 2 && m_entries.multisampleStorage) {
        GLuint renderbuffer = 0;
        gl().glGenRenderbuffers(1, &renderbuffer);
        gl().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        for (GLint samples = 2; samples <= maxSamples; ++samples) {
            // Without this an older error would be read as a refusal of this sample count.
            clearGLErrors();
            // Real storage is asked for, since a count below the maximum may still be refused.
            // Zero coverage samples select the multisample form.
            renderbufferStorage(GL_RGBA8_OES, 16, 16, samples, 0);
            if (gl().glGetError() == GL_NO_ERROR)
                m_sampleConfigs.push_back({ 0, samples, 0, 0, false });
            clearGLErrors();
        }
        // Leaves no renderbuffer bound, whatever was bound before.
        gl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
        gl().glDeleteRenderbuffers(1, &renderbuffer);
    }
    // No colour samples and 4 coverage samples make class 1, where any mode with at least 2 colour
    // samples wins over it.
    if (m_extensions.coverageSample)
        m_sampleConfigs.push_back({ 0, 0, 4, 0, true });
}
