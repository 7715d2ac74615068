#pragma once
// The JSON requests under "/v1/": handshake, device, accounts and test reports. The protocol is
// described in PROTOCOL.md beside this file.

#include <Poco/Net/HTTPRequestHandler.h>

#include "community_context.h"

namespace community {

class ApiHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit ApiHandler(const CommunityContext& context) : context_(context) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override;

private:
    const CommunityContext& context_;
};

// Sends `answer` (an object with "code" and "message") as JSON with the HTTP status that fits its code.
void sendJson(Poco::Net::HTTPServerResponse& response, const hexrt::JsonValue& answer);
hexrt::JsonValue answerOf(int code, const std::string& message);

} // namespace community
