#pragma once
// The JSON requests under "/v1/": handshake, device, accounts and test reports. The protocol is
// described in PROTOCOL.md beside this file.

#include <string>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPResponse.h>

#include "community_context.h"

namespace community {

class ApiHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit ApiHandler(const CommunityContext& context) : context_(context) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override;

private:
    hexrt::JsonValue answerToBody(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response,
                                  const std::string& path) const;

    const CommunityContext& context_;
};

// An answer object with "code" and "message".
hexrt::JsonValue answerOf(int code, const std::string& message);

} // namespace community
