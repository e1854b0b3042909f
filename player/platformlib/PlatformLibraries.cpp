// player/platformlib/PlatformLibraries.cpp
#include "player/platformlib/PlatformLibraries.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/LegacyInterfaceTexts.h"
#include "legacy/objects/bitmap/LegacyBitmapNatives.h"
#include "legacy/objects/text/LegacyTextNatives.h"
#include "media/capture/natives/CameraObject.h"
#include "media/stagevideo/StageVideoObject.h"
#include "media/stream/netstream/natives/NetStreamObject.h"
#include "media/video/natives/LegacyVideoAttachments.h"
#include "net/access/sockets/natives/DatagramSocketObject.h"
#include "net/access/sockets/natives/LegacyXMLSocketNatives.h"
#include "net/mediaserver/local/LegacyLocalConnection.h"
#include "net/mediaserver/natives/ScriptAwareSession.h"
#include "net/mediaserver/p2p/RtmfpTransport.h"
#include "net/mediaserver/p2p/natives/NetGroupObject.h"
#include "platform/api/EditCommands.h"
#include "platform/api/SandboxBridges.h"
#include "platform/api/clipboard/PlatformEClipboard.h"
#include "platform/api/sql/natives/SqlResponder.h"
#include "platform/api/webview/ExternalInterfaceGlobalData.h"
#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/vm/NativeOverlays.h"
#include "player/core/vm/PlatformLibrary.h"
#include "player/core/vm/StageHooks.h"
#include "player/display/SObjectScriptQueries.h"
#include "player/display/natives/SimpleButtonObject.h"
#include "player/display/natives/SpriteObject.h"
#include "player/display/natives/StageObject.h"
#include "player/movie/natives/LoaderInfoObject.h"
#include "player/movie/natives/TVM1MovieObject.h"
#include "player/sharedobjects/SharedObjectRecord.h"
#include "player/sharedobjects/natives/SharedObjectClass.h"
#include "render/3d/stage3d/Stage3DObject.h"
#include "render/bitmap/bitmapdata/BitmapDataEntry.h"
#include "render/bitmap/filters/natives/FilterObjectsEntry.h"
#include "render/software/drawing/ShaderBlend.h"
#include "render/software/drawing/ShaderFillRun.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/NativeClassEntry.h"
#include "runtime/vm/exec/NativeMethodEntry.h"
#include "text/classic/natives/FieldImageHost.h"
#include "text/classic/natives/InteractiveTextFields.h"
#include "text/classic/natives/LegacyTextRenderer.h"
#include "text/engine/input/natives/StageTextObjects.h"

namespace tvmplus {

namespace {

// SQL calls answer their Responder through these: its class sits above
// the SQL natives.
ScriptObject* sqlResponderObject(ResponderObject* responder)
{
    return responder;
}

void callSqlResponder(ScriptObject* responder, bool isResult, Atom value)
{
    auto* script = static_cast<ResponderObject*>(responder);
    script->call(isResult ? script->resultFunction() : script->statusFunction(), value);
}

} // namespace

void installPlatformLibraries()
{
    static const BuiltinLibrary builtin { &builtinlib::descriptor, builtinlib::nativeMethods,
        builtinlib::nativeClasses, builtinlib::packageNames };
    static const PlatformLibrary platform { &platformlib::descriptor, platformlib::nativeMethods,
        platformlib::nativeClasses, platformlib::packageNames, int32_t(platformlib::kClassCount) };
    BuiltinObjectCreators::instance().registerNativeClasses(
        &builtinlib::descriptor, builtinlib::nativeClasses);
    BuiltinObjectCreators::instance().registerNativeClasses(
        &platformlib::descriptor, platformlib::nativeClasses);
    registerBuiltinLibrary(&builtin);
    registerPlatformLibrary(&platform);
    registerStageHooks(StageObject::hooks());
    registerSObjectScriptQueries(SpriteObject::scriptQueries());
    editcommands::install();
    SimpleButtonObject::installHooks();
    TVM1MovieObject::installHooks();
    installBitmapData();
    installLegacyBitmapNatives();
    installLegacyTextNatives();
    installLegacyInterfaceTexts();
    installFilterObjects();
    installStageVideoObjects();
    installStage3D();
    tvmplus::installShaderBlend();
    tvmplus::installShaderFill();
    installFieldImageHost();
    installLegacyTextRenderer();
    tvmplus::installInteractiveTextHooks();
    registerNativeOverlayRefresh(&refreshStageTextOverlays);
    SharedObject::installLegacyNative();
    installScriptSharedObjects();
    legacyxmlsocket::install();
    localconnection::install();
    installExternalInterface();
    ScriptAwareSession::install();
    installRtmfpTransport();
    sqlnatives::registerResponderCalls({ &sqlResponderObject, &callSqlResponder });
    NetStreamObject::install();
    installCaptureNatives();
    installLegacyVideoSources();
    NetGroupObject::install();
    LoaderInfoObject::setBridgeProxyMaker(&sandboxbridges::proxyAtom);
    // The device's clipboards and datagram sockets, which the base platform
    // object factory makes.
    PlatformObjectFactory::setProductMakers({
        [](ClipboardObject* owner, bool privatePasteboard) -> Clipboard* {
            return new PlatformEClipboard(owner, privatePasteboard);
        },
        [](DatagramSocketObject* owner) { return new DatagramSocketImpl(owner); },
    });
}

} // namespace tvmplus
