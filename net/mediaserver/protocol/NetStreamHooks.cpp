// net/mediaserver/protocol/NetStreamHooks.cpp
#include "net/mediaserver/protocol/NetStreamHooks.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"

// The four take methods differ only in name here: each reads the media class off the message and
// passes both to takeIncoming, so a stream that overrides that one method redirects them all.
void NetStreamHooks::takeData(MediaMessageBuffer* message)
{
    takeIncoming(message, message->mediaClass());
}

void NetStreamHooks::takeAudio(MediaMessageBuffer* message)
{
    takeIncoming(message, message->mediaClass());
}

void NetStreamHooks::takeVideo(MediaMessageBuffer* message)
{
    takeIncoming(message, message->mediaClass());
}

void NetStreamHooks::takeSingle(MediaMessageBuffer* message)
{
    takeIncoming(message, message->mediaClass());
}

void NetStreamHooks::takeIncoming(MediaMessageBuffer* message, int)
{
    // Without a queue the message has no further owner, so it is freed.
    if (MediaMessageQueue* queue = mainQueue())
        queue->appendIncoming(message);
    else
        delete message;
}
