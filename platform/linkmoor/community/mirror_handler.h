#pragma once
// GET requests under "/mirror/": the manifests, the stream file and the listed files, with byte
// ranges. Only files that the catalog lists are served; a path with a ".." segment is refused.

#include <Poco/Net/HTTPRequestHandler.h>

#include "mirror_catalog.h"

namespace community {

class MirrorHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit MirrorHandler(const MirrorCatalog& catalog) : catalog_(catalog) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override;

private:
    const MirrorCatalog& catalog_;
};

} // namespace community
