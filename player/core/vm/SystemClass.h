// player/core/vm/SystemClass.h
//
// SystemClass: the class object of vexa.system.System: the clipboard, the
// code-page switch, exit, pause and resume of the player, the collector's
// requests, the memory figures and the player's input-method object.
// Statics reach the player through the class's core; the calling code's
// security context decides what content may do.
#pragma once

#include "gen/platform/System.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class String;
class XMLObject;

class SystemClass final : public ClassClosure {
public:
    explicit SystemClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives ------------------------------------------------------------

    // Only in the root player: TypeError 2007 for a null text, then
    // IllegalOperationError 2176 unless the caller is privileged (user
    // interaction or application content); the text goes to the device's
    // clipboard as UTF-8.
    void setClipboard(String* text);
    bool getUseCodePage();
    void setUseCodePage(bool value);
    // Ends the process with code when the environment sets
    // VEXA_ENABLE_EXIT; otherwise SecurityError 2018.
    void exit(uint32_t code);
    String* getVmVersion();
    void pause();
    void resume();
    // System.gc: asks the collector for a full collection.
    void requestCollection();
    // NaN counts as 0.75; the collector clamps to 0.25..1.
    void pauseForGCIfCollectionImminent(double imminence);
    void disposeXML(XMLObject* node);
    // The heap's blocks in use, in bytes.
    double getTotalMemoryNumber();
    // The heap's committed blocks not in use, in bytes.
    double getFreeMemory();
    // The process's private resident memory, in bytes.
    double getPrivateMemory();
    // 0: only content of the runtime maker's domain may read it.
    double getProcessCPUUsage();
    // The player's input-method object, made on first use and kept; null
    // in a player that is not its own root (a worker's).
    IMEObject* getIme();

    platformlib::SystemClassSlots m_slots {};
};

} // namespace tvmplus
