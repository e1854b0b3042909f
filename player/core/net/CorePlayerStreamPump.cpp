// player/core/net/CorePlayerStreamPump.cpp: the sending of the streams the player's network pump starts (a
// Loader's URL load, a script URLStream's load).
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/UrlStreamSecurity.h"
#include "net/access/url/CocoaURLStreamProvider.h"
#include "net/access/url/Zarn_PlayerURLAdapter.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/movie/ResolvedURLStream.h"

#include <string_view>
#include <strings.h>

// Starts the transports that carry URL streams, both for resolved streams and for the player's own
// plain ones. Each path creates a provider with the environment built here, fills in its request,
// moves the provider into the stream's transport and only then starts it. The posting sink is made
// once and shared by later environments, and each post closure keeps it alive. A folder the file
// manager cannot give leaves its environment field unset.
URLProviderEnvironment CorePlayer::urlProviderEnvironment()
{
    URLProviderEnvironment environment;
    environment.manager = networkObjects();
    environment.owner = this;
    if (!m_networkPost)
        m_networkPost = std::make_shared<URLMessageSink>(
            [this](NetworkASync* message) { postNetworkMessage(message); });
    environment.post = [post = m_networkPost](NetworkASync* message) { post->send(message); };
    environment.mapUrl = [this](const std::string& url, std::string& path) {
        return m_vmBinding && m_vmBinding->mapUrl(url.c_str(), path);
    };
    if (CTFileManager* files = getFileManager()) {
        VexaFileString folder;
        if (files->getBundleDirectory(folder))
            environment.applicationDirectory = folder.utf8();
        if (files->getApplicationSupportDirectory(folder))
            environment.storageDirectory = folder.utf8();
    }
    return environment;
}

void CorePlayer::sendURLStream(ResolvedURLStream& stream)
{
    // An installed sender takes over completely; the transport below is then not started from
    // here.
    if (m_urlStreamSender)
        m_urlStreamSender(stream);
    else
        startURLTransport(stream);
}

void CorePlayer::startURLTransport(ResolvedURLStream& stream)
{
    // The owner may let the stream go during a report.
    ResolvedURLStream::Pin pin(&stream);
    // The stream is passed twice here, where startOwnURLStream passes the player as the last
    // argument.
    auto provider = CocoaURLStreamProvider::create(urlProviderEnvironment(), stream, stream);
    URLStreamProviderRequest& request = provider->request;
    // A text that is no URL is a plain path, as it always was for loads.
    if (!request.url.set(stream.url.c_str()))
        request.url.set(("file://" + stream.url).c_str());
    request.body = stream.data;
    request.headerText = stream.headers;
    // A method named by the stream wins. Otherwise the body decides: no data means GET, some data
    // means POST.
    request.method = !stream.methodText.empty() ? stream.methodText : stream.data.empty() ? "GET" : "POST";
    // A script request may name these two in lower case.
    if (request.method == "get" || request.method == "post")
        request.method = request.method == "get" ? "GET" : "POST";
    request.userAgent = stream.userAgent;
    request.options = stream.options;
    request.contentVersion = stream.version;
    request.idleTimeoutGiven = stream.hasIdleTimeout;
    request.idleTimeoutMs = stream.idleTimeout;
    request.synchronous = stream.synchronous;
    request.deliverErrorBodies = stream.deliverErrorBodies;
    request.loginUser = stream.request.loginUser;
    request.loginPassword = stream.request.loginPassword;
    request.requesterUrl = stream.request.requesterIdentityUrl;
    // Without a requester or a policy object the request keeps its default for this flag.
    if (const SecurityContext* requester = stream.requesterContext)
        if (const SecurityPolicy* policy = requester->getPolicyObject())
            request.refererPassesThrough = policy->passesRefererThrough();
    // The move empties the local pointer, so the raw one is kept for the start call. The stream
    // must own the provider before start, which may already report back to it.
    CocoaURLStreamProvider* started = provider.get();
    stream.transport = std::move(provider);
    // A failed start is reported only when the stream has neither completed nor been closed
    // meanwhile, so a load that has already ended does not fail again.
    if (!started->start() && !stream.URLStream::completed() && !stream.request.closed) {
        // A URL the transport cannot send fails the load.
        stream.streamFailed(&stream, 0);
    }
}

bool CorePlayer::readLocalURLStream(URLStream* stream)
{
    // A synchronous start that returns true is not enough: the stream must also have completed
    // without failing by the time the call returns.
    return startOwnURLStream(stream, true) && stream->completed() && !stream->failed;
}

bool CorePlayer::startOwnURLStream(URLStream* stream, bool synchronous)
{
    if (!stream)
        return false;
    auto provider = CocoaURLStreamProvider::create(urlProviderEnvironment(), *stream, *this);
    if (!provider->request.url.set(stream->url.c_str()))
        provider->request.url.set(("file://" + stream->url).c_str());
    provider->request.synchronous = synchronous;
    provider->request.contentVersion = stream->version;
    provider->request.body = stream->data;
    // Only this one flag is passed on; the stream's other flags are dropped.
    provider->request.flags = stream->flags & URLStreamProviderRequest::kZmfBody;
    // The provider takes the body's type as a bare first line.
    constexpr std::string_view kTypeName = "Content-Type:";
    std::string headers = stream->headers;
    // The name is matched in any letter case. "Content-Type: text/xml" has 13 units of name and
    // one space, so 14 are erased and "text/xml" is left. If only spaces follow the name,
    // everything is erased.
    if (headers.size() >= kTypeName.size()
        && strncasecmp(headers.c_str(), kTypeName.data(), kTypeName.size()) == 0)
        headers.erase(0, headers.find_first_not_of(' ', kTypeName.size()));
    provider->request.headerText = headers;
    // The stream's number alone decides here, so a POST may have an empty body, unlike in
    // startURLTransport.
    provider->request.method = stream->method != 0 ? "POST" : "GET";
    provider->request.userAgent = stream->userAgent;
    CocoaURLStreamProvider* started = provider.get();
    stream->transport = std::move(provider);
    // Failure is only returned, not reported to the stream, so the caller must look at the result.
    return started->start();
}
