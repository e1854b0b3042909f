// player/core/net/CorePlayerFileReferences.cpp: the player's file reference
// manager, made on first use by the platform's factory operation.
#include "net/access/UrlStreamSecurity.h"
#include "net/access/url/FileReferenceManager.h"
#include "player/core/CorePlayer.h"

FileReferenceManager* CorePlayer::getFileReferenceManager()
{
    if (!m_fileReferences) {
        m_fileReferences = createFileReferenceManager();
        m_fileReferences->setPolicyCheck(
            [this](std::unique_ptr<UrlStreamSecurity> check) { checkRequestPolicy(std::move(check)); });
    }
    return m_fileReferences.get();
}

std::unique_ptr<FileReferenceManager> CorePlayer::createFileReferenceManager()
{
    return std::make_unique<FileReferenceManager>(gc());
}
