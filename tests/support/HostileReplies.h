#pragma once

#include "support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <chrono>

// Replies no client may keep in memory in full or wait for to the end, sized against a client's
// limits: its body ceiling and its deadline. `body` is one the client would use if it came whole
// and in time, so a row fails only through its size or its slowness.
struct HostileReply {
    const char *name;
    LoopbackHttpServer::Response response;
};

inline QList<HostileReply> hostileReplies(
    qint64 ceiling, std::chrono::milliseconds deadline, const QByteArray &body)
{
    using Behaviour = LoopbackHttpServer::Behaviour;
    using Framing = LoopbackHttpServer::Framing;
    const auto streamed = [&](Framing framing, qint64 bytes) {
        LoopbackHttpServer::Response r;
        r.body = body;
        r.behaviour = Behaviour::Stream;
        r.framing = framing;
        r.streamBytes = bytes;
        return r;
    };
    const auto dripped = [&](Framing framing) {
        LoopbackHttpServer::Response r;
        r.body = body;
        r.behaviour = Behaviour::Drip;
        r.framing = framing;
        // The whole body would take far longer than the deadline, every byte well within it.
        r.dripInterval = std::max(std::chrono::milliseconds(1), deadline / 8);
        return r;
    };
    LoopbackHttpServer::Response overCeiling;
    overCeiling.body = body + QByteArray(ceiling + 1 - body.size(), ' ');
    return {
        { "endless chunked", streamed(Framing::Chunked, -1) },
        { "endless until close", streamed(Framing::UntilClose, -1) },
        { "huge with Content-Length", streamed(Framing::ContentLength, 1024 * ceiling) },
        { "huge without Content-Length", streamed(Framing::UntilClose, 64 * ceiling) },
        { "huge chunked", streamed(Framing::Chunked, 64 * ceiling) },
        { "one byte over the ceiling", overCeiling },
        { "slow drip past the deadline", dripped(Framing::ContentLength) },
        { "slow chunked drip past the deadline", dripped(Framing::Chunked) },
    };
}

// The statuses a reply with a usable body may come with; only the body decides.
inline QList<int> statusesWithBody()
{
    return { 200, 201, 203, 400, 401, 403, 404, 405, 407, 409, 410, 418, 429, 451, 500, 501, 502,
        503, 504 };
}
