// media/jpegxr/tests/oracle/JxrOracle.cpp
#include "media/jpegxr/tests/oracle/JxrOracle.h"

#include "media/jpegxr/JxrCodestreamReader.h"
#include "media/jpegxr/JxrContainer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace jpegxr;

namespace jxrtest {

namespace {

// The tools' files, in a folder of the process's own removed at its exit.
struct WorkDirectory {
    fs::path path = fs::temp_directory_path() / ("vh-jxr-" + std::to_string(::getpid()));
    WorkDirectory() { fs::create_directories(path); }
    ~WorkDirectory()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

fs::path workDirectory()
{
    static WorkDirectory dir;
    return dir.path;
}

std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put32(std::ofstream& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.put(char(uint8_t(v >> (8 * i))));
}

// Four channels (red, green, blue, alpha) as a 32-bit bitmap file, rows
// bottom up in blue, green, red, alpha order: the encoder tool's only input
// with alpha.
void writeBmp(const Raster& image, const fs::path& path)
{
    std::ofstream out(path, std::ios::binary);
    uint32_t bytes = image.width * image.height * 4;
    out.put('B');
    out.put('M');
    put32(out, 54 + bytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, image.width);
    put32(out, image.height);
    put32(out, 1 | 32 << 16);
    put32(out, 0);
    put32(out, bytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (uint32_t y = image.height; y-- > 0;)
        for (uint32_t x = 0; x < image.width; ++x) {
            const int32_t* p = &image.samples[(y * image.width + x) * 4];
            for (int k : { 2, 1, 0, 3 })
                out.put(char(uint8_t(p[k])));
        }
}

Raster readBmp(const fs::path& path)
{
    std::vector<uint8_t> b = readFile(path);
    Raster r;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return r;
    auto le = [&](size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16
            | uint32_t(b[at + 3]) << 24;
    };
    uint32_t offset = le(10);
    r.width = le(18);
    r.height = le(22);
    if ((le(28) & 0xFFFF) == 16) {
        // Each pixel one 16-bit word of 5, 6 and 5 bits; the codestream's
        // first component is in the low bits. Rows padded to 4 bytes.
        r.channels = 3;
        size_t stride = (size_t(r.width) * 2 + 3) & ~size_t(3);
        if (b.size() < offset + stride * r.height)
            return {};
        for (uint32_t y = 0; y < r.height; ++y)
            for (uint32_t x = 0; x < r.width; ++x) {
                const uint8_t* p = &b[offset + (r.height - 1 - y) * stride + x * 2];
                uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
                r.samples.insert(
                    r.samples.end(), { int32_t(v & 31), int32_t(v >> 5 & 63), int32_t(v >> 11) });
            }
        return r;
    }
    r.channels = 4;
    if (b.size() < offset + size_t(r.width) * r.height * 4)
        return {};
    r.samples.resize(size_t(r.width) * r.height * 4);
    for (uint32_t y = 0; y < r.height; ++y)
        for (uint32_t x = 0; x < r.width; ++x) {
            const uint8_t* p = &b[offset + ((r.height - 1 - y) * r.width + x) * 4];
            int32_t* q = &r.samples[(y * r.width + x) * 4];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = p[3];
        }
    return r;
}

void writePnm(const Raster& image, const fs::path& path)
{
    std::ofstream out(path, std::ios::binary);
    // Two bytes a sample once any exceeds 255, the low byte first, as the
    // tools read and write them.
    bool wide = false;
    for (int32_t v : image.samples)
        wide = wide || v > 255;
    out << (image.channels == 1 ? "P5\n" : "P6\n") << image.width << " " << image.height
        << (wide ? "\n65535\n" : "\n255\n");
    for (int32_t v : image.samples) {
        out.put(char(uint8_t(v)));
        if (wide)
            out.put(char(uint8_t(v >> 8)));
    }
}

Raster readPnm(const fs::path& path)
{
    std::vector<uint8_t> bytes = readFile(path);
    Raster r;
    if (bytes.size() < 3 || bytes[0] != 'P')
        return r;
    r.channels = bytes[1] == '5' ? 1 : 3;
    size_t at = 2;
    uint32_t fields[3] = {};
    for (uint32_t& field : fields) {
        while (at < bytes.size() && std::isspace(bytes[at]))
            ++at;
        while (at < bytes.size() && std::isdigit(bytes[at]))
            field = field * 10 + (bytes[at++] - '0');
    }
    ++at;
    r.width = fields[0];
    r.height = fields[1];
    if (fields[2] > 255) {
        for (size_t i = at; i + 1 < bytes.size(); i += 2)
            r.samples.push_back(int32_t(bytes[i + 1]) << 8 | bytes[i]);
        return r;
    }
    for (size_t i = at; i < bytes.size(); ++i)
        r.samples.push_back(bytes[i]);
    return r;
}

struct Collector {
    Raster image;
    uint32_t marginTop = 0, marginLeft = 0;
    int values = 0; // per pixel in the delivered buffer
    int rows = 0;
};

void collect(JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples)
{
    auto* c = static_cast<Collector*>(context->userData());
    if (column == 0)
        ++c->rows;
    for (int y = 0; y < 16; ++y) {
        int64_t iy = int64_t(row) * 16 + y - c->marginTop;
        if (iy < 0 || iy >= int64_t(c->image.height))
            continue;
        for (int x = 0; x < 16; ++x) {
            int64_t ix = int64_t(column) * 16 + x - c->marginLeft;
            if (ix < 0 || ix >= int64_t(c->image.width))
                continue;
            for (int k = 0; k < c->image.channels; ++k)
                c->image.samples[(iy * c->image.width + ix) * c->image.channels + k]
                    = samples[(y * 16 + x) * c->values + k];
        }
    }
}

} // namespace

Raster pattern(uint32_t width, uint32_t height, int channels, int seed)
{
    Raster r { width, height, channels, {} };
    std::mt19937 rng { uint32_t(seed) };
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k) {
                int v = int((x * (3 + k) + y * (5 - k) + (k * 40)) % 256);
                v += int(rng() % 17) - 8;
                r.samples.push_back(v < 0 ? 0 : v > 255 ? 255 : v);
            }
    return r;
}

std::vector<uint8_t> encodeWithTool(const Raster& image, const std::string& arguments)
{
    static int serial = 0;
    std::string name = "e" + std::to_string(serial++);
    const char* kind = image.channels == 1 ? ".pgm" : image.channels == 3 ? ".pnm" : ".bmp";
    fs::path in = workDirectory() / (name + kind);
    fs::path out = workDirectory() / (name + ".jxr");
    if (image.channels == 4)
        writeBmp(image, in);
    else
        writePnm(image, in);
    std::string format = image.channels == 4 ? " -c 22" : "";
    std::string command = "JxrEncApp -i '" + in.string() + "' -o '" + out.string() + "' " + arguments + format
        + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    return readFile(out);
}

Raster decodeWithTool(const std::vector<uint8_t>& file, int channels, bool asStored)
{
    static int serial = 0;
    std::string name = "d" + std::to_string(serial++);
    fs::path in = workDirectory() / (name + ".jxr");
    fs::path out = workDirectory() / (name + (channels == 1 ? ".pgm" : channels == 3 ? ".pnm" : ".bmp"));
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::string format = channels == 4 && !asStored ? " -c 22" : "";
    std::string command
        = "JxrDecApp -i '" + in.string() + "' -o '" + out.string() + "'" + format + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    if (channels == 4)
        return readBmp(out);
    Raster r = readPnm(out);
    if (channels == 1 && r.channels == 3) {
        // 16-bit grey comes back under the colour header, with one sample a
        // pixel (or, were that mended, three equal ones).
        r.channels = 1;
        if (r.samples.size() == size_t(r.width) * r.height)
            return r;
        Raster grey { r.width, r.height, 1, {} };
        for (size_t i = 0; i < r.samples.size(); i += 3)
            grey.samples.push_back(r.samples[i]);
        return grey;
    }
    return r;
}

std::vector<uint8_t> encodeRgbeWithTool(const Raster& image, const std::string& arguments)
{
    static int serial = 0;
    std::string name = "h" + std::to_string(serial++);
    fs::path in = workDirectory() / (name + ".hdr");
    fs::path out = workDirectory() / (name + ".jxr");
    {
        // Flat (not run-length coded) scanlines, top row first.
        std::ofstream hdr(in, std::ios::binary);
        hdr << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " << image.height << " +X " << image.width << "\n";
        for (int32_t v : image.samples)
            hdr.put(char(uint8_t(v)));
    }
    std::string command = "JxrEncApp -i '" + in.string() + "' -o '" + out.string() + "' " + arguments
        + " -c 16 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    return readFile(out);
}

Raster decodeWithToolInOwnForm(const std::vector<uint8_t>& file, bool sharedExponent)
{
    static int serial = 0;
    std::string name = "o" + std::to_string(serial++);
    fs::path in = workDirectory() / (name + ".jxr");
    fs::path out = workDirectory() / (name + (sharedExponent ? ".hdr" : ".bmp"));
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::string command = "JxrDecApp -i '" + in.string() + "' -o '" + out.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    if (!sharedExponent)
        return readBmp(out);
    // The header's lines up to the blank one, then "-Y height +X width".
    std::vector<uint8_t> b = readFile(out);
    std::string text(b.begin(), b.end());
    size_t blank = text.find("\n\n");
    size_t end = blank == std::string::npos ? blank : text.find('\n', blank + 2);
    Raster r;
    if (end == std::string::npos
        || std::sscanf(text.c_str() + blank + 2, "-Y %u +X %u", &r.height, &r.width) != 2)
        return {};
    r.channels = 4;
    if (b.size() - (end + 1) != size_t(r.width) * r.height * 4)
        return {}; // run-length coded scanlines are not read here
    for (size_t i = end + 1; i < b.size(); ++i)
        r.samples.push_back(b[i]);
    return r;
}

Decoded decodeWithCodec(const std::vector<uint8_t>& file, int32_t tileRow)
{
    Decoded d;
    JxrContainer* container = JxrContainer::create();
    d.result = container->readFromMemory(file.data(), int32_t(file.size()));
    int format = container->pixelFormatOf(0);
    uint32_t width = container->widthOf(0), height = container->heightOf(0);
    uint32_t offset = container->imageOffsetOf(0), count = container->imageByteCountOf(0);
    if (d.result == 0)
        d.result = container->error();
    if (d.result == 0 && uint64_t(offset) + count > file.size())
        d.result = -4;
    if (d.result == 0) {
        Collector collector;
        const JxrPixelFormat& pf = jxrPixelFormat(format);
        collector.image = { width, height, pf.colorFormat == kRgbe ? 4 : pf.channels, {} };
        collector.image.samples.assign(size_t(width) * height * size_t(collector.image.channels), -1);
        JxrCodecContext* context = JxrCodecContext::create();
        context->setUserData(&collector);
        context->setOutputCallback(collect);
        context->setContainerInfo(format, width, height, container->alphaOffsetOf(0),
            container->imageBandPresenceOf(0), container->alphaBandPresenceOf(0), 0);
        context->setTileRowToDecode(tileRow);
        // The margins are known once the header is read: a first pass of
        // the header alone.
        JxrCodecContext* header = JxrCodecContext::create();
        header->setContainerInfo(format, width, height, container->alphaOffsetOf(0), 255, 255, 0);
        jxrDecodeImage(header, file.data() + offset, int32_t(count), 1);
        collector.marginTop = header->marginTopOf();
        collector.marginLeft = header->marginLeftOf();
        collector.values = pf.colorFormat == kRgbe ? 4 : pf.channels;
        for (int i = 0; i < header->tileRowCount(); ++i)
            d.tileRowHeights.push_back(header->tileRowHeight(i));
        JxrCodecContext::destroy(header);
        d.result = jxrDecodeImage(context, file.data() + offset, int32_t(count), 0);
        if (d.result == 0)
            d.result = context->error();
        d.image = collector.image;
        d.macroblockRows = collector.rows;
        JxrCodecContext::destroy(context);
    }
    JxrContainer::destroy(container);
    return d;
}

} // namespace jxrtest
