// Requests that the client library never sends, answered in the protocol's form.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>
#include <vector>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include "hexrt/json.h"
#include "linkmoor/testing/community_process.h"

namespace {

struct Reply {
    int status = 0;
    hexrt::JsonValue body;
};

// Uses a session of its own for each call, so several threads can call it at once.
Reply send(std::uint16_t port, const std::string& method, const std::string& path, const std::string& body) {
    Poco::Net::HTTPClientSession session("127.0.0.1", port);
    Poco::Net::HTTPRequest request(method, path, Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType("application/json");
    // The length has to be set before sendRequest, which writes the headers; the body follows on
    // the stream it returns.
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    session.sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    std::ostringstream text;
    // receiveResponse fills in the status and returns the body's stream, which belongs to the
    // session and so is read to its end here.
    Poco::StreamCopier::copyStream(session.receiveResponse(response), text);
    Reply reply;
    reply.status = static_cast<int>(response.getStatus());
    hexrt::Result ignored;
    // A parse failure is not reported here; the tests notice a bad body by checking its code and
    // message.
    reply.body.fromString(text.str(), ignored);
    return reply;
}

// The HTTP status varies with the case, 404 for the unknown path and 400 for the others, while the
// code in the body stays 64.
TEST(ApiProtocol, MalformedRequestsGetCode64) {
    linkmoor::testing::CommunityProcess service;
    const struct { const char* name; const char* method; const char* path; const char* body; int status; } cases[] = {
        {"unknown path", "POST", "/v1/nothing", "{}", 404},
        {"not a POST", "GET", "/v1/handshake", "", 400},
        {"not JSON", "POST", "/v1/login", "user=ann", 400},
        {"not an object", "POST", "/v1/login", "[1, 2]", 400},
        {"device without its object", "POST", "/v1/device", R"({"device": "x"})", 400},
        {"report without its text", "POST", "/v1/tests/begin", R"({"description": {}})", 400},
    };
    for (const auto& c : cases) {
        const Reply reply = send(service.port(), c.method, c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.name;
        // The fallback -1 differs from 64, so a reply without a code fails the check.
        EXPECT_EQ(reply.body["code"].numberD(-1), 64) << c.name;
        EXPECT_FALSE(reply.body["message"].text().empty()) << c.name;
    }
}

// Eight threads register the same name at once; a service that looked the name up and inserted it
// in two unguarded steps could let more than one through.
TEST(ApiProtocol, OneOfManyRacingRegistrationsOfANameWins) {
    linkmoor::testing::CommunityProcess service({"", R"({"password_iterations": 1000})"});
    constexpr int kRacers = 8;
    // Starts at -1, which is neither of the counted codes. The vector keeps its size while the
    // threads run and each writes only its own element, so no lock is needed.
    std::vector<int> codes(kRacers, -1);
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i) {
        // `i` is captured by value because the loop goes on changing it while the thread runs; the
        // rest is captured by reference and outlives the joins.
        racers.emplace_back([&, i] {
            // The e-mail address differs from thread to thread, so the name is the only thing the
            // requests compete for.
            const std::string body = R"({"user": "gail", "password": "gail-password", "email": "gail)" +
                                     std::to_string(i) + R"(@example.org"})";
            codes[i] = static_cast<int>(send(service.port(), "POST", "/v1/register", body).body["code"].numberD(-1));
        });
    }
    // All threads must be finished before the codes are read.
    for (std::thread& racer : racers) {
        racer.join();
    }
    // With eight racers that makes one code 0 and seven codes 4; any other code breaks one of the
    // two counts.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 4), kRacers - 1);
}

} // namespace
