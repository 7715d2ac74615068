// Load on the community service: N clients on loopback for a bounded time, each in a loop of
// login, five begin and end reports, logout. By default each request is one call of the client
// library on a new connection; with --keep-alive each client keeps one connection for as long as
// the service does. Afterwards the database is read back: every acknowledged report must be
// there exactly once.
//
//   community_load [--clients N] [--seconds S] [--kill-after-ms T] [--keep-alive]
//
// --kill-after-ms ends the service with SIGKILL during the run, as a crash would; the reports it
// acknowledged before must all be stored. A request answered 503, or whose connection ended
// without an answer, is sent again after a pause, at most kMaxTries times. Prints requests/s,
// reports/s, latency p50/p99, how many clients logged in, and the lost and duplicated counts.
// Exit code 0 when nothing was lost or duplicated, every client logged in (unless the service was
// killed) and the database passes its integrity check.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>

#include "hexrt/json.h"
#include "hexrt/log.h"
#include "json_client.h"
#include "linkmoor/testing/community_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Tries of one request that found the service busy or lost its connection.
constexpr int kMaxTries = 20;

struct ClientTally {
    std::vector<double> latencyMs;
    std::vector<std::string> acknowledged; // ids of the reports answered with code 0
    long requests = 0;
    long failures = 0;
    bool loggedIn = false;
};

// Requests on one kept connection, opened again when the service has closed it.
class KeepAliveConnection {
public:
    explicit KeepAliveConnection(const Poco::URI& url) : session_(url.getHost(), url.getPort()) {
        session_.setKeepAlive(true);
        session_.setTimeout(Poco::Timespan(5, 0));
        // Shorter than the service's idle time: a connection it may have closed is not reused.
        session_.setKeepAliveTimeout(Poco::Timespan(1, 0));
    }

    // The answer's status; STATUS_NETWORK_ERROR without an answer, STATUS_PROTOCOL_ERROR for one
    // that is not the protocol's JSON (a 503).
    linkmoor::Status post(const std::string& path, const hexrt::JsonValue& body, const std::string& token,
                          hexrt::JsonValue& answer) {
        try {
            Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, path, Poco::Net::HTTPMessage::HTTP_1_1);
            const std::string text = body.toString(false);
            request.setContentType("application/json");
            request.setContentLength(static_cast<std::streamsize>(text.size()));
            request.setKeepAlive(true);
            if (!token.empty()) {
                request.set("Authorization", "Bearer " + token);
            }
            session_.sendRequest(request) << text;
            Poco::Net::HTTPResponse response;
            std::istream& in = session_.receiveResponse(response);
            const std::string answerText{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            hexrt::Result parsed;
            if (!answer.fromString(answerText, parsed) || !answer["code"].isNumber()) {
                session_.reset();
                return linkmoor::Status(linkmoor::STATUS_PROTOCOL_ERROR,
                                        "HTTP " + std::to_string(response.getStatus()));
            }
            return linkmoor::Status(static_cast<std::int32_t>(answer["code"].number()), answer["message"].stringD(""));
        } catch (const Poco::Exception& e) {
            session_.reset();
            return linkmoor::Status(linkmoor::STATUS_NETWORK_ERROR, e.displayText());
        }
    }

private:
    Poco::Net::HTTPClientSession session_;
};

class LoadClient {
public:
    LoadClient(const std::string& url, int index, bool keepAlive, ClientTally& tally)
        : client_(Poco::URI(url), 5000), user_("load" + std::to_string(index)), tally_(tally) {
        if (keepAlive) {
            connection_ = std::make_unique<KeepAliveConnection>(Poco::URI(url));
        }
    }

    // One request, tried again while the service is busy or the connection ends without an answer.
    linkmoor::Status post(const std::string& path, const hexrt::JsonValue& body, const std::string& token,
                          hexrt::JsonValue& answer) {
        linkmoor::Status status;
        for (int attempt = 0; attempt < kMaxTries; ++attempt) {
            if (attempt > 0) {
                // The service's Retry-After is 1 s; spread the retries so they do not return together.
                std::this_thread::sleep_for(std::chrono::milliseconds(500 + 100 * ((index_ + attempt) % 10)));
            }
            const auto start = Clock::now();
            status =
                connection_ ? connection_->post(path, body, token, answer) : client_.post(path, body, token, answer);
            tally_.latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ++tally_.requests;
            if (status.error()) {
                ++tally_.failures;
            }
            if (status.code() != linkmoor::STATUS_NETWORK_ERROR && status.code() != linkmoor::STATUS_PROTOCOL_ERROR) {
                break;
            }
            if (isServiceGone()) {
                break;
            }
        }
        return status;
    }

    void setGone(const std::atomic<bool>* gone, int index) {
        gone_ = gone;
        index_ = index;
    }

    bool signUp() {
        hexrt::JsonValue body = hexrt::JsonValue::object();
        body["user"] = user_;
        body["email"] = user_ + "@example.org";
        body["password"] = user_ + "-password";
        hexrt::JsonValue answer;
        return post("/v1/register", body, "", answer).good();
    }

    // One round; false once the service is gone.
    bool round(int roundIndex) {
        hexrt::JsonValue credentials = hexrt::JsonValue::object();
        credentials["user"] = user_;
        credentials["password"] = user_ + "-password";
        hexrt::JsonValue answer;
        const linkmoor::Status login = post("/v1/login", credentials, "", answer);
        if (login.error()) {
            if (!tally_.loggedIn) {
                std::fprintf(stderr, "%s cannot log in: %d %s\n", user_.c_str(), login.code(), login.toString().c_str());
            }
            return false;
        }
        tally_.loggedIn = true;
        const std::string token = answer["session"].stringD("");
        for (int i = 0; i < 5; ++i) {
            for (const char* kind : {"begin", "end"}) {
                const std::string id = user_ + "-" + std::to_string(roundIndex) + "-" + std::to_string(i) + "-" + kind;
                hexrt::JsonValue report = hexrt::JsonValue::object();
                report[std::string(kind) == "begin" ? "description" : "result"] = "load report " + id;
                report["report_id"] = id;
                // A report whose answer was lost is sent again with the same id.
                const linkmoor::Status status = post(std::string("/v1/tests/") + kind, report, token, answer);
                if (status.good()) {
                    tally_.acknowledged.push_back("load report " + id);
                } else if (status.code() == linkmoor::STATUS_NETWORK_ERROR) {
                    return false;
                }
            }
        }
        hexrt::JsonValue none = hexrt::JsonValue::object();
        return post("/v1/logout", none, token, answer).code() != linkmoor::STATUS_NETWORK_ERROR;
    }

private:
    bool isServiceGone() const { return gone_ && *gone_; }

    linkmoor::JsonClient client_;
    std::unique_ptr<KeepAliveConnection> connection_;
    std::string user_;
    ClientTally& tally_;
    const std::atomic<bool>* gone_ = nullptr;
    int index_ = 0;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// Report bodies with their counts, and the integrity check's answer.
std::map<std::string, int> storedReports(const std::string& path, std::string& integrity) {
    std::map<std::string, int> bodies;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        integrity = "cannot open";
        sqlite3_close(db);
        return bodies;
    }
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &query, nullptr);
    if (query && sqlite3_step(query) == SQLITE_ROW) {
        integrity = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    }
    sqlite3_finalize(query);
    sqlite3_prepare_v2(db, "SELECT body FROM reports", -1, &query, nullptr);
    while (query && sqlite3_step(query) == SQLITE_ROW) {
        ++bodies[reinterpret_cast<const char*>(sqlite3_column_text(query, 0))];
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return bodies;
}

} // namespace

int main(int argc, char** argv) {
    int clients = 50;
    double seconds = 10.0;
    long killAfterMs = -1;
    bool keepAlive = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--keep-alive") {
            keepAlive = true;
            continue;
        }
        if (i + 1 >= argc) {
            break;
        }
        ++i;
        if (option == "--clients") {
            clients = std::clamp(std::atoi(argv[i]), 1, 500);
        } else if (option == "--seconds") {
            seconds = std::clamp(std::atof(argv[i]), 0.5, 600.0);
        } else if (option == "--kill-after-ms") {
            killAfterMs = std::atol(argv[i]);
        }
    }

    // A logger without sinks: the refused connections after a kill are counted, not printed.
    hexrt::log::Logger::setTheGlobal(std::make_shared<hexrt::log::Logger>());
    // Cheap password hashing: the run measures the service, not the key derivation.
    linkmoor::testing::CommunityProcess service({"", R"({"password_iterations": 1000})"});
    std::vector<ClientTally> tallies(static_cast<std::size_t>(clients));
    std::atomic<bool> isOver{false};
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            LoadClient client(service.url(), i, keepAlive, tallies[static_cast<std::size_t>(i)]);
            client.setGone(&isOver, i);
            client.signUp();
            ++ready;
            // Every client has one round, however long its sign-up took.
            for (int round = 0; !isOver && (round == 0 || Clock::now() < end); ++round) {
                if (!client.round(round)) {
                    break;
                }
            }
        });
    }
    std::thread killer;
    if (killAfterMs >= 0) {
        killer = std::thread([&] {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(killAfterMs));
            service.kill();
            isOver = true;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (killer.joinable()) {
        killer.join();
    }
    service.stop();

    std::vector<double> latencies;
    long requests = 0, failures = 0;
    std::vector<std::string> acknowledged;
    int loggedIn = 0;
    for (const ClientTally& tally : tallies) {
        loggedIn += tally.loggedIn ? 1 : 0;
        latencies.insert(latencies.end(), tally.latencyMs.begin(), tally.latencyMs.end());
        requests += tally.requests;
        failures += tally.failures;
        acknowledged.insert(acknowledged.end(), tally.acknowledged.begin(), tally.acknowledged.end());
    }
    std::string integrity = "not run";
    const std::map<std::string, int> stored = storedReports(service.dataDir() + "/community.sqlite", integrity);
    long lost = 0;
    for (const std::string& body : acknowledged) {
        if (stored.count(body) == 0) {
            ++lost;
        }
    }
    long duplicated = 0;
    for (const auto& [body, count] : stored) {
        duplicated += count - 1;
    }

    std::printf("%d clients%s for %.1f s on %s%s\n", clients, keepAlive ? " with keep-alive" : "", elapsed,
                service.url().c_str(), killAfterMs >= 0 ? " (service killed with SIGKILL during the run)" : "");
    std::printf("logged in      %d of %d clients\n", loggedIn, clients);
    std::printf("requests       %ld (%ld failed), %.0f/s\n", requests, failures,
                static_cast<double>(requests) / elapsed);
    std::printf("reports        %zu acknowledged, %.0f/s; %zu stored\n", acknowledged.size(),
                static_cast<double>(acknowledged.size()) / elapsed, stored.size());
    std::printf("latency        p50 %.1f ms, p99 %.1f ms\n", percentile(latencies, 0.50), percentile(latencies, 0.99));
    std::printf("lost           %ld\nduplicated     %ld\nintegrity      %s\n", lost, duplicated, integrity.c_str());
    const bool everyoneLoggedIn = loggedIn == clients || killAfterMs >= 0;
    return lost == 0 && duplicated == 0 && everyoneLoggedIn && integrity == "ok" ? 0 : 1;
}
