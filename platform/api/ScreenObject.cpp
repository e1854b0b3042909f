// platform/api/ScreenObject.cpp
#include "platform/api/ScreenObject.h"

#include "gen/platform/Rectangle.h"
#include "gen/platform/Screen.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

namespace screenobject {

// Turns the screen records of a ScreenSource into script objects. The three queries of ScreenClass
// first pass checkRequest, then ask m_source, then build Screen instances through newScreen and
// fill. Each ScreenObject holds its own rectangles as counted references, taken from the record at
// that moment, so it does not follow later changes of the display.
constexpr int32_t kNullParameter = 2007;

// Returns a reference to one function-local static, so the setter and the ScreenClass constructor
// share the same value; it is null until set.
ScreenClass::SourceFactory& sourceFactory()
{
    static ScreenClass::SourceFactory factory = nullptr;
    return factory;
}

ScriptObject* rectangleOf(PlayerToplevel* toplevel, const ScreenRecord::Box& box)
{
    // Records store edges while Rectangle wants sizes: xmin 100 and xmax 1920 give x 100 and width
    // 1820.
    return atomPointer<ScriptObject>(
        toplevel->newRectangle(box.xmin, box.ymin, box.xmax - box.xmin, box.ymax - box.ymin));
}

// Nearest integer, ties to even, as the device rounds the rectangle.
int32_t roundedEven(double value)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. NaN and infinities become 0,
    // because converting them to an integer is undefined.
    return std::isfinite(value) ? int32_t(std::nearbyint(value)) : 0;
}

} // namespace screenobject

ScreenObject::ScreenObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

ScreenObject::~ScreenObject()
{
    releaseFieldOfDying(this, &m_mode);
    releaseFieldOfDying(this, &m_bounds);
    releaseFieldOfDying(this, &m_visibleBounds);
}

bool ScreenObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_mode);
    gc->traceObjectPointer(m_bounds);
    gc->traceObjectPointer(m_visibleBounds);
    return false;
}

void ScreenObject::fill(const ScreenRecord& record)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    storeCountedField(gc(), this, &m_bounds, screenobject::rectangleOf(toplevel, record.bounds));
    storeCountedField(
        gc(), this, &m_visibleBounds, screenobject::rectangleOf(toplevel, record.visibleBounds));
    m_colorDepth = record.colorDepth;
}

ScreenClass::ScreenClass(VTable* cvtable)
    : ClassClosure(cvtable)
    , m_source(screenobject::sourceFactory() ? screenobject::sourceFactory()()
                                             : std::make_unique<DeviceScreenSource>())
{
}

void ScreenClass::setSourceFactory(SourceFactory factory)
{
    screenobject::sourceFactory() = factory;
}

void ScreenClass::checkRequest()
{
    PlayerTvmCore::of(core())->enforceRequestPolicy(core()->internStringLatin1("screen")->toAtom());
}

ScreenObject* ScreenClass::newScreen()
{
    // Slot 0 carries the class as receiver and is not part of the count of 0.
    Atom argv[1] = { toAtom() };
    return static_cast<ScreenObject*>(atomPointer<ScriptObject>(construct(0, argv)));
}

ArrayObject* ScreenClass::arrayOf(const std::vector<ScreenRecord>& records)
{
    // No records give an empty array, not null.
    ArrayObject* list = arrayClassOf(toplevel())->newArray();
    for (const ScreenRecord& record : records) {
        ScreenObject* screen = newScreen();
        screen->fill(record);
        list->push(screen->toAtom());
    }
    return list;
}

ScreenObject* ScreenClass::getMainScreen()
{
    checkRequest();
    ScreenObject* screen = newScreen();
    // Without a record the Screen is still returned, with null bounds and a colour depth of 0.
    if (const std::optional<ScreenRecord> record = m_source->getMainScreen())
        screen->fill(*record);
    return screen;
}

ArrayObject* ScreenClass::getScreens()
{
    checkRequest();
    return arrayOf(m_source->getScreens());
}

ArrayObject* ScreenClass::getScreensForRectangle(ScriptObject* rect)
{
    checkRequest();
    // The null test must precede the slot access, which reads straight from the object.
    if (!rect)
        toplevel()->throwTypeError(screenobject::kNullParameter, "rect");
    platformlib::RectangleSlotsAccess<> r(rect);
    const int32_t x = screenobject::roundedEven(r.x());
    const int32_t y = screenobject::roundedEven(r.y());
    const int32_t width = screenobject::roundedEven(r.width());
    const int32_t height = screenobject::roundedEven(r.height());
    // The source takes edges, left and right before top and bottom. Position and size are rounded
    // separately before they are added: x 0.5 and width 0.5 both become 0, so the right edge is 0,
    // not 1.
    return arrayOf(m_source->getScreensForRectangle(x, x + width, y, y + height));
}

// public function get modes():Array
ArrayObject* Screen_get_modes(ScreenObject*, MethodEnv*)
{
    return nullptr;
}

} // namespace tvmplus
