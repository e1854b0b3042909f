// platform/linux/HostViewClient.cpp
#include "platform/linux/HostViewClient.h"

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/decoder/HostMediaDecoder.h"
#include "player/core/CorePlayer.h"
#include "render/gpu/EAGLDisplayPlatform.h"
#include "render/gpu/device/CGPixelSurface.h"
#include "render/gpu/device/CTPlayerConfiguration.h"
#include "render/software/surfaces/SoftwareDisplayContext.h"
#include "text/engine/input/NativeTextView.h"
#include "text/engine/input/TextEditController.h"

HostViewClient::HostViewClient(int32_t width, int32_t height, CTPlayer* player, unsigned long window)
    : CTViewClient(width, height, player)
    , m_layer(width, height)
{
    m_layer.setNativeWindow(window);
}

TextEditController& HostViewClient::textEditController()
{
    if (!m_textEditController)
        m_textEditController = std::make_unique<TextEditController>(player(), player()->mainDisplayList());
    return *m_textEditController;
}

bool HostViewClient::isKeyboardActive() const
{
    return m_textEditController && m_textEditController->isKeyboardActive();
}

void HostViewClient::scrollEditTextIntoView()
{
    if (m_textEditController)
        m_textEditController->scrollEditTextIntoView();
}

bool HostViewClient::softKeyboardShown()
{
    return (m_textEditController && m_textEditController->isKeyboardActive())
        || SoftKeyboard::shared().shown();
}

bool HostViewClient::showSoftKeyboard()
{
    // Only a field's editor raises it here; an object that merely asks
    // gets no keyboard.
    return textEditController().showSoftKeyboard(true) && softKeyboardShown();
}

bool HostViewClient::isTouchPointInsideSoftKeyboard(double x, double y) const
{
    return m_textEditController && m_textEditController->isTouchPointInsideSoftKeyboardViewArea(x, y);
}

void HostViewClient::hideSoftKeyboard()
{
    if (m_textEditController)
        m_textEditController->showSoftKeyboard(false);
    // The stage view ends the editing of its editors: a StageText's too.
    NativeTextView* first = NativeTextView::first();
    if (first && first->superview == player()->mainDisplayList())
        first->resignFirstResponder();
}

void HostViewClient::setStageSize(int32_t width, int32_t height)
{
    setClientRect(SRECT { 0, width, 0, height });
    setFitRect(SRECT { 0, width, 0, height });
    m_layer.setPixelSize(width, height);
}

HostViewClient::~HostViewClient()
{
    if (m_ownContext && EAGLContext::currentContext() == m_ownContext.get())
        EAGLContext::setCurrentContext(nullptr);
}

std::shared_ptr<EAGLContext> HostViewClient::softwareContext()
{
    std::shared_ptr<EAGLContext> main = player() ? player()->mainContext() : nullptr;
    if (main && main->api() == EAGLContext::kAPI1)
        return main;
    // A player at a GPU level has no API 1 context: when its GPU display
    // context could not be made, software presents on one of our own.
    if (!m_ownContext)
        m_ownContext = EAGLContext::create(EAGLContext::kAPI1);
    return m_ownContext;
}

DisplayContext* HostViewClient::makeContext(ContextKind kind, View& view, bool useGPU, const int32_t size[2])
{
    m_layer.setPixelSize(size[0], size[1]);
    CTPlayer* shown = player();
    // Asked for no GPU (the view falls back after a refusal): software.
    if (useGPU) {
        // The surface contexts of the engines whose main context is a GPU
        // one; the layer's is the direct-mode context.
        const int32_t engine = kind == ContextKind::ES3Surface ? CTPlayerConfiguration::kEngineDirect
            : kind == ContextKind::ES2Surface                  ? CTPlayerConfiguration::kEngineGPU
                                                               : CTPlayerConfiguration::kEngineSoftware;
        return createGLDisplayContext(
            view, engine, size, shown, shown ? shown->mainContext() : nullptr, &m_layer);
    }
    auto context = std::make_unique<SoftwareDisplayContext>(
        &view, size[0], size[1], CTPlayerConfiguration::pixelFormat(), softwareContext(), &m_layer);
    if (!context->createSurfaceBitmap())
        return nullptr;
    return context.release();
}

MediaDecoder* HostViewClient::createVideoDecoder(int32_t codec)
{
    return codec == kCodecAvc && hostMediaDecoderEnabled() ? HostMediaDecoder::create() : nullptr;
}

PixelSurface* HostViewClient::createPixelSurface(
    int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    return createCpuPixelSurface(this, width, height, format, flags);
}
