#pragma once
// One JSON request to the community service and its JSON answer, bounded by a time-out.

#include <string>

#include <Poco/URI.h>

#include "hexrt/json.h"
#include "linkmoor/services.h"

namespace linkmoor {

class JsonClient {
public:
    JsonClient(Poco::URI serviceUrl, int timeoutMs);

    // POSTs `body` to the service path `path` ("/v1/login"); with a non-empty `bearerToken` the
    // request carries it as its Authorization. The answer object goes to `answer`. The status is
    // the answer's "code" and "message"; connection failures, time-outs and answers that are not
    // the protocol's JSON give STATUS_NETWORK_ERROR or STATUS_PROTOCOL_ERROR.
    Status post(const std::string& path, const hexrt::JsonValue& body, const std::string& bearerToken,
                hexrt::JsonValue& answer) const;

private:
    Poco::URI serviceUrl_;
    int timeoutMs_;
};

} // namespace linkmoor
