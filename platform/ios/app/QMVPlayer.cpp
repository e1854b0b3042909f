// platform/ios/app/QMVPlayer.cpp
#include "platform/ios/app/QMVPlayer.h"

#include "platform/ios/CTFileManager.h"
#include "platform/ios/app/ZarnRuntime.h"
#include "platform/ios/player/CTPlayer.h"
#include "player/core/PlayerEntry.h"
#include "runtime/gc/GCEnterScope.h"

#include <filesystem>
#include <system_error>

namespace {

// Owned here: instance makes it and destroy deletes it.
QMVPlayer* g_instance = nullptr;

} // namespace

QMVPlayer* QMVPlayer::instance(bool debuggerMode)
{
    if (!g_instance)
        g_instance = new QMVPlayer(debuggerMode, ZarnRuntime::getInstance().gc());
    return g_instance;
}

QMVPlayer* QMVPlayer::existing()
{
    return g_instance;
}

void QMVPlayer::destroy()
{
    delete g_instance;
    // Cleared so that existing answers null and a later instance call makes a new object.
    g_instance = nullptr;
}

QMVPlayer::QMVPlayer(bool debuggerMode, VHgc::GC* gc)
    : m_gc(gc)
    , m_debuggerMode(debuggerMode)
{
    m_globals.prepare();
    // The platform's remote-debugging flag: the debugger's settings get
    // their defaults, and a movie's debug password connects.
    m_globals.setDebuggingPlayer(debuggerMode);
    // The factory has to be in the globals before createPlayer, which makes the player through it;
    // the cast relies on that factory making a CTPlayer.
    CTPlayer::installFactory(m_globals);
    m_player = static_cast<CTPlayer*>(createPlayer(&m_globals, gc, nullptr));
}

QMVPlayer::~QMVPlayer()
{
    // Does nothing when the runtime has already deleted the player. The globals are a member, so
    // they go after this body and outlive the player.
    deletePlayer();
}

void QMVPlayer::deletePlayer()
{
    if (!m_player)
        return;
    CTPlayer* player = m_player;
    // Cleared before the delete, so player() answers null while the player is being destroyed and
    // a second call returns at once.
    m_player = nullptr;
    enterPlayer(nullptr, [&] {
        // The player's destructor runs inside the collector's scope, entered for just this delete.
        VHgc::GCEnterScope enter(m_gc);
        delete player;
    });
}

void QMVPlayer::shutdownPlayer()
{
    if (m_player)
        m_player->shutdown();
}

std::string QMVPlayer::bundlePath()
{
    VexaFileString folder;
    return CTFileManager().getBundleDirectory(folder) ? folder.utf8() : std::string();
}

std::string QMVPlayer::applicationSupportDirectory()
{
    VexaFileString folder;
    return CTFileManager().getApplicationSupportDirectory(folder) ? folder.utf8() : std::string();
}

std::string QMVPlayer::currentDirectory()
{
    std::error_code failure;
    // The error_code form reports a failure, such as a removed directory, without throwing; the
    // caller then gets an empty string.
    const std::filesystem::path current = std::filesystem::current_path(failure);
    return failure ? std::string() : current.string();
}
