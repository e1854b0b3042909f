// media/video/gl/GLDeviceBase.cpp: set-up, the surface description and
// the anti-aliasing table. Probing is in GLDeviceProbe.cpp.
#include "media/video/gl/GLDeviceBase.h"

namespace {

// Sets up the device from its owner's surface description, ranks the sample modes that probing
// found into one table row per target kind, and sends optional GL calls through m_entries.
// initialise comes first: it stores the description in m_surface, runs the hooks and probe, and
// only then builds the table from m_sampleConfigs and m_options. updateSurface later compares a
// fresh description with m_surface and gathers the differences in m_changeMask, where they stay
// until cleared. The blit, resolve and discard calls do nothing when their entry is null.
const char* const kSuffixTexts[] = { "", "", "ARB", "OES", "EXT", "NV", "APPLE" };

// Checks the two counts separately: 2 colour with 8 coverage samples needs both of the target's
// switches on, while a count of 0 or 1 needs no permission.
bool targetAllows(const GLDeviceBase::Options& options, int32_t kind, const SampleConfig& c)
{
    const bool main = kind == GLDeviceBase::kMain;
    if (c.colourSamples > 1 && !(main ? options.multisampleMain : options.multisampleOffscreen))
        return false;
    if (c.coverageSamples > 1 && !(main ? options.coverageMain : options.coverageOffscreen))
        return false;
    return true;
}

enum class Choice { Take, Match, Skip };

// Whether candidate c replaces e, the entry already in its class.
Choice choose(const SampleConfig& e, const SampleConfig& c, int32_t qualityClass)
{
    if (e.isEmpty())
        return Choice::Take;
    // More than one colour sample beats one or none, whatever the coverage. Written as (colour,
    // coverage), a (2, 0) already in class 1 stays when (0, 4) comes, and replaces it when they
    // come the other way round.
    if (e.colourSamples != c.colourSamples) {
        if (e.colourSamples <= 1 && e.colourSamples < c.colourSamples)
            return Choice::Take;
        if (c.colourSamples <= 1 && c.colourSamples < e.colourSamples)
            return Choice::Skip;
    }
    // The coverage rule.
    if (e.coverageSamples != c.coverageSamples)
        return c.coverageSamples > e.coverageSamples ? Choice::Take : Choice::Skip;
    if (e.colourSamples == c.colourSamples)
        return Choice::Match;
    // Equal coverage, different colour samples: coverage-led modes and
    // class 1 prefer fewer colour samples, the rest more.
    const bool fewer = c.coverageSamples >= c.colourSamples || qualityClass == 1;
    // In class 2, (4, 0) replaces (3, 0): fewer and cHasFewer are both false, so they agree. In
    // class 3, (8, 16) does not replace (4, 16), since coverage 16 >= 8 asks for fewer colour
    // samples.
    const bool cHasFewer = c.colourSamples < e.colourSamples;
    return fewer == cHasFewer ? Choice::Take : Choice::Skip;
}

} // namespace

void clearGLErrors()
{
    for (int i = 0; i < 64 && gl().glGetError() != GL_NO_ERROR; ++i) { }
}

GLuint compileGLShader(GLenum type, const char* text)
{
    const GLuint shader = gl().glCreateShader(type);
    if (!shader)
        return 0;
    gl().glShaderSource(shader, 1, &text, nullptr);
    gl().glCompileShader(shader);
    return shader;
}

const char* glSuffixText(int32_t suffix)
{
    // The table is indexed by the GLSuffix values, so both must keep the same order.
    return suffix >= 0 && suffix < int32_t(std::size(kSuffixTexts)) ? kSuffixTexts[suffix] : "";
}

// Coverage picks the band, then the colour samples pick the class within it. As (colour,
// coverage): (2, 0) gives 1, (4, 0) and (4, 8) give 2, (8, 0) and (4, 16) give 3.
int32_t sampleQualityClass(int32_t s, int32_t v)
{
    if (v <= 1 && s < 2)
        return 0;
    if (v <= 4)
        return s <= 2 ? 1 : s <= 4 ? 2 : 3;
    if (v <= 8)
        return s <= 4 ? 2 : 3;
    return 3;
}

GLDeviceBase::GLDeviceBase(GLDeviceOwner* owner)
    : m_owner(owner)
{
}

GLDeviceBase::~GLDeviceBase() = default;

bool GLDeviceBase::takePendingFlag()
{
    const bool flag = m_pendingFlag;
    m_pendingFlag = false;
    return flag;
}

bool GLDeviceBase::initialise(GLSurfaceDescription& description)
{
    description = {};
    if (!m_owner || !m_owner->describeSurface(description))
        return false;
    // Stored before the hooks run, so that they can already read surface().
    m_surface = description;
    // These defaults must precede adjustCapabilities, or they would undo what the platform sets
    // there. While m_maxQuality stays 1, only class 1 candidates enter the table.
    m_maxQuality = 1;
    m_options.multisampleMain = true;
    m_options.coverageMain = description.mainCoverageRequest;
    m_options.multisampleOffscreen = true;
    m_options.coverageOffscreen = true;
    m_options.supersampleFallback = false;
    m_options.multisampleRequested = description.multisampleRequest;
    // Stops at the first step that fails, so adjustCapabilities runs only after a complete probe.
    // The answer of initialiseFailed is not used, and a missing description has already returned
    // without calling it.
    if (!attachToLayer() || !probe() || !adjustCapabilities()) {
        initialiseFailed();
        return false;
    }
    buildAaTable();
    return true;
}

void GLDeviceBase::buildAaTable()
{
    for (auto& row : m_aaTable)
        for (SampleConfig& entry : row)
            entry = {};
    for (SampleConfig& c : m_sampleConfigs) {
        // Written through the reference, so sampleConfigs() shows the class even of modes the next
        // test passes over.
        c.qualityClass = sampleQualityClass(c.colourSamples, c.coverageSamples);
        if (c.qualityClass == 0 || c.qualityClass > m_maxQuality)
            continue;
        chooseForKind(kOffscreen, c);
        chooseForKind(kMain, c);
    }
}

void GLDeviceBase::chooseForKind(int32_t kind, const SampleConfig& c)
{
    if (!targetAllows(m_options, kind, c))
        return;
    SampleConfig* row = m_aaTable[kind];
    const Choice choice = choose(row[c.qualityClass], c, c.qualityClass);
    if (choice == Choice::Skip)
        return;
    // A Match leaves the entry as it is but still runs the fill below.
    if (choice == Choice::Take)
        row[c.qualityClass] = c;
    // Fill the gaps upward, so that every class names the best mode at or
    // below it; the fallback turns a copied-up entry into supersampling.
    // An entry copied up earlier (its class is below its place) follows
    // the class below it again, so a higher class never keeps fewer
    // samples than a lower one took since.
    for (int32_t q = 1; q < kQualityClasses; ++q) {
        // With m_maxQuality 3 and no fallback, (2, 0) fills classes 1 to 3. When (4, 0) then takes
        // class 2, the entry in class 3 still has qualityClass 1, so it counts as copied up and
        // becomes (4, 0) too.
        const bool copiedUp = !row[q].isEmpty() && row[q].qualityClass < q && row[q].supersampleFactor <= 1;
        if (!row[q].isEmpty() && !copiedUp)
            continue;
        row[q] = row[q - 1];
        // With the fallback on, a (2, 0) copied from class 1 to 2 gets factor 4 and qualityClass
        // 2, so later passes no longer treat it as a copy.
        if (m_options.supersampleFallback && q <= m_maxQuality && row[q].supersampleFactor == 0) {
            row[q].supersampleFactor = 4;
            row[q].qualityClass += 1;
        }
    }
}

const SampleConfig& GLDeviceBase::aaConfig(int32_t qualityClass, int32_t targetKind) const
{
    // Static, because the caller gets a reference that must outlive this call.
    static const SampleConfig kNone;
    if (qualityClass < 0 || qualityClass >= kQualityClasses
        || (targetKind != kOffscreen && targetKind != kMain))
        return kNone;
    return m_aaTable[targetKind][qualityClass];
}

void GLDeviceBase::setAaSamples(int32_t qualityClass, int32_t targetKind, int32_t samples)
{
    if (qualityClass < 0 || qualityClass >= kQualityClasses
        || (targetKind != kOffscreen && targetKind != kMain))
        return;
    // Changes this one entry only: its qualityClass stays, and so do higher classes that were
    // filled by copying it.
    m_aaTable[targetKind][qualityClass].colourSamples = samples;
}

uint32_t GLDeviceBase::updateSurface(GLSurfaceDescription& description)
{
    description = {};
    if (!m_owner || !m_owner->describeSurface(description)) {
        // m_surface is left alone here, so the next description that succeeds is compared with the
        // last accepted one.
        m_changeMask |= 0x80;
        releaseStorage();
        return m_changeMask;
    }
    m_changeMask &= ~0x80u;
    // A reference, not a copy: m_surface may be overwritten only after the last comparison.
    const GLSurfaceDescription& old = m_surface;
    // The mask returned here can still hold bits from earlier calls that nobody has cleared.
    if (description == old && !description.force)
        return m_changeMask;
    if (description.firstHandle != old.firstHandle)
        m_changeMask |= 0x01;
    if (description.secondHandle != old.secondHandle || description.force)
        m_changeMask |= 0x02;
    if (description.optionA != old.optionA)
        m_changeMask |= 0x04;
    if (description.optionB != old.optionB)
        m_changeMask |= 0x10;
    bool formats = false;
    for (int i = 0; i < 4; ++i)
        formats = formats || description.formats[i] != old.formats[i];
    if (formats || description.optionC != old.optionC
        || description.multisampleRequest != old.multisampleRequest || description.optionE != old.optionE
        || description.mainCoverageRequest != old.mainCoverageRequest)
        m_changeMask |= 0x08;
    if (description.width != old.width || description.height != old.height)
        m_changeMask |= 0x20;
    m_surface = description;
    return m_changeMask;
}

// Asked for 4 colour and 8 coverage samples without a coverage entry, this falls back to
// multisample storage with 4, and without that entry to plain storage.
void GLDeviceBase::renderbufferStorage(
    GLenum format, int32_t width, int32_t height, int32_t colourSamples, int32_t coverageSamples) const
{
    const GLEntryPoints& table = gl();
    if (coverageSamples > 0 && m_entries.coverageStorage)
        (table.*m_entries.coverageStorage)(
            GL_RENDERBUFFER, coverageSamples, colourSamples, format, width, height);
    else if ((colourSamples > 0 || coverageSamples > 0) && m_entries.multisampleStorage)
        (table.*m_entries.multisampleStorage)(GL_RENDERBUFFER, colourSamples, format, width, height);
    else
        table.glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}

void GLDeviceBase::blitFramebuffer(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0,
    GLint dx1, GLint dy1, GLbitfield mask, GLenum filter) const
{
    if (m_entries.blit)
        (gl().*m_entries.blit)(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
}

void GLDeviceBase::resolveMultisampleAPPLE() const
{
    if (m_entries.resolveAPPLE)
        (gl().*m_entries.resolveAPPLE)();
}

void GLDeviceBase::discardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments) const
{
    if (m_entries.discard)
        (gl().*m_entries.discard)(target, count, attachments);
}
