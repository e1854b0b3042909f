// text/engine/input/NativeTextView.cpp
#include "text/engine/input/NativeTextView.h"

#include <algorithm>

namespace {

NativeTextView* g_first = nullptr;

std::vector<NativeTextView*>& liveViews()
{
    static std::vector<NativeTextView*> views;
    return views;
}

} // namespace

NativeTextView::NativeTextView(bool multiline)
    : m_multiline(multiline)
{
    liveViews().push_back(this);
}

NativeTextView::~NativeTextView()
{
    if (g_first == this) {
        g_first = nullptr;
        SoftKeyboard::shared().hide();
    }
    auto& views = liveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

const std::vector<NativeTextView*>& NativeTextView::views()
{
    return liveViews();
}

namespace {
NativeTextView::Renderer g_renderer = nullptr;
NativeTextView::LineHeightSource g_lineHeight = nullptr;
} // namespace

void NativeTextView::setRenderer(Renderer renderer)
{
    g_renderer = renderer;
}

void NativeTextView::setLineHeightSource(LineHeightSource source)
{
    g_lineHeight = source;
}

double NativeTextView::lineHeight() const
{
    return g_lineHeight ? g_lineHeight(*this) : fontSize * 1.2;
}

void NativeTextView::setContentOffset(NativePoint offset)
{
    if (!m_multiline || offset == m_contentOffset)
        return;
    m_contentOffset = offset;
    if (m_delegate)
        m_delegate->didScroll(*this);
}

NativePoint NativeTextView::scrolledBy() const
{
    if (!m_multiline)
        return {};
    return { m_contentOffset.x + contentInset.left, m_contentOffset.y + contentInset.top };
}

void NativeTextView::scrollRangeToVisible(NativeRange range)
{
    if (!m_multiline)
        return;
    // Lines end at line breaks only: the view's lines do not wrap.
    const size_t end = size_t(std::clamp<int64_t>(range.location, 0, int64_t(m_text.size())));
    int64_t line = 0;
    for (size_t i = 0; i < end; ++i)
        line += m_text[i] == u'\n' || m_text[i] == u'\r';
    const double height = lineHeight();
    const double top = -contentInset.top + double(line) * height;
    NativePoint offset = m_contentOffset;
    if (top < offset.y)
        offset.y = top;
    else if (top + height > offset.y + frame.height)
        offset.y = std::max(top + height - frame.height, -contentInset.top);
    setContentOffset(offset);
}

bool NativeTextView::renderInContext(const NativeViewCanvas& canvas)
{
    if (!g_renderer || !canvas.pixels)
        return false;
    const bool wasHidden = hidden;
    hidden = false;
    const bool drawn = g_renderer(*this, canvas);
    hidden = wasHidden;
    return drawn;
}

NativeTextView* NativeTextView::first()
{
    return g_first;
}

void NativeTextView::abandonFirstResponder()
{
    g_first = nullptr;
    SoftKeyboard::shared().dropSilently();
}

void NativeTextView::setText(std::u16string text)
{
    m_text = std::move(text);
    m_selection = { int64_t(m_text.size()), 0 };
}

void NativeTextView::setSelectedRange(NativeRange range)
{
    const int64_t size = int64_t(m_text.size());
    range.location = std::clamp<int64_t>(range.location, 0, size);
    range.length = std::clamp<int64_t>(range.length, 0, size - range.location);
    if (range == m_selection)
        return;
    m_selection = range;
    if (m_delegate)
        m_delegate->didChangeSelection(*this);
}

void NativeTextView::selectAll()
{
    setSelectedRange({ 0, int64_t(m_text.size()) });
}

bool NativeTextView::becomeFirstResponder()
{
    if (g_first == this)
        return true;
    if (!editable || (m_delegate && !m_delegate->shouldBeginEditing(*this)))
        return false;
    // The keyboard passes from one responder to the next without hiding.
    if (NativeTextView* previous = g_first) {
        g_first = nullptr;
        if (previous->m_delegate)
            previous->m_delegate->didEndEditing(*previous);
    }
    g_first = this;
    if (m_delegate)
        m_delegate->didBeginEditing(*this);
    if (g_first == this)
        SoftKeyboard::shared().show();
    return g_first == this;
}

void NativeTextView::resignFirstResponder()
{
    if (g_first != this)
        return;
    // The keyboard says it will hide while this view still has it.
    SoftKeyboard& keyboard = SoftKeyboard::shared();
    keyboard.willHide();
    g_first = nullptr;
    if (m_delegate)
        m_delegate->didEndEditing(*this);
    keyboard.didHide();
}

void NativeTextView::replaceSelection(const std::u16string& units)
{
    if (!editable || (m_delegate && !m_delegate->shouldChangeText(*this, m_selection, units)))
        return;
    m_text.replace(size_t(m_selection.location), size_t(m_selection.length), units);
    m_selection = { m_selection.location + int64_t(units.size()), 0 };
    // The caret stays in sight as the text grows.
    if (scrollEnabled)
        scrollRangeToVisible(m_selection);
    if (m_delegate)
        m_delegate->didChangeText(*this);
}

void NativeTextView::typeText(const std::u16string& units)
{
    if (!units.empty())
        replaceSelection(units);
}

void NativeTextView::deleteBackward()
{
    if (m_selection.length == 0) {
        if (m_selection.location == 0)
            return;
        m_selection = { m_selection.location - 1, 1 };
    }
    replaceSelection(std::u16string());
}

void NativeTextView::pressReturn()
{
    if (m_multiline) {
        replaceSelection(u"\n");
        return;
    }
    if (m_delegate)
        m_delegate->shouldReturn(*this);
}

SoftKeyboard& SoftKeyboard::shared()
{
    static SoftKeyboard keyboard;
    return keyboard;
}

int32_t SoftKeyboard::addObserver(Observer observer)
{
    m_observers.emplace_back(m_nextHandle, std::move(observer));
    return m_nextHandle++;
}

void SoftKeyboard::removeObserver(int32_t handle)
{
    std::erase_if(m_observers, [handle](const auto& entry) { return entry.first == handle; });
}

void SoftKeyboard::show()
{
    if (m_shown)
        return;
    m_shown = true;
    post(Notice::WillShow);
    post(Notice::DidShow);
}

void SoftKeyboard::hide()
{
    willHide();
    didHide();
}

void SoftKeyboard::willHide()
{
    if (m_shown && !m_hiding) {
        m_hiding = true;
        post(Notice::WillHide);
    }
}

void SoftKeyboard::didHide()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_hiding = false;
    post(Notice::DidHide);
}

void SoftKeyboard::post(Notice notice)
{
    // An observer may add or remove observers: each is looked up anew.
    const auto handles = [this] {
        std::vector<int32_t> ids;
        for (const auto& entry : m_observers)
            ids.push_back(entry.first);
        return ids;
    }();
    const NativeRect frame = m_frame;
    for (const int32_t handle : handles)
        for (const auto& entry : m_observers)
            if (entry.first == handle) {
                const Observer observer = entry.second;
                observer(notice, frame);
                break;
            }
}
