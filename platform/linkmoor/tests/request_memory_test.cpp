// What one request may cost and what the requests in flight may hold together, measured by the
// service's own accounting; the service runs in this process.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include <Poco/Net/StreamSocket.h>

#include "community_server.h"
#include "linkmoor/testing/community_process.h"
#include "raw_http.h"
#include "request_memory.h"

namespace {

using linkmoor::testing::TemporaryFolder;
using namespace linkmoor::tests;

// Runs the server inside the test's process, so that tests can read its RequestMemory directly
// while clients reach it over real sockets. Each test calls `start` itself, with limits of its own
// if it needs them; `service` dereferences the server and must not be called before that.
class RequestMemoryTest : public ::testing::Test {
protected:
    void start(community::ConnectionLimits limits = {}) {
        community::ServerOptions options;
        options.dataDir = data_.path();
        // Port 0 lets the system pick a free port, and `connectTo` asks the server for the one it
        // got.
        options.port = 0;
        options.limits = limits;
        server_ = std::make_unique<community::CommunityServer>(options);
    }
    const community::CommunityServer& service() const { return *server_; }

    // Counts over a separate read-only connection, so the number comes from the database file and
    // not from the server's answers. It is -1 when the file or table cannot be read, which no
    // expected count equals.
    int storedDevices() const {
        sqlite3* db = nullptr;
        int rows = -1;
        if (sqlite3_open_v2((data_.path() + "/community.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* query = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM devices", -1, &query, nullptr);
            if (query && sqlite3_step(query) == SQLITE_ROW) {
                rows = sqlite3_column_int(query, 0);
            }
            sqlite3_finalize(query);
        }
        sqlite3_close(db);
        return rows;
    }

private:
    // Declared before the server, so it is destroyed after it: the folder must outlive the server
    // that keeps its database there.
    TemporaryFolder data_{"community-data"};
    std::unique_ptr<community::CommunityServer> server_;
};

// A device request of `members` members, each an array nested `depth` deep: 2 + members * depth values.
std::string deviceOf(int members, int depth) {
    // `deviceOf(2, 1)` gives {"device": {"m0": [],"m1": []}}: the outer object, the device object
    // and two arrays, 4 values. The index in each name keeps the members distinct.
    std::string device = R"({"device": {)";
    for (int i = 0; i < members; ++i) {
        device += (i ? ",\"m" : "\"m") + std::to_string(i) +
                  "\": " + std::string(static_cast<std::size_t>(depth), '[') +
                  std::string(static_cast<std::size_t>(depth), ']');
    }
    return device + "}}";
}

TEST_F(RequestMemoryTest, ValuesAndNestingAreCountedWhileParsing) {
    start();
    // The pairs sit on both sides of a limit. 9998 members make 2 + 9998 = 10,000 values and pass,
    // one more is refused. The two enclosing objects count as levels too, so 30 nested arrays make
    // a depth of 32 and 31 make 33. The long text shows that size alone, below 1 MiB, is no reason
    // to refuse.
    const struct {
        const char* name;
        std::string body;
        int status;
    } cases[] = {
        {"10,000 values", deviceOf(9998, 1), 200},
        {"10,001 values", deviceOf(9999, 1), 400},
        {"nested 32 deep", deviceOf(1, 30), 200},
        {"nested 33 deep", deviceOf(1, 31), 400},
        {"a long text under 1 MiB", R"({"device": {"a": ")" + std::string(1000000, 'x') + "\"}}", 200},
    };
    for (const auto& c : cases) {
        const Answer answer = post(service(), "/v1/device", c.body);
        EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.body;
        if (c.status == 400) {
            EXPECT_EQ(answer.json["code"].numberD(-1), 64) << c.name;
        }
    }
    // Three of the five cases are accepted, so the refused ones must have left no row.
    EXPECT_EQ(storedDevices(), 3);
}

TEST_F(RequestMemoryTest, HostileBodiesAtOnceStayWithinTheBoundAndEachIsAnswered) {
    start();
    // Each under the 1 MiB limit, with about 349,000 values.
    std::string hostile = R"({"device": {"a": [)";
    // Each round adds 3 bytes and one value. 349,000 rounds give 1,047,000 bytes, and with the 23
    // bytes around them the body stays below the 1,048,576 of 1 MiB, so it cannot be refused for
    // its size.
    for (int i = 0; i < 349000; ++i) {
        hostile += "[],";
    }
    hostile += "[]]}}";
    ASSERT_LT(hostile.size(), 1u << 20);
    // Each thread writes only its own element and the vector keeps its size while they run, so no
    // lock is needed. The results are read after all threads are joined.
    std::vector<int> statuses(64);
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        // `i` is captured by value because the loop changes it while the threads run; the other
        // variables outlive the joins and are shared by reference.
        clients.emplace_back([&, i] { statuses[i] = post(service(), "/v1/device", hostile).status; });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        // 400 means that the body was refused, 503 that there was no room for it. A connection
        // that ended without an answer would show as 0 and fail.
        EXPECT_TRUE(statuses[i] == 400 || statuses[i] == 503) << i << ": " << statuses[i];
    }
    const community::RequestMemory& memory = service().requestMemory();
    // Without this check the bound below would also hold if nothing had been counted at all.
    EXPECT_GT(memory.peakBytes(), 0u);
    EXPECT_LE(memory.peakBytes(), memory.limitBytes());
    EXPECT_EQ(memory.heldBytes(), 0u) << "every request gave its memory back";
    EXPECT_EQ(storedDevices(), 0);
}

TEST_F(RequestMemoryTest, EveryStoredRequestIsAnswered) {
    start();
    // 9000 members make 9002 values, under the limit of 10,000, so lack of room is the only
    // refusal expected here.
    const std::string large = deviceOf(9000, 1);
    std::vector<int> statuses(64);
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        clients.emplace_back([&, i] { statuses[i] = post(service(), "/v1/device", large).status; });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    const auto answered = std::count(statuses.begin(), statuses.end(), 200);
    // The two counts must add up to all 64 requests, which leaves no place for a lost answer or
    // another status.
    EXPECT_EQ(answered + std::count(statuses.begin(), statuses.end(), 503), 64);
    EXPECT_EQ(storedDevices(), answered) << "each stored device was answered, and only those";
    EXPECT_EQ(service().requestMemory().heldBytes(), 0u);
}

// Requests whose bodies are still coming hold their reservation: with room for two, a third is
// answered 503 at once, without its body being read, and once the two are answered there is room again.
TEST_F(RequestMemoryTest, RequestsBeyondTheLimitAre503UntilMemoryIsGivenBack) {
    const std::string body = R"({"version": "5.0"})";
    community::ConnectionLimits limits;
    // The two slow requests wait on purpose, so the deadline is set far beyond the test's run time
    // to keep it from ending them first.
    limits.requestDeadline = std::chrono::minutes(10);
    // Room for exactly two requests with a body of this size, 18 bytes.
    limits.requestMemoryBytes = 2 * community::RequestMemory::costOf(static_cast<std::int64_t>(body.size()), 10000);
    start(limits);
    const std::string head = postText("/v1/handshake", body);
    // The head announces the full Content-Length, but the body is cut off, so the service has to
    // wait for the rest.
    const std::string headOnly = head.substr(0, head.size() - body.size());
    std::vector<Poco::Net::StreamSocket> slow;
    for (int i = 0; i < 2; ++i) {
        slow.push_back(connectTo(service()));
        slow.back().sendBytes(headOnly.data(), static_cast<int>(headOnly.size()));
    }
    // Both hold their reservation once a worker reads their bodies.
    while (service().requestMemory().heldBytes() < limits.requestMemoryBytes) {
        std::this_thread::yield();
    }
    const Answer refused = post(service(), "/v1/handshake", body);
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.head.find("Retry-After: 1"), std::string::npos) << refused.head;
    EXPECT_NE(refused.head.find("Connection: Close"), std::string::npos) << refused.head;
    for (Poco::Net::StreamSocket& socket : slow) {
        socket.sendBytes(body.data(), static_cast<int>(body.size()));
        EXPECT_EQ(readAnswer(socket).status, 200);
    }
    // Waits until nothing is held, so that the request below meets an empty account and its 200
    // shows that the room is back.
    while (service().requestMemory().heldBytes() != 0) {
        std::this_thread::yield();
    }
    EXPECT_EQ(post(service(), "/v1/handshake", body).status, 200);
    // The peak equals the limit: the two slow requests were held together, and neither the refused
    // request nor the later one raised it.
    EXPECT_EQ(service().requestMemory().peakBytes(), limits.requestMemoryBytes);
}

} // namespace
