#pragma once
// GET requests under "/mirror/": the manifests, the stream file and the listed files, with byte
// ranges. Only files that the catalog lists are served; a path with a ".." segment is refused.

#include <cstdint>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPServerRequest.h>

#include "mirror_catalog.h"

namespace community {

class MirrorHandler : public Poco::Net::HTTPRequestHandler {
public:
    // Answers of at most this many bytes fit the sockets' buffers: a reader that stalls holds them
    // for no longer than it takes to copy them there.
    static constexpr std::int64_t kSmallAnswerBytes = 64 * 1024;

    explicit MirrorHandler(const MirrorCatalog& catalog) : catalog_(catalog) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override;
    // A GET of the stream file or of a listed file larger than kSmallAnswerBytes.
    bool isLargeAnswer(const Poco::Net::HTTPServerRequest& request) const;

private:
    const MirrorCatalog& catalog_;
};

} // namespace community
