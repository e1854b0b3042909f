// render/gpu/renderer/RendererDeviceCaps.cpp
#include "render/gpu/renderer/RendererDeviceCaps.h"

#include <cstring>

namespace {

// Whether name is a whole blank-separated entry of list.
bool listHas(const char* list, const char* name)
{
    const size_t length = std::strlen(name);
    // Each match must have a blank or a string end on both sides, so a longer name that merely
    // contains this one does not count. In "GL_NV_shader_framebuffer_fetch2
    // GL_NV_shader_framebuffer_fetch" the first hit fails on the "2" and the search goes on to the
    // second.
    for (const char* at = list; (at = std::strstr(at, name)); at += length) {
        // The comparison with list comes first, so at[-1] is not read in front of the string.
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == 0 || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace

RendererDeviceCaps::FramebufferFetch RendererDeviceCaps::probeFramebufferFetch(const char* extensions)
{
    if (extensions && listHas(extensions, "GL_NV_shader_framebuffer_fetch"))
        return FramebufferFetch::kNV;
    return FramebufferFetch::kNone;
}

int32_t RendererDeviceCaps::vendorClassOf(const char* vendor)
{
    if (!vendor)
        return 1;
    struct VendorClass {
        const char* name;
        int32_t vendorClass;
    };
    // In this order: the first name the string contains decides.
    static constexpr VendorClass kClasses[] = {
        { "NVIDIA", 2 },
        { "Qualcomm", 3 },
        { "Imagination Technologies", 4 },
        { "Apple Computer, Inc.", 4 },
        { "QNX Software Systems", 4 },
        { "ARM", 5 },
    };
    // The match is a case-sensitive substring, so extra words around a name do no harm: "NVIDIA
    // Corporation" gives 2.
    for (const VendorClass& c : kClasses)
        if (std::strstr(vendor, c.name))
            return c.vendorClass;
    return 1;
}
