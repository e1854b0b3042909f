// platform/ios/app/QMVPlayer.h
//
// QMVPlayer: the platform's application object, one per process while the
// runtime lives. It owns the process globals and the platform's player
// made through their factory on the runtime's collector, and answers the
// platform paths the application object and the runtime need (the bundle,
// the application-support and current directories).
#pragma once

#include "player/core/platform/CTGlobals.h"

#include <string>

namespace VHgc {
class GC;
}

class CTPlayer;

class QMVPlayer {
public:
    // The process's object, made on the first call on the runtime's
    // collector; later calls answer it whatever their debuggerMode.
    static QMVPlayer* instance(bool debuggerMode);
    // The process's object, or null.
    static QMVPlayer* existing();
    // Deletes the process's object (the runtime's teardown): its player,
    // then its globals. Nothing without one. The runtime deletes the player
    // first (deletePlayer) and the object once its collector is gone: what
    // the collector's last sweep finalizes still reaches the globals.
    static void destroy();
    void deletePlayer();

    QMVPlayer(const QMVPlayer&) = delete;
    QMVPlayer& operator=(const QMVPlayer&) = delete;

    // Null when the factory could not make one.
    CTPlayer* player() const { return m_player; }
    CTGlobals* platformGlobals() { return &m_globals; }
    bool debuggerMode() const { return m_debuggerMode; }
    // The player's own shutdown (its pending work stopped), before it goes.
    void shutdownPlayer();

    // The bundle's folder, the user's application-support directory (made
    // when missing; empty when it cannot be) and the process's current
    // directory.
    static std::string bundlePath();
    static std::string applicationSupportDirectory();
    static std::string currentDirectory();
    static bool platformFeatureEnabled() { return true; }

private:
    QMVPlayer(bool debuggerMode, VHgc::GC* gc);
    ~QMVPlayer();

    CTGlobals m_globals;
    CTPlayer* m_player = nullptr;
    VHgc::GC* m_gc;
    bool m_debuggerMode;
};
