// render/3d/gl/GLTextures3D.cpp
#include "render/3d/gl/GLTextures3D.h"

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/core/TextureFormats.h"
#include "render/3d/core/TexturePixelConversion.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/GLContextOwnership.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/gl/GLErrors.h"
#include "render/bitmap/core/HalfLevels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace gltexture {

// Gives 0 for a format that has no compressed form here, and also when no usable block family is
// left. chooseGLFormat takes that 0 as failure, so the texture is then not allocated.
GLenum compressedInternalFormat(uint32_t format, uint32_t blockFamily, uint32_t contextFamilies)
{
    const bool alpha = format == 8 || format == 13;
    const bool srgb = format == 12 || format == 13;
    if (!alpha && format != 6 && format != 12)
        return 0;
    // A texture with no family of its own falls back to the DXT family for its kind, provided the
    // context has it. The PVRTC and ETC2 entries are reached through a family set on the texture
    // itself.
    if (blockFamily == 0)
        blockFamily = alpha ? (contextFamilies & blockfamily::kDXT5) : (contextFamilies & blockfamily::kDXT1);
    // Opaque formats look at the low four bits and alpha formats at the high four, so a mask with
    // families for both kinds cannot give an opaque texture an alpha format.
    const uint32_t nibble = blockFamily & (alpha ? 0xF0u : 0x0Fu);
    struct Choice {
        uint32_t family;
        GLenum plain;
        GLenum sRGB;
    };
    // Order is preference: the first family present in the mask wins, so DXT goes before PVRTC and
    // PVRTC before ETC2. The DXT and PVRTC rows repeat their plain format in the sRGB column; the
    // ETC2 rows alone have a separate one.
    static constexpr Choice kOrder[] = {
        { blockfamily::kDXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT },
        { blockfamily::kPVRTC, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG },
        { blockfamily::kDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT },
        { blockfamily::kPVRTCAlpha, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG,
            GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG },
        { blockfamily::kETC2, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_SRGB8_ETC2 },
        { blockfamily::kETC2Alpha, GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC },
    };
    for (const Choice& c : kOrder)
        if (nibble & c.family)
            return srgb ? c.sRGB : c.plain;
    return 0;
}

// Counts 4 x 4 blocks, 8 bytes each or 16 for the wide formats. An 8 x 8 DXT1 level is 2 * 2 * 8 =
// 32 bytes, and a 2 x 2 one still takes a full block, 8 bytes. Sides are divided rounding down, so
// the count is exact for power-of-two sides. GL rejects compressed data whose size does not match.
uint32_t compressedLevelBytes(GLenum internalFormat, uint32_t width, uint32_t height)
{
    const bool pvrtc = internalFormat == GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
        || internalFormat == GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
    const bool wide = internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
        || internalFormat == GL_COMPRESSED_RGBA8_ETC2_EAC
        || internalFormat == GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC;
    // PVRTC data covers at least 2 x 2 blocks, so a 1 x 1 level still takes 2 * 2 * 8 = 32 bytes.
    const uint32_t minimum = pvrtc ? 2 : 1;
    return std::max(minimum, width / 4) * std::max(minimum, height / 4) * (wide ? 16 : 8);
}

// Moves the top four bits of each pixel to the bottom and the other twelve up: 0x1234 becomes
// 0x2341. It works in place, so the buffer must be one the caller may write to.
void rotate4444(uint16_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        pixels[i] = uint16_t((pixels[i] << 4) | (pixels[i] >> 12));
}

// Relies on GL numbering the six cube faces in a row from POSITIVE_X. For a cube, face must be 0
// to 5, since the mask alone would let 6 and 7 through; for other targets it is ignored.
GLenum faceTarget(const GLTextureObject& object, int32_t face)
{
    return object.target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + (face & 7))
                                                : object.target;
}

} // namespace gltexture

namespace {

// A block size of 4 in the format table is what marks a compressed format.
bool isCompressedFormat(uint32_t format)
{
    return textureFormatInfo(format).blockSize == 4;
}

// The GL form of a texture: the context's table, or for compressed
// formats the block family's.
bool chooseGLFormat(const GLContext3D& context, const TextureResource& texture, GLTextureObject& glObject)
{
    if (isCompressedFormat(texture.format)) {
        glObject.internalFormat = gltexture::compressedInternalFormat(
            texture.format, texture.compressionMode(), context.compressedFormats());
        // A pixelFormat of 0 is the mark of a compressed texture from here on: defineLevel, both
        // allocate methods and the cube upload branch on it.
        glObject.pixelFormat = 0;
        glObject.pixelType = 0;
        return glObject.internalFormat != 0;
    }
    // No entry means the context does not offer the format, and the texture cannot be created on
    // it.
    const GLFormatEntry* entry = context.glFormat(texture.format);
    if (!entry)
        return false;
    glObject.internalFormat = entry->internalFormat;
    glObject.pixelFormat = entry->pixelFormat;
    glObject.pixelType = entry->pixelType;
    return true;
}

// The pixels of one level as GL takes them: tightly packed width x height
// rows in the texture's own order. Points at the caller's data when that
// already is so.
struct LevelPixels {
    // Points either into the caller's buffer or into owned. In the first case it is good for as
    // long as the caller's pixels are; in the second, any change to owned that moves its storage
    // must be followed by setting data again.
    const uint8_t* data = nullptr;
    std::vector<uint8_t> owned;
};

// Works in a fixed order: crop, pad, flip and swap channels, then convert between base formats,
// then rotate 4444 pixels. Later steps count on the tight rows that the first one leaves.
// Compressed input goes through untouched, so flip, rowBytes and the source size have no effect on
// it.
bool prepareLevel(const TextureResource& texture, const uint8_t* pixels, int32_t rowBytes,
    uint32_t sourceFormat, int32_t sourceWidth, int32_t sourceHeight, bool flip, uint32_t width,
    uint32_t height, LevelPixels& out)
{
    out.data = pixels;
    if (isCompressedFormat(sourceFormat))
        return true;
    const TextureFormatInfo& source = textureFormatInfo(sourceFormat);
    const TextureFormatInfo& own = textureFormatInfo(texture.format);
    const uint32_t bpp = source.bytesPerUnit;
    if (bpp == 0 || rowBytes <= 0)
        return false;
    // Holds when source and texture are both of base format 1, where bytes 0 and 2 of a pixel
    // change places. It forces the copy below even if the layout already fits, because the
    // caller's pixels are const.
    const bool swizzle = source.baseFormat == 1 && own.baseFormat == 1;
    const uint32_t pitch = width * bpp;
    // For a width of 4 at 4 bytes per pixel the pitch is 16: a source with 16-byte rows and the
    // same size is used in place, while one with 20-byte rows is copied to drop the padding.
    if (swizzle || flip || uint32_t(sourceWidth) != width || uint32_t(sourceHeight) != height
        || uint32_t(rowBytes) != pitch) {
        // Crop or pad to the level's size, bottom-up when flipped.
        out.owned.assign(size_t(pitch) * height, 0);
        // A source smaller than the level leaves the remaining rows and columns at the zero the
        // buffer was filled with; a larger one is cut off.
        const uint32_t rows = std::min<uint32_t>(height, uint32_t(sourceHeight));
        const size_t copy = size_t(std::min<uint32_t>(width, uint32_t(sourceWidth))) * bpp;
        for (uint32_t y = 0; y < rows; ++y) {
            // Flipped, row 0 of a source 4 rows high comes from row 3. If the source is also
            // taller than the level, the rows kept are therefore its last ones.
            const uint32_t from = flip ? uint32_t(sourceHeight) - 1 - y : y;
            uint8_t* to = out.owned.data() + size_t(y) * pitch;
            std::memcpy(to, pixels + size_t(from) * size_t(rowBytes), copy);
            if (swizzle && bpp == 4)
                for (size_t x = 0; x < copy; x += 4)
                    std::swap(to[x], to[x + 2]);
        }
        out.data = out.owned.data();
    }
    // By now the rows are tight, either from the copy above or because the source already matched,
    // which is why pitch can be passed as the row size.
    if (source.baseFormat != own.baseFormat) {
        ConvertedPixels converted = convertPixelsForUpload(texture, out.data, sourceFormat, int32_t(pitch),
            int32_t(width), int32_t(height), texture.format, nullptr);
        if (!converted)
            return false;
        out.owned.assign(converted.bytes.get(), converted.bytes.get() + converted.length);
        out.data = out.owned.data();
    }
    if (texture.format == 10) {
        // Nothing has been copied yet, so the pixels are brought into owned first; the rotation
        // writes in place and must not touch the caller's data.
        if (out.data == pixels)
            out.owned.assign(pixels, pixels + size_t(pitch) * height);
        // The buffer is counted in bytes and the rotation in 16-bit pixels, hence the division by
        // 2.
        gltexture::rotate4444(reinterpret_cast<uint16_t*>(out.owned.data()), out.owned.size() / 2);
        out.data = out.owned.data();
    }
    return true;
}

// prepareLevel packs rows with no padding, and GL rounds each row up to this alignment. A 16-bit
// row 3 pixels wide is 6 bytes, which an alignment of 4 would read as 8, skewing the picture from
// the second row on. The setting belongs to the context and outlasts the upload, so it is set
// again before new data goes in.
void setUnpackAlignment(uint32_t format)
{
    gl().glPixelStorei(GL_UNPACK_ALIGNMENT, format == 9 || format == 10 ? 2 : 4);
}

// One level of a bound texture: plain pixels or compressed blocks.
void defineLevel(
    const GLTextureObject& t, GLenum face, GLint level, uint32_t width, uint32_t height, const void* data)
{
    // The byte count is worked out from the level's own size rather than from the data, so data
    // must hold at least that much.
    if (t.pixelFormat == 0) {
        gl().glCompressedTexImage2D(face, level, t.internalFormat, GLsizei(width), GLsizei(height), 0,
            GLsizei(gltexture::compressedLevelBytes(t.internalFormat, width, height)), data);
    } else {
        // With null data this just reserves storage, whose contents GL leaves undefined; allocate
        // uses it that way for plain formats.
        gl().glTexImage2D(face, level, GLint(t.internalFormat), GLsizei(width), GLsizei(height), 0,
            t.pixelFormat, t.pixelType, data);
    }
}

// A scope of our own unless the caller holds one.
struct OptionalScope {
    // A caller that passes inScope true vouches that the right GL context is current. The object
    // has to live until the last GL call of the function, since the scope ends with it.
    OptionalScope(GLContext3D* context, bool inScope)
    {
        if (!inScope && context)
            scope.emplace(context->device(), GLContextOwnership::kResource, context,
                GLContextOwnership::kDraw, context);
        // A missing context counts as failure even for a caller with its own scope, so code past
        // this check may use the context pointer.
        failed = !context || (scope && scope->beginFailed());
    }
    std::optional<GLContextScope> scope;
    bool failed;
};

void deleteNames(GLTextureObject& t, GLContext3D* context)
{
    // Room for the main texture, the copy target and the streaming textures, whose numbering
    // starts at 1. Entries not filled in are 0, which glDeleteTextures ignores. currentName is
    // left out because it repeats the main name or one of the streaming names.
    GLuint names[18] = { t.mainName, t.copyTargetName };
    for (size_t i = 1; i < t.levelNames.size(); ++i)
        names[1 + i] = t.levelNames[i];
    if (context) {
        GLContextScope scope(
            context->device(), GLContextOwnership::kResource, context, GLContextOwnership::kDraw, context);
        if (!scope.beginFailed())
            gl().glDeleteTextures(18, names);
        // GL may hand a deleted name out again. A cache still holding it would then take the new
        // texture for one already bound.
        context->stateCache().unit0Texture = -1;
    }
    // Zeroed even when the context could not be had.
    t.mainName = t.currentName = t.copyTargetName = 0;
    t.levelNames.fill(0);
}

// Samples the streaming texture of level base, or the main texture from
// level 0 on (the streaming textures then go).
void sampleFromLevel(GLTextureObject& t, GLContext3D& context, int32_t base)
{
    // A base outside 0 to 15 leaves the sampled texture as it is.
    if (base < 0 || base > 15)
        return;
    const GLuint old = t.currentName;
    if (base != 0) {
        t.currentName = t.levelNames[size_t(base)];
    } else {
        // Returning to the main texture frees the streaming ones for good, so this must run with
        // the context current. Slot 0 of levelNames is skipped, as no texture is made for it.
        gl().glDeleteTextures(GLsizei(t.levelNames.size() - 1), &t.levelNames[1]);
        t.levelNames.fill(0);
        t.currentName = t.mainName;
    }
    GLContext3D::GLStateCache& cache = context.stateCache();
    // The cached binding is dropped just when it names the texture that was sampled until now; a
    // binding of some other texture is still right.
    if (t.currentName != old && cache.unit0Texture == int64_t(old))
        cache.unit0Texture = -1;
}

// The finest streaming texture that takes an arriving level: the resident
// base while it lies inside the streaming range, else the coarsest.
int32_t streamingBound(int32_t residentBaseLevel, int32_t streamingLevels)
{
    // With 4 streaming levels, a resident base of 2 gives 2, while 0 or 4 gives 4.
    return residentBaseLevel >= 1 && residentBaseLevel < streamingLevels ? residentBaseLevel
                                                                         : streamingLevels;
}

} // namespace

// --- GLTexture3D ---------------------------------------------------------------------------

GLTexture3D::GLTexture3D(
    GLContext3D* context, uint32_t w, uint32_t h, uint32_t f, bool optimize, int32_t streaming)
    : Texture2DResource(context)
{
    // The constructor makes no GL calls. Names and storage come with prepareRenderTarget, at the
    // first upload or the first use as a target.
    width = w;
    height = h;
    format = f;
    requestedFormat = f;
    optimizeForRenderToTexture = optimize;
    streamingLevels = streaming;
}

GLTexture3D::~GLTexture3D()
{
    releaseGL();
}

GLContext3D* GLTexture3D::glContext() const
{
    return static_cast<GLContext3D*>(context());
}

void GLTexture3D::orphan()
{
    // Deleting the names needs the context, so this goes before the base class orphans the
    // resource. The names are zeroed here, so a later destructor has nothing left to delete.
    releaseGL();
    Texture2DResource::orphan();
}

void GLTexture3D::releaseGL()
{
    deleteNames(glObject, glContext());
}

// Allocates on first use and returns true at once afterwards, so uploadPixels can call it each
// time. Of the parameters just inScope counts here; the rest are ignored.
bool GLTexture3D::prepareRenderTarget(int32_t, int32_t inScope, int32_t, int32_t, int32_t)
{
    if (isAllocated())
        return true;
    GLContext3D* context = glContext();
    if (!context || !isValidSize() || !chooseGLFormat(*context, *this, glObject))
        return false;
    initLevels();
    // The new GL texture starts with GL's default parameters, so sampler state remembered for this
    // object no longer holds.
    glObject.invalidateSampler();
    context->stateCache().unit0Texture = -1;
    rendered = 0;
    OptionalScope scope(context, inScope != 0);
    if (scope.failed)
        return false;
    return allocate();
}

// Expects a current context and a format already chosen in glObject. On a context without a
// texture base level it makes, besides the main texture, one texture for each streaming level,
// each holding the mip chain from that level down.
bool GLTexture3D::allocate()
{
    GLContext3D* context = glContext();
    gl().glActiveTexture(GL_TEXTURE0);
    // A context that can set the base level samples the main texture alone and needs no extra
    // ones. The cap of 15 keeps the names within slots 1 to 15 of levelNames.
    const int32_t n = context->textureBaseLevel() ? 0 : std::clamp(streamingLevels, 0, 15);
    if (n > 0)
        gl().glGenTextures(GLsizei(n), &glObject.levelNames[1]);
    gl().glGenTextures(1, &glObject.mainName);
    if (!glObject.mainName)
        return false;
    glObject.currentName = glObject.mainName;
    // Compressed levels start as zero blocks, made once at the largest size.
    std::unique_ptr<uint8_t[]> zeros;
    // Smaller levels need no more bytes than the largest, so one buffer serves them all. For plain
    // formats zeros stays null and defineLevel just reserves storage.
    if (glObject.pixelFormat == 0) {
        const uint32_t bytes = gltexture::compressedLevelBytes(glObject.internalFormat, width, height);
        zeros.reset(new (std::nothrow) uint8_t[bytes]());
        if (!zeros)
            return false;
    }
    // Errors left by earlier GL calls would otherwise make the check at the end report this
    // allocation as failed.
    drainGLErrors();
    // Texture j stores level k of the picture as its own level k - j. For a 64 x 64 texture,
    // streaming texture 2 starts with the 16 x 16 level as its level 0.
    for (int32_t j = 0; j <= n; ++j) {
        gl().glBindTexture(GL_TEXTURE_2D, j == 0 ? glObject.mainName : glObject.levelNames[size_t(j)]);
        // The chain goes on until both sides have shifted to 0: 8 x 2 gives 8 x 2, 4 x 1, 2 x 1
        // and 1 x 1, the shorter side being held at 1. The limit of 32 keeps the shift within the
        // width of the type.
        for (int32_t k = j; k < 32 && ((width >> k) | (height >> k)) != 0; ++k)
            defineLevel(glObject, GL_TEXTURE_2D, k - j, std::max(width >> k, 1u), std::max(height >> k, 1u),
                zeros.get());
    }
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    return !drainGLErrors();
}

bool GLTexture3D::uploadPixels(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat,
    int32_t sourceWidth, int32_t sourceHeight, bool flipVertically, bool inScope)
{
    GLContext3D* context = glContext();
    // The level to fill is taken from uploadLevel, which must be set before the call. The storage
    // is made here if this is the first upload.
    if (!pixels || !prepareRenderTarget(0, inScope, 0, 0, 0) || !isAllocated())
        return false;
    const int32_t level = uploadLevel;
    // Rejects levels past the 1 x 1 one, and shifts of 32 or more, which the language leaves
    // undefined.
    if (level < 0 || level >= 32 || ((width >> level) | (height >> level)) == 0)
        return false;
    const uint32_t w = std::max(width >> level, 1u);
    const uint32_t h = std::max(height >> level, 1u);
    LevelPixels data;
    // The pixels are made ready before the scope is taken, so bad input fails without touching GL.
    if (!prepareLevel(
            *this, pixels, rowBytes, sourceFormat, sourceWidth, sourceHeight, flipVertically, w, h, data))
        return false;
    OptionalScope scope(context, inScope);
    if (scope.failed)
        return false;
    gl().glActiveTexture(GL_TEXTURE0);
    setUnpackAlignment(format);
    markLevelUploaded();
    gl().glBindTexture(GL_TEXTURE_2D, glObject.mainName);
    defineLevel(glObject, GL_TEXTURE_2D, level, w, h, data.data);
    const bool streaming = streamingLevels > 0 && !context->textureBaseLevel();
    if (streaming) {
        // The finest streaming textures that will be sampled get the level too.
        const int32_t base = streamingBound(residentBaseLevel, streamingLevels);
        // With level 3, 4 streaming levels and a resident base of 2, textures 1 and 2 get the
        // data, as their levels 2 and 1. A texture numbered above the level starts at a smaller
        // picture and has no place for it, hence the bound by level.
        for (int32_t j = 1; j <= std::min({ level, base, 15 }); ++j) {
            gl().glBindTexture(GL_TEXTURE_2D, glObject.levelNames[size_t(j)]);
            defineLevel(glObject, GL_TEXTURE_2D, level - j, w, h, data.data);
        }
        // Comes after the data is in place, so the texture chosen for sampling already has the new
        // level.
        switchBaseLevel(residentBaseLevel);
    }
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    glObject.invalidateSampler();
    context->stateCache().unit0Texture = -1;
    rendered = 0;
    // The copy target holds an earlier rendering that the uploaded pixels replace. With the name
    // at 0, beginRenderTo makes a fresh one when the context renders by copying.
    if (glObject.copyTargetName) {
        gl().glDeleteTextures(1, &glObject.copyTargetName);
        glObject.copyTargetName = 0;
    }
    return true;
}

void GLTexture3D::switchBaseLevel(int32_t base)
{
    // Dereferences the context without a check and may delete textures, so the resource must still
    // have its context and that context must be current.
    sampleFromLevel(glObject, *glContext(), base);
}

// --- GLCubeTexture3D -----------------------------------------------------------------------

GLCubeTexture3D::GLCubeTexture3D(
    GLContext3D* context, uint32_t size, uint32_t f, bool optimize, int32_t streaming)
    : CubeTextureResource(context)
{
    width = size;
    height = size;
    format = f;
    requestedFormat = f;
    optimizeForRenderToTexture = optimize;
    streamingLevels = streaming;
    // This target is what makes faceTarget address single faces and beginRenderTo define six of
    // them.
    glObject.target = GL_TEXTURE_CUBE_MAP;
}

GLCubeTexture3D::~GLCubeTexture3D()
{
    releaseGL();
}

GLContext3D* GLCubeTexture3D::glContext() const
{
    return static_cast<GLContext3D*>(context());
}

void GLCubeTexture3D::orphan()
{
    releaseGL();
    CubeTextureResource::orphan();
}

void GLCubeTexture3D::releaseGL()
{
    deleteNames(glObject, glContext());
}

// Unlike the 2D texture it ignores inScope. It also settles how many of the finest levels are left
// out because the device cannot hold a cube that large.
bool GLCubeTexture3D::prepareRenderTarget(int32_t, int32_t, int32_t, int32_t, int32_t)
{
    if (isAllocated())
        return true;
    GLContext3D* context = glContext();
    if (!context || !isValidSize() || !chooseGLFormat(*context, *this, glObject))
        return false;
    initLevels();
    skippedLevels = 0;
    // At least 1, so the loop below ends even if the context reports a limit of 0. A 4096 cube on
    // a device limited to 1024 ends with 2 skipped levels.
    const uint32_t limit = std::max(context->maxCubeTextureSize(), 1u);
    while (storedSize() > limit)
        ++skippedLevels;
    glObject.invalidateSampler();
    context->stateCache().unit0Texture = -1;
    renderedFaces = 0;
    // The faces are made under a scope of their own even inside a caller's.
    GLContextScope scope(
        context->device(), GLContextOwnership::kResource, context, GLContextOwnership::kDraw, context);
    if (scope.beginFailed())
        return false;
    return allocate();
}

bool GLCubeTexture3D::allocate()
{
    GLContext3D* context = glContext();
    gl().glActiveTexture(GL_TEXTURE0);
    const int32_t n = context->textureBaseLevel() ? 0 : std::clamp(streamingLevels, 0, 15);
    if (n > 0)
        gl().glGenTextures(GLsizei(n), &glObject.levelNames[1]);
    gl().glGenTextures(1, &glObject.mainName);
    if (!glObject.mainName)
        return false;
    glObject.currentName = glObject.mainName;
    // Storage follows the reduced size, while width keeps the size that was asked for;
    // uploadPixels maps between the two.
    const uint32_t side = storedSize();
    std::unique_ptr<uint8_t[]> zeros;
    if (glObject.pixelFormat == 0) {
        const uint32_t bytes = gltexture::compressedLevelBytes(glObject.internalFormat, side, side);
        zeros.reset(new (std::nothrow) uint8_t[bytes]());
        if (!zeros)
            return false;
    }
    drainGLErrors();
    for (int32_t j = 0; j <= n; ++j) {
        gl().glBindTexture(GL_TEXTURE_CUBE_MAP, j == 0 ? glObject.mainName : glObject.levelNames[size_t(j)]);
        // GL treats a cube texture as complete only if its six faces agree in size and format, so
        // each face gets the same chain of levels.
        for (GLenum face = 0; face < 6; ++face)
            for (int32_t k = j; k < 32 && (side >> k) != 0; ++k)
                defineLevel(glObject, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, k - j, side >> k, side >> k,
                    zeros.get());
    }
    gl().glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return !drainGLErrors();
}

bool GLCubeTexture3D::uploadPixels(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat,
    int32_t sourceWidth, int32_t sourceHeight, bool flipVertically, bool inScope)
{
    GLContext3D* context = glContext();
    // The face comes from uploadFace and is checked before anything is allocated, since it is
    // later added to the GL face constant.
    if (!pixels || uploadFace < 0 || uploadFace > 5 || !prepareRenderTarget(0, inScope, 0, 0, 0)
        || !isAllocated())
        return false;
    const int32_t level = uploadLevel;
    if (level < 0 || level >= 32 || (width >> level) == 0)
        return false;
    // The level's side in the texture as script sees it.
    const uint32_t side = width >> level;
    LevelPixels data;
    if (!prepareLevel(*this, pixels, rowBytes, sourceFormat, sourceWidth, sourceHeight, flipVertically, side,
            side, data))
        return false;
    const bool compressed = glObject.pixelFormat == 0;
    // Two ways lead to the smaller store. Compressed data keeps its size and moves to a lower
    // level number: with 2 levels skipped, level 3 becomes stored level 1. Plain pixels keep their
    // level number and are shrunk: level 0 of a 4096 cube goes in at 1024.
    uint32_t storedSide = side;
    int32_t storedLevel = level;
    if (skippedLevels > 0) {
        if (compressed) {
            // Blocks cannot be halved: the levels finer than the store go.
            storedLevel = level - skippedLevels;
        } else {
            storedSide = side >> skippedLevels;
            // The averaging works on four 8-bit channels, so other pixel sizes are refused when
            // they would need shrinking.
            if (storedSide != 0 && textureFormatInfo(format).bytesPerUnit == 4) {
                // 2 x 2 averaging of each 8-bit channel, in place.
                if (data.data == pixels)
                    data.owned.assign(pixels, pixels + size_t(side) * side * 4);
                // Each pass halves the side and leaves its result at the start of the same buffer
                // for the next: 4096 to 2048 to 1024 with 2 levels skipped.
                uint32_t s = side;
                for (int32_t i = 0; i < skippedLevels; ++i, s /= 2)
                    halveBlock(data.owned.data(), int32_t(s * 4), 5, data.owned.data(), int32_t(s / 2 * 4),
                        int32_t(s / 2), int32_t(s / 2), nullptr);
                data.data = data.owned.data();
            } else if (storedSide != 0) {
                return false;
            }
        }
        // Shrinking can reach 0, as for a side of 2 with 2 levels skipped, and a compressed level
        // can land below 0. Both count as success without any GL call.
        if (storedSide == 0 || storedLevel < 0) {
            // The level has no place in the store; what holds the smaller
            // levels stands for it.
            markLevelUploaded();
            return true;
        }
    }
    OptionalScope scope(context, inScope);
    if (scope.failed)
        return false;
    gl().glActiveTexture(GL_TEXTURE0);
    setUnpackAlignment(format);
    markLevelUploaded();
    const GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(uploadFace);
    const bool streaming = streamingLevels > 0 && !context->textureBaseLevel();
    // The bound uses storedLevel, since the streaming textures are numbered from the reduced
    // store. Without streaming it is 0, and the loop fills the main texture alone.
    const int32_t bound
        = streaming ? std::min({ storedLevel, streamingBound(residentBaseLevel, streamingLevels), 15 }) : 0;
    for (int32_t j = 0; j <= bound; ++j) {
        gl().glBindTexture(GL_TEXTURE_CUBE_MAP, j == 0 ? glObject.mainName : glObject.levelNames[size_t(j)]);
        defineLevel(glObject, face, storedLevel - j, storedSide, storedSide, data.data);
        // Wrap modes belong to the texture object, so they are set on each texture bound in the
        // loop, streaming ones included.
        gl().glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl().glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // Runs after the loop because a resident base of 0 deletes the streaming textures the loop has
    // just bound.
    if (streaming)
        sampleFromLevel(glObject, *context, residentBaseLevel);
    gl().glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glObject.invalidateSampler();
    context->stateCache().unit0Texture = -1;
    renderedFaces = 0;
    if (glObject.copyTargetName) {
        gl().glDeleteTextures(1, &glObject.copyTargetName);
        glObject.copyTargetName = 0;
    }
    return true;
}

// width and height here are the source picture's and hide the texture's fields of the same names.
bool GLCubeTexture3D::upload(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width,
    int32_t height, bool inverted, bool fromWorker)
{
    return uploadPixels(pixels, rowBytes, sourceFormat, width, height, inverted, fromWorker);
}

// --- GLRectangleTexture3D ------------------------------------------------------------------

GLRectangleTexture3D::GLRectangleTexture3D(
    GLContext3D* context, uint32_t w, uint32_t h, uint32_t f, bool optimize)
    : TextureResource(context)
{
    // A rectangle texture has one level and no streaming textures, so no streaming count is taken.
    width = w;
    height = h;
    format = f;
    requestedFormat = f;
    optimizeForRenderToTexture = optimize;
}

GLRectangleTexture3D::~GLRectangleTexture3D()
{
    releaseGL();
}

GLContext3D* GLRectangleTexture3D::glContext() const
{
    return static_cast<GLContext3D*>(context());
}

void GLRectangleTexture3D::orphan()
{
    releaseGL();
    TextureResource::orphan();
}

void GLRectangleTexture3D::releaseGL()
{
    deleteNames(glObject, glContext());
}

bool GLRectangleTexture3D::prepareRenderTarget(int32_t, int32_t inScope, int32_t, int32_t, int32_t)
{
    if (isAllocated())
        return true;
    GLContext3D* context = glContext();
    // No block family: a rectangle texture holds plain pixels only.
    const GLFormatEntry* entry = context ? context->glFormat(format) : nullptr;
    // An entry can only have come from a non-null context, so this one check covers the context as
    // well.
    if (!entry || !isValidSize())
        return false;
    glObject.internalFormat = entry->internalFormat;
    glObject.pixelFormat = entry->pixelFormat;
    glObject.pixelType = entry->pixelType;
    glObject.invalidateSampler();
    context->stateCache().unit0Texture = -1;
    OptionalScope scope(context, inScope != 0);
    if (scope.failed)
        return false;
    gl().glActiveTexture(GL_TEXTURE0);
    gl().glGenTextures(1, &glObject.mainName);
    if (!glObject.mainName)
        return false;
    drainGLErrors();
    gl().glBindTexture(GL_TEXTURE_2D, glObject.mainName);
    defineLevel(glObject, GL_TEXTURE_2D, 0, width, height, nullptr);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL's default minifying filter reads mip levels. With level 0 alone the texture would be
    // incomplete and could not be sampled, so a filter without mipmaps is set.
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glObject.currentName = glObject.mainName;
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    return !drainGLErrors();
}

bool GLRectangleTexture3D::uploadPixels(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat,
    int32_t sourceWidth, int32_t sourceHeight, bool flipVertically, bool inScope)
{
    // prepareLevel hands compressed data on unchanged, and here it would be read as plain pixels,
    // so it is refused first.
    if (!pixels || sourceWidth < 1 || sourceHeight < 1 || isCompressedFormat(sourceFormat))
        return false;
    GLContext3D* context = glContext();
    if (!prepareRenderTarget(0, inScope, 0, 0, 0))
        return false;
    LevelPixels data;
    // The whole texture is replaced on each upload: a source of another size is cropped or padded
    // with zeros to fit.
    if (!prepareLevel(*this, pixels, rowBytes, sourceFormat, sourceWidth, sourceHeight, flipVertically, width,
            height, data))
        return false;
    OptionalScope scope(context, inScope);
    if (scope.failed)
        return false;
    gl().glActiveTexture(GL_TEXTURE0);
    setUnpackAlignment(format);
    gl().glBindTexture(GL_TEXTURE_2D, glObject.mainName);
    defineLevel(glObject, GL_TEXTURE_2D, 0, width, height, data.data);
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    glObject.invalidateSampler();
    context->stateCache().unit0Texture = -1;
    // Set once the data has been handed to GL; a failed upload leaves the flag as it was.
    m_uploaded = true;
    return true;
}

// A worker's upload runs inside the worker's own current context, so it
// takes no scope of the main context.
bool GLTexture3D::upload(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width,
    int32_t height, bool inverted, bool fromWorker)
{
    return uploadPixels(pixels, rowBytes, sourceFormat, width, height, inverted, fromWorker);
}

bool GLRectangleTexture3D::upload(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat,
    int32_t width, int32_t height, bool inverted, bool fromWorker)
{
    return uploadPixels(pixels, rowBytes, sourceFormat, width, height, inverted, fromWorker);
}

GLVideoTexture3D::GLVideoTexture3D(GLContext3D* context)
    : VideoTextureResource(context)
{
    requestedFormat = format;
    // The format is fixed here, but the size arrives with the pictures, so the texture is made in
    // updateFrame.
    glObject.internalFormat = GL_RGBA;
    glObject.pixelFormat = GL_RGBA;
    glObject.pixelType = GL_UNSIGNED_BYTE;
}

GLVideoTexture3D::~GLVideoTexture3D()
{
    releaseGL();
}

GLContext3D* GLVideoTexture3D::glContext() const
{
    return static_cast<GLContext3D*>(context());
}

void GLVideoTexture3D::orphan()
{
    releaseGL();
    VideoTextureResource::orphan();
}

void GLVideoTexture3D::releaseGL()
{
    deleteNames(glObject, glContext());
    // A remembered size of 0 matches no real picture, so the next one specifies the storage afresh
    // instead of updating a texture that is gone.
    m_textureWidth = m_textureHeight = 0;
}

// Runs inside the draw's scope: the context is current.
bool GLVideoTexture3D::updateFrame(bool* switched)
{
    GLContext3D* context = glContext();
    if (!context)
        return false;
    // The lock covers the frame's pixels, its size and the pending flag, and is let go before any
    // GL call so that the source is not held up by the upload.
    frameLock.rawLock();
    if (!m_framePending || m_frame.empty()) {
        frameLock.rawUnlock();
        return false;
    }
    // Cleared while the lock is held, so a picture delivered during the upload sets it again and
    // is taken next time. If GL then fails, this picture is not retried.
    m_framePending = false;
    // BGRA to the RGBA GL takes everywhere, into a buffer kept from frame
    // to frame, so a source may deliver again while GL takes this one.
    std::vector<uint8_t>& rgba = m_upload;
    rgba.resize(m_frame.size());
    // Swaps the first and third byte: 10 20 30 40 becomes 30 20 10 40. The i + 3 bound keeps a
    // trailing part of a pixel from being read past the end.
    for (size_t i = 0; i + 3 < m_frame.size(); i += 4) {
        rgba[i] = m_frame[i + 2];
        rgba[i + 1] = m_frame[i + 1];
        rgba[i + 2] = m_frame[i];
        rgba[i + 3] = m_frame[i + 3];
    }
    // Copied under the lock so that the size belongs to the pixels just converted, even if another
    // picture arrives before GL reads them.
    const int32_t w = m_frameWidth, h = m_frameHeight;
    frameLock.rawUnlock();
    drainGLErrors();
    gl().glActiveTexture(GL_TEXTURE0);
    if (!glObject.mainName) {
        gl().glGenTextures(1, &glObject.mainName);
        if (!glObject.mainName)
            return false;
        m_textureWidth = m_textureHeight = 0;
    }
    gl().glBindTexture(GL_TEXTURE_2D, glObject.mainName);
    // Texture uploads may have left the alignment at 2. Rows of 4-byte pixels fit an alignment of
    // 4 at any width.
    gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (w != m_textureWidth || h != m_textureHeight) {
        // A new picture size: the texture is specified again.
        gl().glTexImage2D(
            GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Parameters stay with the texture object, so updates at an unchanged size need not set
        // them again.
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glObject.invalidateSampler();
    } else {
        gl().glTexSubImage2D(
            GL_TEXTURE_2D, 0, 0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    context->stateCache().unit0Texture = -1;
    if (drainGLErrors()) {
        // Nothing is sampled until a later picture is taken whole.
        m_textureWidth = m_textureHeight = 0;
        return false;
    }
    // The size is recorded after the error check, so the cheaper update path is taken only over
    // storage GL has accepted.
    m_textureWidth = w;
    m_textureHeight = h;
    glObject.currentName = glObject.mainName;
    glObject.target = GL_TEXTURE_2D;
    // Unit 0's binding was restored and its cache dropped, so the draw's
    // own state stands.
    (void)switched;
    return true;
}

// --- Rendering into a texture --------------------------------------------------------------

namespace {

// What rendering into a 2D or cube texture needs of it.
struct RenderView {
    GLContext3D* context = nullptr;
    GLTextureObject* object = nullptr;
    bool allocated = false;
    // The size of level 0 as GL stores it, which endRenderTo uses as the area to copy.
    uint32_t size[2] = { 0, 0 };
};

// The kind decides the cast, so it must match the object's real class. Rectangle and video
// textures give false; beginRenderTo and endRenderTo deal with rectangles before calling this.
bool renderViewOf(TextureResource* texture, RenderView& view)
{
    if (texture->kind() == kResourceTexture) {
        auto* t = static_cast<GLTexture3D*>(texture);
        view = { static_cast<GLContext3D*>(t->context()), &t->glObject, t->isAllocated(),
            { t->width, t->height } };
        return true;
    }
    if (texture->kind() == kResourceCubeTexture) {
        auto* t = static_cast<GLCubeTexture3D*>(texture);
        // storedSize rather than width, because a cube too large for the device is kept smaller
        // than script asked for.
        view = { static_cast<GLContext3D*>(t->context()), &t->glObject, t->isAllocated(),
            { t->storedSize(), t->storedSize() } };
        return true;
    }
    return false;
}

} // namespace

namespace gltexture {

// The pointer leads into the resource itself and is good only as long as that lives. A null
// texture or another kind gives null.
GLTextureObject* objectOf(TextureResource* texture)
{
    if (!texture)
        return nullptr;
    switch (texture->kind()) {
    case kResourceTexture:
        return &static_cast<GLTexture3D*>(texture)->glObject;
    case kResourceCubeTexture:
        return &static_cast<GLCubeTexture3D*>(texture)->glObject;
    case kResourceRectangleTexture:
        return &static_cast<GLRectangleTexture3D*>(texture)->glObject;
    case kResourceVideoTexture:
        return &static_cast<GLVideoTexture3D*>(texture)->glObject;
    default:
        return nullptr;
    }
}

// Makes sure the copy target exists on contexts that render by copying; elsewhere there is nothing
// to prepare. The texture must already be allocated, except for a rectangle, which is accepted as
// it is.
bool beginRenderTo(TextureResource* texture, int32_t)
{
    if (texture && texture->kind() == kResourceRectangleTexture)
        return true;
    RenderView view;
    if (!texture || !renderViewOf(texture, view) || !view.context || !view.allocated)
        return false;
    GLTextureObject& t = *view.object;
    // An existing copy target is kept from one rendering to the next, until an upload or a release
    // deletes it.
    if (!view.context->copyRenderToTexture() || t.copyTargetName)
        return true;
    GLContextScope scope(view.context->device(), GLContextOwnership::kResource, view.context,
        GLContextOwnership::kDraw, view.context);
    if (scope.beginFailed())
        return false;
    // Sized 1 x 1 until the first copy gives it the frame's size.
    drainGLErrors();
    gl().glActiveTexture(GL_TEXTURE0);
    gl().glGenTextures(1, &t.copyTargetName);
    gl().glBindTexture(t.target, t.copyTargetName);
    // A cube needs storage on its six faces even if one is rendered, or GL would hold it
    // incomplete.
    const int32_t faces = t.target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    for (int32_t face = 0; face < faces; ++face)
        gl().glTexImage2D(
            faceTarget(t, face), 0, GLint(t.internalFormat), 1, 1, 0, t.pixelFormat, t.pixelType, nullptr);
    gl().glTexParameteri(t.target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl().glTexParameteri(t.target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl().glTexParameteri(t.target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().glTexParameteri(t.target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl().glBindTexture(t.target, 0);
    view.context->stateCache().unit0Texture = -1;
    // The name is deleted and zeroed on failure; left set, it would make the next call return
    // early as if the target were ready.
    if (drainGLErrors()) {
        gl().glDeleteTextures(1, &t.copyTargetName);
        t.copyTargetName = 0;
        return false;
    }
    t.invalidateSampler();
    return true;
}

// Must follow beginRenderTo on a copying context, with the rendered framebuffer still bound and no
// upload in between, since an upload deletes the copy target and this then returns false.
bool endRenderTo(TextureResource* texture, int32_t face)
{
    if (texture && texture->kind() == kResourceRectangleTexture)
        return true;
    RenderView view;
    if (!texture || !renderViewOf(texture, view) || !view.context || !view.allocated)
        return false;
    if (!view.context->copyRenderToTexture())
        return true;
    GLTextureObject& t = *view.object;
    if (!t.copyTargetName)
        return false;
    GLContextScope scope(view.context->device(), GLContextOwnership::kResource, view.context,
        GLContextOwnership::kDraw, view.context);
    if (scope.beginFailed())
        return false;
    // The bound framebuffer holds what was rendered.
    gl().glActiveTexture(GL_TEXTURE0);
    gl().glBindTexture(t.target, t.copyTargetName);
    // Defines level 0 anew at the given size, starting from the framebuffer's lower left corner,
    // which is why the target could begin at 1 x 1. For a cube only the given face is replaced.
    gl().glCopyTexImage2D(
        faceTarget(t, face), 0, t.internalFormat, 0, 0, GLsizei(view.size[0]), GLsizei(view.size[1]), 0);
    gl().glBindTexture(t.target, 0);
    // Unit 0 was bound behind the draw path, so its cached name is dropped and the next draw binds
    // its texture again.
    view.context->stateCache().unit0Texture = -1;
    return true;
}

} // namespace gltexture
