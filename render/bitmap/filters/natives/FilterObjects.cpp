// render/bitmap/filters/natives/FilterObjects.cpp: the members only one
// filter class has: the bevel's two colours, the matrix filters'
// matrices and sizes, the displacement map's map, point, components,
// scales and mode, and the shader filter's shader and extensions.
#include "render/bitmap/filters/natives/FilterObjects.h"

#include "gen/platform/Point.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/RectangleConversion.h"
#include "render/bitmap/filters/DisplacementMap.h"
#include "render/bitmap/filters/natives/FilterBitmapHooks.h"
#include "render/bitmap/filters/natives/FilterProperties.h"
#include "render/bitmap/filters/natives/ShaderFilterRuntime.h"
#include "render/software/drawing/ShaderPrograms.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <vector>

namespace tvmplus {

namespace {

// Script values are turned into edits of the plain filter record that each object embeds, and
// getters build new script values from that record. A value that is rejected raises before the
// record changes. The two matrix setters also hold a flag, because converting array elements can
// run script that calls back into the same filter. Map bitmaps are reached through hooks installed
// separately, and a shader is held first and bound to its record later, in prepareFilter.
constexpr int32_t kInvalidParameterError = 2004;
constexpr int32_t kIndexOutOfBoundsError = 2006;
constexpr int32_t kNotAcceptedValueError = 2008;
constexpr int32_t kInvalidBitmapDataError = 2015;
constexpr int32_t kNoByteCodeError = 2171;
constexpr double kMostScale = 65535;

// Sets a flag for the life of a matrix copy, so that assignments the
// copy's conversions make return at once; cleared also when one raises.
class MatrixAssignment {
public:
    // The flag must be clear on entry, which is why both matrix setters test it before building
    // this guard: the destructor clears it outright instead of restoring an earlier value, so a
    // nested guard would end the outer one's protection early.
    explicit MatrixAssignment(uint8_t& flag)
        : m_flag(flag)
    {
        m_flag = 1;
    }
    MatrixAssignment(const MatrixAssignment&) = delete;
    MatrixAssignment& operator=(const MatrixAssignment&) = delete;
    ~MatrixAssignment() { m_flag = 0; }

private:
    uint8_t& m_flag;
};

// Each call builds a new array, so a script that edits the array it read changes nothing in the
// filter until it assigns the array back.
ArrayObject* floatArray(PlayerToplevel* toplevel, const float* values, int32_t count)
{
    ArrayObject* out = arrayClassOf(toplevel)->newArray(uint32_t(count));
    for (int32_t i = 0; i < count; ++i)
        out->setUintProperty(uint32_t(i), toplevel->core()->doubleToAtom(values[i]));
    return out;
}

// The first count elements as floats (0 past the array's end), read into
// a copy so that a conversion that raises leaves the record as it was.
std::vector<float> copyNumberArray(PlayerToplevel* toplevel, ArrayObject* value, int32_t count)
{
    std::vector<float> out(size_t(std::max(count, 0)));
    if (count > 0)
        toplevel->toFloatArray(value->toAtom(), out.data(), uint32_t(count));
    return out;
}

double clampScale(double value)
{
    if (value < -kMostScale)
        return -kMostScale;
    return value > kMostScale ? kMostScale : value;
}

// Convolution sides are kept in 0 to 15: an assigned 20 becomes 15 and -3 becomes 0.
// resizeConvolutionMatrix therefore gets no new side outside that range from the setters.
int32_t matrixSize(double value)
{
    return std::clamp(truncateSaturated(value), 0, 15);
}

} // namespace

PlayerToplevel* BitmapFilterObject::playerToplevel() const
{
    return static_cast<PlayerToplevel*>(toplevel());
}

// --- BevelFilter ----------------------------------------------------------------------------

uint32_t BevelFilterObject::getHighlightColor()
{
    return m_bevel.color & 0xFFFFFF;
}

// Colour and alpha share one packed word with alpha in the top byte, so setting the colour keeps
// the alpha: 0x80FF0000 given 0x00FF00 becomes 0x8000FF00.
void BevelFilterObject::setHighlightColor(uint32_t value)
{
    m_bevel.color = filterconv::withRgb(m_bevel.color, value);
}

double BevelFilterObject::getHighlightAlpha()
{
    return filterconv::alphaOf(m_bevel.color);
}

// Alpha is stored as one byte, so a read can differ from what was written: 0.5 scales to 127.5, is
// stored as 127 and reads back as about 0.498.
void BevelFilterObject::setHighlightAlpha(double value)
{
    m_bevel.color = filterconv::withAlpha(m_bevel.color, value);
}

uint32_t BevelFilterObject::getShadowColor()
{
    return m_bevel.secondColor & 0xFFFFFF;
}

void BevelFilterObject::setShadowColor(uint32_t value)
{
    m_bevel.secondColor = filterconv::withRgb(m_bevel.secondColor, value);
}

double BevelFilterObject::getShadowAlpha()
{
    return filterconv::alphaOf(m_bevel.secondColor);
}

void BevelFilterObject::setShadowAlpha(double value)
{
    m_bevel.secondColor = filterconv::withAlpha(m_bevel.secondColor, value);
}

// --- ColorMatrixFilter ------------------------------------------------------------------------

ArrayObject* ColorMatrixFilterObject::getMatrix()
{
    return floatArray(playerToplevel(), m_colorMatrix.matrix, SColorMatrixFilter::kEntries);
}

// Null is refused even while a copy is running, as that check comes before the flag test; a nested
// assignment of a real array returns silently and the outer one wins.
void ColorMatrixFilterObject::setMatrix(ArrayObject* value)
{
    playerToplevel()->checkNull(value, "matrix");
    if (m_matrixAssignInProgress)
        return;
    MatrixAssignment assigning(m_matrixAssignInProgress);
    const std::vector<float> entries = copyNumberArray(playerToplevel(), value, SColorMatrixFilter::kEntries);
    std::copy(entries.begin(), entries.end(), m_colorMatrix.matrix);
    // Has to follow the copy so that it sees the new entries; anything it derives from the matrix
    // would otherwise match the old one.
    m_colorMatrix.prepareColorMatrix();
}

// --- ConvolutionFilter ------------------------------------------------------------------------

ArrayObject* ConvolutionFilterObject::getMatrix()
{
    return floatArray(playerToplevel(), m_convolution.matrix.data(), m_convolution.matrixCount());
}

// How many elements are taken depends on the current sizes, not on the array, so the sizes have to
// be set before the matrix. Extra elements are ignored and missing ones become 0.
void ConvolutionFilterObject::setMatrix(ArrayObject* value)
{
    playerToplevel()->checkNull(value, "matrix");
    if (m_matrixAssignInProgress)
        return;
    MatrixAssignment assigning(m_matrixAssignInProgress);
    // The sizes cannot change while the flag is set, so the store keeps
    // the count read here.
    const std::vector<float> entries = copyNumberArray(playerToplevel(), value, m_convolution.matrixCount());
    std::copy(entries.begin(), entries.end(), m_convolution.matrix.begin());
}

// Changes one side and passes the other through. It is ignored while a matrix copy runs, because a
// resize made by a script conversion could leave setMatrix storing more entries than the matrix
// then holds.
void ConvolutionFilterObject::setMatrixX(double value)
{
    if (!m_matrixAssignInProgress)
        m_convolution.resizeConvolutionMatrix(matrixSize(value), m_convolution.matrixY);
}

void ConvolutionFilterObject::setMatrixY(double value)
{
    if (!m_matrixAssignInProgress)
        m_convolution.resizeConvolutionMatrix(m_convolution.matrixX, matrixSize(value));
}

// --- DisplacementMapFilter --------------------------------------------------------------------

BitmapDataObject* DisplacementMapFilterObject::getMapBitmap()
{
    const FilterBitmapHooks& hooks = filterBitmapHooks();
    if (!m_displacement.mapBitmap || !hooks.wrapMap)
        return nullptr;
    return hooks.wrapMap(playerToplevel(), *m_displacement.mapBitmap);
}

void DisplacementMapFilterObject::setMapBitmap(BitmapDataObject* value)
{
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(value, "mapBitmap");
    const FilterBitmapHooks& hooks = filterBitmapHooks();
    // Without a mapOf hook no bitmap yields a map, so every non-null assignment ends in error
    // 2015.
    std::shared_ptr<DisplacementMap> map = hooks.mapOf ? hooks.mapOf(value) : nullptr;
    if (!map)
        toplevel->throwArgumentError(kInvalidBitmapDataError);
    // The previous map gives its use of its core back when the last record
    // sharing it lets go.
    m_displacement.mapBitmap = std::move(map);
    // The map and component setters clear extremesReady, while those for scale, point and mode
    // leave it alone. New code that replaces the map or a component must clear it too.
    m_displacement.extremesReady = 0;
}

ScriptObject* DisplacementMapFilterObject::getMapPoint()
{
    return atomPointer<ScriptObject>(
        playerToplevel()->newPoint(m_displacement.mapPointX, m_displacement.mapPointY));
}

void DisplacementMapFilterObject::setMapPoint(ScriptObject* value)
{
    playerToplevel()->checkNull(value, "mapPoint");
    platformlib::PointSlotsAccess<> point(value);
    m_displacement.mapPointX = truncateSaturated(point.x());
    m_displacement.mapPointY = truncateSaturated(point.y());
}

void DisplacementMapFilterObject::setComponentX(uint32_t value)
{
    m_displacement.componentX = int32_t(value);
    m_displacement.extremesReady = 0;
}

void DisplacementMapFilterObject::setComponentY(uint32_t value)
{
    m_displacement.componentY = int32_t(value);
    m_displacement.extremesReady = 0;
}

void DisplacementMapFilterObject::setScaleX(double value)
{
    m_displacement.scaleX = float(clampScale(value));
}

void DisplacementMapFilterObject::setScaleY(double value)
{
    m_displacement.scaleY = float(clampScale(value));
}

namespace {

// Mode words in the record's numbering.
constexpr const char* kModeNames[] = { "wrap", "clamp", "ignore", "color" };

} // namespace

String* DisplacementMapFilterObject::getMode()
{
    const int32_t mode = m_displacement.mode;
    // Mode 0 and any number outside 1 to 3 read as "wrap", which also keeps the index inside the
    // table.
    const char* name = mode >= 1 && mode <= 3 ? kModeNames[mode] : kModeNames[0];
    return core()->internStringLatin1(name);
}

void DisplacementMapFilterObject::setMode(String* value)
{
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(value, "mode");
    // Interned strings with equal text are one object, so the loop can compare pointers; that
    // holds only if the assigned string is interned as well.
    String* word = core()->internString(value);
    for (int32_t mode = 0; mode < 4; ++mode) {
        if (word == core()->internStringLatin1(kModeNames[mode])) {
            m_displacement.mode = mode;
            return;
        }
    }
    toplevel->throwArgumentErrorName(kNotAcceptedValueError, "mode");
}

// --- ShaderFilter -------------------------------------------------------------------------------

// No shader runtime context exists in this system; the record keeps none.
ShaderFilterObject::ShaderFilterObject(VTable* vtable, ScriptObject* delegate)
    : BitmapFilterObject(vtable, delegate)
    , m_shaderFilter(nullptr)
{
}

ShaderFilterObject::~ShaderFilterObject()
{
    releaseFieldOfDying(this, &m_shaderObject);
}

bool ShaderFilterObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    BitmapFilterObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_shaderObject);
    return false;
}

void ShaderFilterObject::setShader(ShaderObject* value)
{
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(value, "shader");
    if (!value->getData())
        toplevel->throwArgumentError(kNoByteCodeError);
    // The field is a counted reference, so it is written through storeCountedField; a plain
    // assignment would bypass the counting. The record itself is not bound to the shader yet.
    storeCountedField(gc(), this, &m_shaderObject, value);
}

// The filter-list code's fromArray calls this just before it clones the record, so the clone is
// taken after the program is bound. The record is changed only once all the checks have passed.
void ShaderFilterObject::prepareFilter(BitmapDataObject*)
{
    PlayerToplevel* toplevel = playerToplevel();
    // The data is looked up again because setShader may not have run, and its check covered only
    // the moment of assignment.
    ShaderDataObject* byteCode = m_shaderObject ? m_shaderObject->getData() : nullptr;
    if (!byteCode)
        toplevel->throwArgumentError(kNoByteCodeError);
    prepareShaderByteCode(byteCode);
    std::shared_ptr<const PixelShaderProgram> program
        = shaderFilterProgram(createShaderProgram(byteCode, kShaderUseFilter, m_shaderObject->precision()));
    if (!program)
        toplevel->throwArgumentError(kInvalidParameterError);
    m_shaderFilter.setShader(m_shaderObject, std::move(program));
}

ScriptObject* ShaderFilterObject::get_extendBy()
{
    const SShaderFilter& r = m_shaderFilter;
    // The record stores edges, while a rectangle has a width and height: left 2, right 12, top 3
    // and bottom 8 give x 2, y 3, width 10 and height 5.
    return atomPointer<ScriptObject>(playerToplevel()->newRectangle(r.leftExtension, r.topExtension,
        r.rightExtension - r.leftExtension, r.bottomExtension - r.topExtension));
}

void ShaderFilterObject::set_extendBy(ScriptObject* value)
{
    SRECT edges { 0, 0, 0, 0 };
    if (value) {
        edges = rectangleToIntegerRect(value);
        // A negative edge raises before the first store, so the old extensions survive. A null
        // rectangle skips this and sets all four to 0.
        if (edges.xmin < 0 || edges.xmax < 0 || edges.ymin < 0 || edges.ymax < 0)
            playerToplevel()->throwRangeError(kIndexOutOfBoundsError);
    }
    m_shaderFilter.leftExtension = edges.xmin;
    m_shaderFilter.rightExtension = edges.xmax;
    m_shaderFilter.topExtension = edges.ymin;
    m_shaderFilter.bottomExtension = edges.ymax;
}

// --- Hooks ----------------------------------------------------------------------------------

namespace {

// One set of hooks serves all filters. Until it is filled in, getMapBitmap returns null and
// setMapBitmap raises.
FilterBitmapHooks g_bitmapHooks;

} // namespace

void setFilterBitmapHooks(const FilterBitmapHooks& hooks)
{
    g_bitmapHooks = hooks;
}

const FilterBitmapHooks& filterBitmapHooks()
{
    return g_bitmapHooks;
}

} // namespace tvmplus
