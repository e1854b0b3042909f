// player/core/net/CorePlayerFileReferences.cpp: the player's file reference
// manager, made on first use by the platform's factory operation, and the
// upload's send step and variable decoder it registers with the engines.
#include "net/access/UrlStreamSecurity.h"
#include "net/access/url/FileReferenceManager.h"
#include "net/access/url/UploadBody.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/net/URLDecoding.h"

FileReferenceManager* CorePlayer::getFileReferenceManager()
{
    if (!m_fileReferences) {
        UploadBody::setVariableDecoder(&decodeUploadVariable);
        CTFileReference::setUploadTransport(&sendUpload);
        m_fileReferences = createFileReferenceManager();
        m_fileReferences->setPolicyCheck([this](std::unique_ptr<UrlStreamSecurity> check) {
            m_policyFilesPart->checkRequestPolicy(std::move(check));
        });
    }
    return m_fileReferences.get();
}

std::unique_ptr<FileReferenceManager> CorePlayer::createFileReferenceManager()
{
    return std::make_unique<FileReferenceManager>(gc());
}
