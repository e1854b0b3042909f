// text/engine/input/CTStageText.cpp
#include "text/engine/input/CTStageText.h"

#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "text/engine/input/StageViewPan.h"

#include <cmath>

namespace {

// The native keyboard and return-key types of the script's indices.
constexpr int32_t kKeyboardTypes[] = { 0, 2, 3, 4, 6, 7, 5, 8 };
constexpr int32_t kReturnKeyTypes[] = { 0, 9, 1, 4, 6 };

template <size_t N> int32_t lookup(const int32_t (&table)[N], int32_t index)
{
    return index >= 0 && size_t(index) < N ? table[index] : 0;
}

// The native alignment of the script's: right for right and end, centre
// for center, left for the rest.
int32_t nativeAlignment(int32_t index)
{
    return index == 1 || index == 5 ? 2 : index == 2 ? 1 : 0;
}

std::u16string utf16Of(const std::string& utf8)
{
    std::u16string out;
    for (size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const int length = lead < 0x80 ? 1
            : (lead >> 5) == 6         ? 2
            : (lead >> 4) == 14        ? 3
            : (lead >> 3) == 30        ? 4
                                       : 0;
        uint32_t code = length == 1 ? lead
            : length == 2           ? lead & 0x1F
            : length == 3           ? lead & 0x0F
                                    : lead & 0x07;
        bool valid = length > 0 && at + size_t(length) <= utf8.size();
        for (int i = 1; valid && i < length; ++i) {
            const auto next = static_cast<unsigned char>(utf8[at + size_t(i)]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid || code > 0x10FFFF) {
            out.push_back(u'\uFFFD');
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
        at += size_t(length);
    }
    return out;
}

std::string utf8Of(const std::u16string& units)
{
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t code = units[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

} // namespace

std::unique_ptr<PlatformStageText> PlatformStageText::create(
    Callback* callback, tvmplus::PlayerTvmCore* core, const InitOptions& options)
{
    return std::make_unique<CTStageText>(callback, core, options);
}

CTStageText::CTStageText(Callback* callback, tvmplus::PlayerTvmCore* core, const InitOptions& options)
    : PlatformStageText(callback, core)
    , m_controller(this, options)
{
}

CTStageText::~CTStageText() = default;

template <class Work> bool CTStageText::entered(Work&& work)
{
    CorePlayer* player = m_core ? m_core->player() : nullptr;
    if (!player)
        return false;
    // Entering the player may finish a collection that frees the control
    // (its script object was already let go): nothing of it is touched then.
    const std::shared_ptr<bool> alive = m_controller.aliveToken();
    return enterPlayer(player, [&] {
        if (*alive)
            work();
    });
}

void CTStageText::editingChanged(bool began)
{
    entered([&] { m_callback->focusChanged(began); });
}

void CTStageText::textChanged()
{
    entered([&] { m_callback->textChanged(); });
}

bool CTStageText::softKeyboardActivating()
{
    bool refused = false;
    entered([&] { refused = m_callback->softKeyboardActivating(); });
    return refused;
}

void CTStageText::softKeyboardActivated(const SRECT& keyboard)
{
    entered([&] { m_callback->softKeyboardActivated(keyboard); });
}

void CTStageText::softKeyboardDeactivated(int32_t triggerKind)
{
    entered([&] {
        m_callback->softKeyboardDeactivated(triggerKind == 1 ? "userTriggered" : "contentTriggered");
    });
}

bool CTStageText::returnKey()
{
    const VexaKey enter(VexaKey::kEnter, true, false, false, false, false, false, 0);
    const std::shared_ptr<bool> alive = m_controller.aliveToken();
    bool prevented = false;
    entered([&] {
        prevented = m_callback->keyEvent(enter, true);
        // The press's listeners may have disposed of the control.
        if (*alive && m_callback->keyEvent(enter, false))
            prevented = true;
    });
    return prevented;
}

bool CTStageText::drawViewPortToBitmapData(tvmplus::BitmapDataObject* bitmap)
{
    // 1. The bitmap's bits, up to date.
    BitmapDataCore* core = bitmap ? bitmap->bitmapCore() : nullptr;
    if (!core)
        return false;
    core->commitChanges();
    // 2. A 32-bit surface that locks.
    PixelSurface* surface = core->surface();
    if (!surface || (surface->format() != kSurface32Opaque && surface->format() != kSurface32Premultiplied)
        || !surface->lock(nullptr))
        return false;
    // 3-5. The text view's layer in the bitmap's pixels, points scaled to
    // the bitmap by the screen's scale over the content's.
    const double screenScale = StageViewPan::shared().screenScale();
    const double scale = m_contentScale != 0 ? screenScale / m_contentScale : screenScale;
    NativeViewCanvas canvas;
    canvas.pixels = surface->getPixels();
    canvas.width = surface->width();
    canvas.height = surface->height();
    canvas.rowBytes = surface->getRowBytes();
    canvas.scaleX = canvas.scaleY = scale;
    m_controller.textView().renderInContext(canvas);
    // 6. The whole bitmap changed.
    core->markChanged(SRECT { 0, surface->width(), 0, surface->height() }, true);
    surface->unlock();
    return true;
}

void CTStageText::setText(const std::string& utf8)
{
    m_controller.setText(utf16Of(utf8));
}

std::string CTStageText::text() const
{
    return utf8Of(m_controller.text());
}

void CTStageText::setFontFamily(const std::string& family, bool isNull)
{
    m_cache.fontFamily = isNull ? std::nullopt : std::optional<std::string>(family);
    applyFontAndColor();
}

const std::string* CTStageText::fontFamily() const
{
    return m_cache.fontFamily ? &*m_cache.fontFamily : nullptr;
}

void CTStageText::setFontSize(int32_t size)
{
    m_cache.fontSize = size;
    applyFontAndColor();
}

void CTStageText::setColor(uint32_t argb)
{
    m_cache.textColor = argb;
    applyFontAndColor();
}

void CTStageText::setBold(bool bold)
{
    m_cache.flags = bold ? m_cache.flags | StageTextCache::kBold : m_cache.flags & ~StageTextCache::kBold;
    applyFontAndColor();
}

void CTStageText::setItalic(bool italic)
{
    m_cache.flags
        = italic ? m_cache.flags | StageTextCache::kItalic : m_cache.flags & ~StageTextCache::kItalic;
    applyFontAndColor();
}

bool CTStageText::displayAsPassword() const
{
    return const_cast<CTStageTextCntlr&>(m_controller).textView().secureTextEntry;
}

void CTStageText::setRestrict(const std::u16string* pattern)
{
    m_restrict = pattern ? std::optional<std::u16string>(*pattern) : std::nullopt;
    m_controller.setRestrictMap(
        std::make_unique<RestrictMap>(pattern ? *pattern : std::u16string(), pattern != nullptr));
}

void CTStageText::setReturnKeyLabel(int32_t index)
{
    m_cache.returnKeyLabel = index;
    m_controller.textView().returnKeyType = lookup(kReturnKeyTypes, index);
}

void CTStageText::setTextAlign(int32_t index)
{
    m_cache.textAlign = index;
    m_controller.textView().textAlignment = nativeAlignment(index);
}

void CTStageText::setSoftKeyboardType(int32_t index)
{
    m_cache.softKeyboardType = index;
    m_controller.textView().keyboardType = lookup(kKeyboardTypes, index);
}

void CTStageText::setAutoCapitalize(int32_t index)
{
    m_cache.autoCapitalize = index;
    m_controller.textView().autocapitalizationType = index >= 0 && index <= 3 ? index : 0;
}

void CTStageText::setAutoCorrect(bool autoCorrect)
{
    m_cache.flags = autoCorrect ? m_cache.flags | StageTextCache::kAutoCorrect
                                : m_cache.flags & ~StageTextCache::kAutoCorrect;
    m_controller.textView().autocorrectionType = autoCorrect ? 2 : 1;
}

void CTStageText::setVisible(bool visible)
{
    m_cache.flags
        = visible ? m_cache.flags | StageTextCache::kVisible : m_cache.flags & ~StageTextCache::kVisible;
    m_controller.textView().hidden = !visible;
}

void CTStageText::attachToStage(DisplayList* list)
{
    m_list = list;
    m_controller.setStage(list);
    updateViewPort(list, m_viewPort);
}

void CTStageText::detachFromStage(DisplayList*)
{
    m_controller.setStage(nullptr);
    m_list = nullptr;
}

void CTStageText::updateViewPort(DisplayList* list, const SRECT& viewPort)
{
    m_viewPort = viewPort;
    if (!list)
        return;
    // Stage pixels to device pixels: the view matrix maps twips.
    MATRIX view;
    list->getViewMatrix(&view);
    view.setA(view.getA() * 20);
    view.setB(view.getB() * 20);
    view.setC(view.getC() * 20);
    view.setD(view.getD() * 20);
    SRECT device;
    view.transformRect(viewPort, &device);
    const double scale = StageViewPan::shared().screenScale();
    if (!device.isEmpty())
        m_controller.updateViewPort({ device.xmin / scale, device.ymin / scale,
            (double(device.xmax) - device.xmin) / scale, (double(device.ymax) - device.ymin) / scale });
    double factors[2] = { 1, 1 };
    list->getViewScale(factors);
    if (factors[1] != m_contentScale) {
        m_contentScale = factors[1];
        applyFontAndColor();
    }
    m_callback->viewPortApplied();
}

void CTStageText::applyFontAndColor()
{
    NativeTextView& view = m_controller.textView();
    // The family is the face asked for; the host's font lookup maps generic
    // names and the bold and italic faces when it draws.
    view.fontName = m_cache.fontFamily && !m_cache.fontFamily->empty() ? *m_cache.fontFamily : std::string();
    // The stage size in device pixels to points, the division first.
    const double screenScale = StageViewPan::shared().screenScale();
    const double perPoint = std::trunc(double(m_cache.fontSize) / (screenScale > 0 ? screenScale : 1));
    view.fontSize = std::trunc(m_contentScale * perPoint + 0.5);
    view.textColor = m_cache.textColor;
}
