// player/core/vm/CapabilitiesClass.h
//
// CapabilitiesClass: the class object of vexa.system.Capabilities. It keeps
// no values of its own: each getter reads the member of its name from the
// legacy _global.System.capabilities at the moment of the call, under the
// calling code's security context, so both script generations see the same
// values. Printing and the touch-screen type are the device's answers.
//
// Getters never raise: a missing object on the way, or a value of another
// type, gives false, null or 0.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/Atom.h"

struct ScriptAtom;

namespace tvmplus {

class ArrayObject;
class String;

class CapabilitiesClass final : public ClassClosure {
public:
    explicit CapabilitiesClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives ------------------------------------------------------------

    bool getIsEmbeddedInBrenn() { return flag("isEmbeddedInBrenn"); }
    bool getHasEmbeddedVideo() { return flag("hasEmbeddedVideo"); }
    bool getHasAudio() { return flag("hasAudio"); }
    bool getAvHardwareDisable() { return flag("avHardwareDisable"); }
    bool getHasAccessibility() { return flag("hasAccessibility"); }
    bool getHasAudioEncoder() { return flag("hasAudioEncoder"); }
    bool getHasMP3() { return flag("hasMP3"); }
    bool getHasScreenBroadcast() { return flag("hasScreenBroadcast"); }
    bool getHasScreenPlayback() { return flag("hasScreenPlayback"); }
    bool getHasStreamingAudio() { return flag("hasStreamingAudio"); }
    bool getHasStreamingVideo() { return flag("hasStreamingVideo"); }
    bool getHasVideoEncoder() { return flag("hasVideoEncoder"); }
    bool getIsDebugger() { return flag("isDebugger"); }
    bool getLocalFileReadDisable() { return flag("localFileReadDisable"); }
    bool getHasIME() { return flag("hasIME"); }
    bool getHasTLS() { return flag("hasTLS"); }
    bool getSupports32BitProcesses() { return flag("supports32BitProcesses"); }
    bool getSupports64BitProcesses() { return flag("supports64BitProcesses"); }
    String* getLanguage() { return text("language"); }
    String* getManufacturer() { return text("manufacturer"); }
    String* getOs() { return text("os"); }
    String* getCpuArchitecture() { return text("cpuArchitecture"); }
    String* getPlayerType() { return text("playerType"); }
    String* getServerString() { return text("serverString"); }
    String* getVersion() { return text("version"); }
    String* getScreenColor() { return text("screenColor"); }
    String* getMaxLevelIDC() { return text("maxLevelIDC"); }
    double getPixelAspectRatio() { return number("pixelAspectRatio"); }
    double getScreenDPI() { return number("screenDPI"); }
    double getScreenResolutionX() { return number("screenResolutionX"); }
    double getScreenResolutionY() { return number("screenResolutionY"); }
    double getCpuAddressSize() { return number("cpuAddressSize"); }
    // The number "_internal" as ToUint32 converts it.
    uint32_t get_internal();
    // A new Array of the legacy array's string elements, in order; other
    // elements are skipped. Null when the value is no array.
    ArrayObject* getLanguages();
    bool getHasPrinting();
    String* getTouchscreenType();
    bool hasMultiChannelAudio(String*) { return false; }

private:
    // The member of _global.System.capabilities, undefined when anything
    // on the way is missing or no object.
    ScriptAtom capability(const char* name);
    // True only for the legacy boolean true.
    bool flag(const char* name);
    // A legacy string as a String, else null.
    String* text(const char* name);
    // A number (an integer widened), else 0.
    double number(const char* name);
};

} // namespace tvmplus
