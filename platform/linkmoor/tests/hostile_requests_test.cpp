// The service against slow, idle, surplus and hostile clients, over real sockets.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include "community_server.h"
#include "hexrt/json.h"
#include "linkmoor/testing/community_process.h"
#include "raw_http.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using linkmoor::testing::CommunityProcess;
using linkmoor::testing::TemporaryFolder;
using namespace linkmoor::tests;

// Settings for tests that register accounts but do not time the password derivation.
// ConcurrentWrongPasswordsAreHeldToTheFreeCount asks for 20000 iterations instead, because there
// the derivations have to overlap.
const char* const kFastHashing = R"({"password_iterations": 1000})";

// Measured on the steady clock, so a change of the wall clock during a test neither shortens nor
// stretches a wait.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A hang guard far beyond the short deadlines the tests give the service.
const Poco::Timespan kGuard(60, 0);

TEST(HostileRequests, EachIsRefusedClearly) {
    // With an hour to read a request, an answer within the client's receive guard came without
    // waiting for a body.
    CommunityProcess service({"", R"({"request_deadline_ms": 3600000})"});
    const std::string handshake = R"({"version": "5.0"})";
    // Each row changes one thing about a plain handshake or begin request, so the status can be
    // traced to that one trait. The loopback Origin row is the counterpart to the refusals: it
    // shows that an Origin header as such is not refused.
    const struct {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"text/plain is not JSON", postText("/v1/handshake", handshake, "Content-Type: text/plain\r\n"), 415},
        {"no Content-Length",
         "POST /v1/handshake HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nConnection: "
         "close\r\n\r\n{}",
         411},
        {"chunked body", postText("/v1/handshake", "4\r\n{}  \r\n0\r\n\r\n", "Transfer-Encoding: chunked\r\n"), 411},
        {"16 MiB announced", postText("/v1/tests/begin", "", "Content-Length: 16777216\r\n"), 413},
        {"foreign Host", postText("/v1/handshake", handshake, "", "evil.example"), 403},
        {"rebinding Host with a port", postText("/v1/handshake", handshake, "", "evil.example:47110"), 403},
        {"foreign Origin", postText("/v1/handshake", handshake, "Origin: http://evil.example\r\n"), 403},
        {"opaque Origin", postText("/v1/handshake", handshake, "Origin: null\r\n"), 403},
        {"loopback Origin", postText("/v1/handshake", handshake, "Origin: http://localhost:8080\r\n"), 200},
    };
    for (const auto& c : cases) {
        const Answer answer = roundTrip(service, c.request);
        EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.head;
        // The error code in the JSON body is checked only for the 411, 413 and 415 rows.
        // numberD(-1) supplies -1 as the default, a value that cannot pass for the expected 64.
        if (c.status != 403 && c.status != 200) {
            EXPECT_EQ(answer.json["code"].numberD(-1), 64) << c.name;
        }
    }
}

TEST(HostileRequests, IdleAndDrippingConnectionsAreCutAtTheDeadline) {
    // A request deadline of 2 s: the dripping request would take 12 s.
    CommunityProcess service({"", R"({"request_deadline_ms": 2000})"});
    // 70 is more than the 64 threads that IdleKeepAliveConnectionsGiveWayToNewOnes counts on, so
    // if each silent connection held a thread, none would be left for the handshake below.
    std::vector<Poco::Net::StreamSocket> idle;
    for (int i = 0; i < 70; ++i) {
        idle.push_back(connectTo(service));
        idle.back().setReceiveTimeout(kGuard);
    }
    Poco::Net::StreamSocket dripping = connectTo(service);
    dripping.setReceiveTimeout(kGuard);
    const std::string slowRequest = postText("/v1/handshake", R"({"version": "5.0"})");
    // The thread uses dripping and slowRequest by reference, so both must outlive it. Between here
    // and the join stand only EXPECT checks: a failed ASSERT would return from the test with the
    // thread still joinable, and its destructor would end the whole test program.
    std::thread dripper([&] {
        // One byte every 400 ms: the request would take minutes.
        for (std::size_t i = 0; i < 30 && i < slowRequest.size(); ++i) {
            // Once the service has hung up, a send fails with an exception. It is the expected end
            // of the dripping, and it must be caught here because an exception that leaves a
            // thread's function terminates the program.
            try {
                dripping.sendBytes(slowRequest.data() + i, 1);
            } catch (const Poco::Exception&) {
                return;
            }
            // 30 bytes at 400 ms each make 12 s, six times the 2 s deadline. Each byte arrives
            // well within 2 s of the one before, so a limit that started again with each byte
            // would never cut this client.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the slow client's pace
        }
    });

    // The idle and dripping connections hold no thread: a well-behaved request is answered.
    Answer answer;
    // A 503 is allowed for a while, as long as it carries Retry-After. 50 attempts with pauses of
    // 200 ms give the service about 10 s before the last status is judged.
    for (int attempt = 0; attempt < 50; ++attempt) {
        answer = post(service, "/v1/handshake", R"({"version": "5.0"})");
        if (answer.status != 503) {
            break;
        }
        EXPECT_NE(answer.head.find("Retry-After: "), std::string::npos);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the service's time to free a thread
    }
    EXPECT_EQ(answer.status, 200);

    // The service has hung up on the idle and the dripping connections without an answer.
    int ended = 0;
    for (Poco::Net::StreamSocket& socket : idle) {
        // The cut connections are counted instead of checked one by one, so a failure reports how
        // many of the 70 were cut.
        ended += isClosedUnanswered(socket) ? 1 : 0;
    }
    EXPECT_EQ(ended, 70) << "idle connections cut";
    EXPECT_TRUE(isClosedUnanswered(dripping)) << "a request read past its deadline is cut, not answered";
    // Joined last, since the thread still refers to locals of this test. It ends after 30 bytes at
    // the latest, or earlier when a send fails.
    dripper.join();
}

// The idle wait itself is the watcher's rule, tested at its edge on a clock moved by hand.
TEST(HostileRequests, KeepAliveIdleConnectionIsClosed) {
    // A client's session drops an idle connection after its keep-alive time-out; the service's
    // default wait is longer, so no client sends on a connection the service has just closed.
    EXPECT_GT(community::ConnectionLimits().keepAliveIdle.count(),
              Poco::Net::HTTPClientSession().getKeepAliveTimeout().totalMilliseconds());

    // One second of allowed idleness keeps the test short; the default wait was compared with the
    // client's time-out above.
    CommunityProcess service({"", R"({"keep_alive_idle_ms": 1000})"});
    Poco::Net::StreamSocket socket = connectTo(service);
    const std::string request = postText("/v1/handshake", R"({"version": "5.0"})");
    socket.sendBytes(request.data(), static_cast<int>(request.size()));
    const Answer answer = readAnswer(socket);
    ASSERT_EQ(answer.status, 200);
    // Without this check the test could pass for the wrong reason: a service that closes after
    // each answer would also satisfy the closing check below.
    EXPECT_EQ(answer.head.find("Connection: close"), std::string::npos) << "the connection is kept for another request";
    socket.setReceiveTimeout(kGuard);
    EXPECT_TRUE(isClosedUnanswered(socket)) << "the idle connection is closed";
}

// Rows of (kind, user id or -1, body) in the service's database.
std::vector<std::tuple<std::string, std::int64_t, std::string>> reportsIn(const std::string& dataDir) {
    std::vector<std::tuple<std::string, std::int64_t, std::string>> rows;
    sqlite3* db = nullptr;
    // Opened read-only, because the service may still be running on the same file. A database that
    // cannot be opened gives the same empty result as a table without rows.
    if (sqlite3_open_v2((dataDir + "/community.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        // Reports sent without a session have a null user_id, which coalesce turns into -1.
        // Ordering by id lets the callers compare rows by position.
        sqlite3_prepare_v2(db, "SELECT kind, coalesce(user_id, -1), body FROM reports ORDER BY id", -1, &query,
                           nullptr);
        // A statement that fails to prepare leaves query null, and the loop is then skipped. The
        // column texts belong to SQLite and last only until the next step, so each row is copied
        // into strings at once.
        while (query && sqlite3_step(query) == SQLITE_ROW) {
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)),
                              sqlite3_column_int64(query, 1),
                              reinterpret_cast<const char*>(sqlite3_column_text(query, 2)));
        }
        sqlite3_finalize(query);
    }
    // Stands outside the branch because SQLite may hand back a handle even when opening fails, and
    // that handle has to be closed too.
    sqlite3_close(db);
    return rows;
}

TEST(HostileRequests, EndedSessionsAre401AndRetriedReportsAreStoredOnce) {
    // The steps up to the logout need live sessions and so have to finish within the 2 s lifetime;
    // the low iteration count keeps registration and login from using it up.
    CommunityProcess service({"", R"({"password_iterations": 1000, "session_lifetime_seconds": 2})"});
    const Answer registered =
        post(service, "/v1/register", R"({"user": "ann", "email": "ann@example.org", "password": "ann-password"})");
    ASSERT_EQ(registered.status, 200) << registered.body;
    const std::string token = registered.json["session"].stringD("");

    // Sent twice with the same report_id: both calls must answer 200, while the row count at the
    // end shows that only one of them was stored.
    EXPECT_EQ(post(service, "/v1/tests/begin", R"({"description": "one", "report_id": "r-1"})", token).status, 200);
    EXPECT_EQ(post(service, "/v1/tests/begin", R"({"description": "one", "report_id": "r-1"})", token).status, 200)
        << "a retry is acknowledged";
    EXPECT_EQ(post(service, "/v1/tests/end", R"({"result": "anonymous"})").status, 200);
    // A token that is unknown must be refused and not downgraded to an anonymous report, which the
    // line before shows would be accepted.
    EXPECT_EQ(post(service, "/v1/tests/end", R"({"result": "forged", "report_id": "r-2"})", "not-a-token").status,
              401);

    const Answer loggedIn = post(service, "/v1/login", R"({"user": "ann", "password": "ann-password"})");
    // A second session of the same account. It is not logged out, so its 401 after the wait is the
    // one that tests expiry.
    const std::string second = loggedIn.json["session"].stringD("");
    EXPECT_EQ(post(service, "/v1/logout", "{}", token).status, 200);
    const Answer afterLogout = post(service, "/v1/tests/end", R"({"result": "late"})", token);
    EXPECT_EQ(afterLogout.status, 401);
    EXPECT_EQ(afterLogout.json["code"].numberD(-1), 1);

    // The service process ends sessions by its store's wall clock, which only real time moves.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    EXPECT_EQ(post(service, "/v1/tests/end", R"({"result": "expired"})", second).status, 401) << "sessions expire";

    // Five different reports were sent, but only "one" and "anonymous" may be stored. The forged,
    // late and expired ones were answered 401 and must leave no row.
    const auto rows = reportsIn(service.dataDir());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::get<2>(rows[0]), "one");
    EXPECT_NE(std::get<1>(rows[0]), -1);
    EXPECT_EQ(std::get<2>(rows[1]), "anonymous");
    EXPECT_EQ(std::get<1>(rows[1]), -1);
}

TEST(HostileRequests, FailedLoginsBackOff) {
    CommunityProcess service({"", kFastHashing});
    ASSERT_EQ(
        post(service, "/v1/register", R"({"user": "bea", "email": "bea@example.org", "password": "bea-password"})")
            .status,
        200);
    // Five failures are answered at once with a plain 401. The sixth attempt is the first that has
    // to wait, whatever password it carries.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(post(service, "/v1/login", R"({"user": "bea", "password": "wrong-guess"})").status, 401) << i;
    }
    // The name is written in capitals on purpose: the failures were counted for "bea", and a
    // change of case must not give a fresh count.
    const Answer waiting = post(service, "/v1/login", R"({"user": "BEA", "password": "bea-password"})");
    EXPECT_EQ(waiting.status, 429) << "even the right password waits";
    EXPECT_EQ(waiting.json["code"].numberD(-1), 1);
    EXPECT_NE(waiting.head.find("Retry-After: "), std::string::npos);
    // This name was not registered, and it gets the same 401 as a wrong password on an account
    // that exists.
    EXPECT_EQ(post(service, "/v1/login", R"({"user": "other", "password": "wrong-guess"})").status, 401)
        << "another account is not held back";

    // Registration checks its fields before it looks at accounts.
    const Answer invalid = post(service, "/v1/register", R"({"user": "bea", "email": "bea@example.org", "password": "x"})");
    EXPECT_EQ(invalid.json["code"].numberD(-1), 1) << invalid.body;
}

TEST(HostileRequests, MirrorServesOnlyTheCataloguedFiles) {
    TemporaryFolder mirror("community-mirror");
    TemporaryFolder outside("community-outside");
    // The files are written before the service starts, so they are the ones it catalogues. The
    // changes made further down happen while it is running.
    std::ofstream(mirror.file("a.txt")) << "listed content";
    std::ofstream(mirror.file("b.txt")) << "other content";
    std::ofstream(outside.file("secret.txt")) << "secret content";
    CommunityProcess service({mirror.path(), ""});

    const Answer head = roundTrip(service, "HEAD /mirror/content/a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true);
    EXPECT_EQ(head.status, 200);
    // "listed content" is 14 bytes long. A HEAD answer announces that length but sends no body.
    EXPECT_NE(head.head.find("Content-Length: 14"), std::string::npos) << head.head;
    EXPECT_TRUE(head.body.empty());

    fs::remove(mirror.file("a.txt"));
    // "secret content" is 14 bytes too, like the listed file. The size therefore cannot give the
    // swap away, and the refusal has to rest on something else.
    fs::create_symlink(outside.file("secret.txt"), mirror.file("a.txt"));
    // Written under another name and then renamed over b.txt, because writing to b.txt directly
    // would keep the same inode. After the rename the name, size and content match the catalogue,
    // but it is a different file, and it must not be served.
    std::ofstream(mirror.file("b.new")) << "other content";  // same size, another file
    fs::rename(mirror.file("b.new"), mirror.file("b.txt"));
    for (const char* name : {"a.txt", "b.txt"}) {
        const Answer answer =
            roundTrip(service, std::string("GET /mirror/content/") + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(answer.status, 404) << name;
        EXPECT_EQ(answer.body.find("secret"), std::string::npos) << name;
    }

    // The path holds an encoded line feed followed by text that looks like the start of a log
    // line. Decoded and logged as it is, it would put a made-up entry on a line of its own.
    const Answer forged =
        roundTrip(service, "GET /mirror/x%0a2026-12-15%20forged%20line HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(forged.status, 404);
    EXPECT_EQ(service.output().find("\n2026-12-15 forged line"), std::string::npos);
    // The check before this one would also pass if the request were not logged at all. Finding the
    // escaped form shows that the path was logged, with the line feed written out as \x0a.
    EXPECT_NE(service.output().find("\\x0a2026-12-15 forged line"), std::string::npos) << service.output();
}

TEST(HostileRequests, StartRefusesAMirrorThatHoldsTheDataFolder) {
    TemporaryFolder folder("community-data");
    // Covers both ways to hold the data folder: the mirror is that folder itself, or a folder
    // above it.
    for (const std::string& mirror : {folder.path(), fs::path(folder.path()).parent_path().string()}) {
        try {
            CommunityProcess service({mirror, ""}, folder.path());
            // Reached only if the service starts. ADD_FAILURE does not leave the test, so the
            // second mirror is tried either way.
            ADD_FAILURE() << "started with the mirror " << mirror;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("holds the data folder"), std::string::npos) << e.what();
        }
    }
}

// Two services on one port would each answer some of the requests, with their own accounts.
TEST(HostileRequests, ASecondServiceCannotShareAPortInUse) {
    // Each server gets a data folder of its own, so the refusal can come only from the port. A
    // shared folder is refused as well, which ASecondServiceOnTheSameDataFolderRefusesToStart
    // covers.
    TemporaryFolder first("community-data");
    TemporaryFolder second("community-data");
    community::ServerOptions options;
    options.dataDir = first.path();
    // Port 0 lets the system choose a free port. The second server is then given the number the
    // first one really got, and the first stays alive to the end of the test, so the port is in
    // use.
    options.port = 0;
    community::CommunityServer running(options);
    options.dataDir = second.path();
    options.port = running.port();
    EXPECT_THROW(community::CommunityServer refused(options), Poco::Exception);
}

unsigned modeOf(const std::string& path) {
    struct stat info {};
    // The mask keeps the permission bits together with setuid, setgid and sticky, and drops the
    // file type. A path that cannot be read gives 0xffff, which is above the largest masked value,
    // 07777, and so equals no real mode.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0xffff;
}

TEST(HostileRequests, FilesArePrivateAndAGivenFolderKeepsItsMode) {
    TemporaryFolder folder("community-data");
    ::chmod(folder.path().c_str(), 0750);
    {
        // The modes are read inside this block, while the service runs: SQLite removes the -wal
        // file when the last connection closes in the normal way. The stored report makes sure
        // that something has been written.
        CommunityProcess service({"", kFastHashing}, folder.path());
        EXPECT_EQ(post(service, "/v1/tests/end", R"({"result": "r"})").status, 200);
        EXPECT_EQ(modeOf(folder.path()), 0750u);
        for (const char* name : {"community.sqlite", "community.sqlite-wal", "mirror-stream.bin"}) {
            EXPECT_EQ(modeOf(folder.file(name)), 0600u) << name;
        }
    }
    // No folder is passed here, so this data folder is not one whose mode the test has set, and it
    // has to be closed to group and others.
    CommunityProcess fresh({"", kFastHashing});
    EXPECT_EQ(modeOf(fresh.dataDir()), 0700u);
}

} // namespace

namespace {

// Tells whether a file was written again. Replacing it by a rename changes the inode, and
// rewriting it in place changes the modification time, so both are compared.
struct FileStamp {
    ino_t inode = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp& other) const { return inode == other.inode && modifiedNs == other.modifiedNs; }
};

FileStamp stampOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The seconds are widened to 64 bits before the multiplication, so the product does not depend
    // on the width of time_t. For example, 2 s and 5 ns become 2000000005. For a path that stat
    // cannot read, both members stay 0.
    return {info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::string streamManifestOf(const CommunityProcess& service) {
    return roundTrip(service, "GET /mirror/stream-manifest.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").body;
}

TEST(HostileRequests, UnchangedMirrorKeepsItsStreamFileAcrossStarts) {
    TemporaryFolder mirror("community-mirror");
    TemporaryFolder data("community-data");
    std::ofstream(mirror.file("a.txt")) << std::string(5000, 'a');
    std::ofstream(mirror.file("b.txt")) << "bee";
    const std::string stream = data.file("mirror-stream.bin");

    std::string first;
    {
        // The block ends the first service before the stamp is taken, so the stamp describes the
        // finished file and the next start finds the data folder free.
        CommunityProcess service({mirror.path(), ""}, data.path());
        first = streamManifestOf(service);
    }
    const FileStamp built = stampOf(stream);
    {
        CommunityProcess service({mirror.path(), ""}, data.path());
        EXPECT_EQ(streamManifestOf(service), first);
        EXPECT_TRUE(stampOf(stream) == built) << "the stream file was not written again";
    }
    // The new content is 4 bytes instead of 3, and the manifest check below looks for that size.
    // The other file's size, 5000, does not match the searched text.
    std::ofstream(mirror.file("b.txt")) << "wasp";
    CommunityProcess service({mirror.path(), ""}, data.path());
    const std::string changed = streamManifestOf(service);
    EXPECT_NE(changed.find(std::string("\"size\": 4")), std::string::npos) << changed;
    const Answer whole = roundTrip(service, "GET /mirror/stream.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The other file consists only of the letter a, so "wasp" can come only from the new content
    // of b.txt.
    EXPECT_NE(whole.body.find("wasp"), std::string::npos) << "a changed file rebuilds the stream file";
}

} // namespace

namespace {

// A request that the service would store: the bytes that a refused request carries as its body.
const std::string kSmuggledReport = postText("/v1/tests/end", R"({"result": "smuggled"})");

TEST(HostileRequests, ARefusedRequestNeverSmugglesTheNextOne) {
    TemporaryFolder mirror("community-mirror");
    std::ofstream(mirror.file("a.txt")) << "listed content";
    CommunityProcess service({mirror.path(), kFastHashing});
    const std::string& body = kSmuggledReport;
    // The body of each request is itself a complete, valid POST. If the service answered without
    // reading the body and kept the connection, those bytes would be parsed as the next request
    // and stored. The last row expects 200, so the rule is tested on a successful answer too.
    const struct {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"foreign Host", postText("/v1/tests/end", body, "", "evil.example"), 403},
        {"foreign Origin", postText("/v1/tests/end", body, "Origin: http://evil.example\r\n"), 403},
        {"not JSON", postText("/v1/tests/end", body, "Content-Type: text/plain\r\n"), 415},
        {"unknown path", postText("/v1/nothing", body), 404},
        {"not a POST", "PUT /v1/tests/end HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                       "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, 400},
        // The announced body is never read: the next bytes would be taken for a request.
        {"too large", postText("/v1/tests/end", "", "Content-Length: 2097152\r\n") + body, 413},
        {"mirror path with ..", "GET /mirror/../x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body, 403},
        {"mirror file with a body", "GET /mirror/content/a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                        std::to_string(body.size()) + "\r\n\r\n" + body, 200},
    };
    for (const auto& c : cases) {
        Poco::Net::StreamSocket socket = connectTo(service);
        socket.sendBytes(c.request.data(), static_cast<int>(c.request.size()));
        // Reads until the service closes instead of stopping after one answer, because a second
        // answer is exactly what would reveal that the body was run as a request.
        const std::vector<Answer> answers = answersUntilClosed(socket);
        // Fatal, because the next line reads the first element. It also ends the test if the
        // service hangs up without answering.
        ASSERT_FALSE(answers.empty()) << c.name;
        EXPECT_EQ(answers[0].status, c.status) << c.name << "\n" << answers[0].head;
        EXPECT_EQ(answers.size(), 1u) << c.name << ": the body was answered as a request";
    }
    // Looks at the stored rows as well, since a smuggled report could have been stored without its
    // answer reaching the client.
    EXPECT_TRUE(reportsIn(service.dataDir()).empty());
}

// Sends `count` logins at once, each on its own connection; answers their HTTP statuses.
std::vector<int> concurrentLogins(const CommunityProcess& service, int count, const std::string& body) {
    // Sized in advance, so each thread writes only its own element and needs no lock, and the
    // vector does not move while the threads run.
    std::vector<int> statuses(static_cast<std::size_t>(count));
    std::vector<Poco::Net::StreamSocket> sockets;
    for (int i = 0; i < count; ++i) {
        // The connections are opened before any thread starts, so that the threads have nothing
        // left to do but send, and the logins arrive close together.
        sockets.push_back(connectTo(service));
    }
    const std::string request = postText("/v1/login", body);
    std::vector<std::thread> threads;
    // A starting gate: each thread counts itself off and then spins until the count reaches 0.
    // With 64 logins nobody sends before the 64th thread is running.
    std::atomic<int> waiting{count};
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting > 0) {
                std::this_thread::yield();
            }
            Poco::Net::StreamSocket& socket = sockets[static_cast<std::size_t>(i)];
            socket.sendBytes(request.data(), static_cast<int>(request.size()));
            statuses[static_cast<std::size_t>(i)] = readAnswer(socket).status;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return statuses;
}

TEST(HostileRequests, ConcurrentWrongPasswordsAreHeldToTheFreeCount) {
    // A derivation long enough for the guesses to overlap.
    CommunityProcess service({"", R"({"password_iterations": 20000})"});
    ASSERT_EQ(
        post(service, "/v1/register", R"({"user": "cy", "email": "cy@example.org", "password": "cy-password"})").status,
        200);
    // All 64 guesses start before the first failures are recorded. A service that counted a
    // failure only after the derivation would let many more than five of them through.
    const std::vector<int> statuses = concurrentLogins(service, 64, R"({"user": "cy", "password": "wrong-guess"})");
    const auto evaluated = std::count(statuses.begin(), statuses.end(), 401);
    const auto held = std::count(statuses.begin(), statuses.end(), 429);
    const auto busy = std::count(statuses.begin(), statuses.end(), 503);  // no thread for it: not tried
    EXPECT_LE(evaluated, 5) << "5 failures are free, then each attempt waits";
    // The three groups must add up to all 64, so any other outcome, such as a 200 for the wrong
    // password, fails here.
    EXPECT_EQ(evaluated + held + busy, 64);
}

// A login from the loopback address `source`.
Answer loginFrom(const CommunityProcess& service, const std::string& source, const std::string& body) {
    Poco::Net::StreamSocket socket(Poco::Net::SocketAddress::IPv4);
    socket.impl()->bind(Poco::Net::SocketAddress(source, 0), true);
    socket.connect(Poco::Net::SocketAddress("127.0.0.1", service.port()));
    socket.setReceiveTimeout(Poco::Timespan(15, 0));
    const std::string request = postText("/v1/login", body);
    socket.sendBytes(request.data(), static_cast<int>(request.size()));
    return readAnswer(socket);
}

TEST(HostileRequests, FailedLoginsAtOtherNamesDoNotLockTheUsersClientOut) {
    CommunityProcess service({"", kFastHashing});
    for (const std::string user : {"dee", "eli"}) {
        const std::string account = R"({"user": ")" + user + R"(", "email": ")" + user + R"(@example.org", )" +
                                    R"("password": ")" + user + R"(-password"})";
        ASSERT_EQ(post(service, "/v1/register", account).status, 200) << user;
    }
    // Wrong guesses at many names from the address of the user's own client.
    for (int i = 0; i < 80; ++i) {
        // The names run from ghost0 to ghost79, so each fails once while the address collects 80
        // failures. A limit counted by address would show up here or at the login of dee that
        // follows.
        const Answer guess = loginFrom(service, "127.0.0.1",
                                       R"({"user": "ghost)" + std::to_string(i) + R"(", "password": "wrong-guess"})");
        ASSERT_EQ(guess.status, 401) << i << ": failures at other names hold back no name";
    }
    EXPECT_EQ(loginFrom(service, "127.0.0.1", R"({"user": "dee", "password": "dee-password"})").status, 200)
        << "the user's own client logs in";

    // An account's back-off holds whichever loopback address the guesses come from.
    for (int i = 0; i < 5; ++i) {
        // Uses up the five free failures of "eli" from an address that takes no part in the checks
        // below.
        ASSERT_EQ(loginFrom(service, "127.0.0.2", R"({"user": "eli", "password": "wrong-guess"})").status, 401) << i;
    }
    EXPECT_EQ(loginFrom(service, "127.0.0.1", R"({"user": "eli", "password": "eli-password"})").status, 429);
    EXPECT_EQ(loginFrom(service, "127.0.0.3", R"({"user": "eli", "password": "eli-password"})").status, 429);
}

TEST(HostileRequests, StalledMirrorReadersAreCut) {
    TemporaryFolder mirror("community-mirror");
    constexpr std::size_t kFileBytes = 48u << 20;  // far more than the sockets' buffers hold
    std::ofstream(mirror.file("big.bin"), std::ios::binary) << std::string(kFileBytes, 'x');
    CommunityProcess service({mirror.path(), ""});
    const std::string get = "GET /mirror/content/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<Poco::Net::StreamSocket> stalled;
    for (int i = 0; i < 8; ++i) {
        Poco::Net::StreamSocket socket = connectTo(service);
        // A small receive buffer limits how much the system accepts for this client, so the
        // service soon has to wait for a reader that has stopped.
        socket.setReceiveBufferSize(65536);
        socket.sendBytes(get.data(), static_cast<int>(get.size()));
        char block[4096];
        // The first bytes show that the answer has begun and that its slot is taken. Without this
        // wait, the large request below might arrive before the slots are full.
        ASSERT_GT(socket.receiveBytes(block, sizeof block), 0);
        // A Poco socket is a counted handle to one connection. The copy in the vector keeps the
        // connection open after the local one goes out of scope.
        stalled.push_back(socket);  // and never read again
    }
    // Every slot for large answers is held until the stalled answers are cut.
    const auto start = Clock::now();
    Answer large;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));  // the service's time to cut a stalled answer
        large = roundTrip(service, get);
    } while (large.status == 503 && secondsSince(start) < 60);
    EXPECT_EQ(large.status, 200) << "a stalled reader frees its slot";

    // The cut answer ends short of the file.
    std::size_t received = 0;
    char block[65536];
    try {
        // receiveBytes returns 0 when the service has closed in the normal way, which ends the
        // loop. What the system had already buffered for this client still arrives first.
        for (int n; (n = stalled[0].receiveBytes(block, sizeof block)) > 0;) {
            received += static_cast<std::size_t>(n);
        }
    } catch (const Poco::Exception&) {
        // A reset ends it as well.
    }
    EXPECT_LT(received, kFileBytes);
}

// Completes one request on a new connection and keeps the connection; tried again while the
// service is busy with the connections opened at the same time.
Poco::Net::StreamSocket keptAlive(const CommunityProcess& service) {
    const std::string request = postText("/v1/handshake", R"({"version": "5.0"})");
    for (int attempt = 0;; ++attempt) {
        Poco::Net::StreamSocket socket = connectTo(service);
        socket.sendBytes(request.data(), static_cast<int>(request.size()));
        const Answer answer = readAnswer(socket);
        // The loop ends only here. Attempt 20, the 21st try, is accepted whatever its status, so a
        // service that stays busy fails the checks after about 2 s of pauses instead of being
        // asked forever.
        if (answer.status != 503 || attempt == 20) {
            EXPECT_EQ(answer.status, 200);
            EXPECT_NE(answer.head.find("Connection: Keep-Alive"), std::string::npos) << answer.head;
            // The returned handle keeps the connection open. The sockets of refused attempts go
            // out of scope and are closed before the next try.
            return socket;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the service's time to free a thread
    }
}

TEST(HostileRequests, IdleKeepAliveConnectionsGiveWayToNewOnes) {
    CommunityProcess service;
    // As many idle keep-alive connections as the service has threads.
    std::vector<Poco::Net::StreamSocket> idle(64);
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < idle.size(); ++i) {
            // Each thread assigns only its own element, so no lock is needed, and the joins below
            // finish the assignments before the newcomers start.
            threads.emplace_back([&, i] { idle[i] = keptAlive(service); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    // More newcomers than the queue before the threads holds.
    std::vector<int> statuses(48);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        // Unlike keptAlive, a newcomer gets one attempt, so a single 503 among the 48 fails the
        // test. The idle sockets are still held in the vector, so room has to come from the
        // service closing them.
        threads.emplace_back(
            [&, i] { statuses[i] = post(service, "/v1/handshake", R"({"version": "5.0"})").status; });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 48) << "no newcomer is turned away";
}

TEST(HostileRequests, AuthorizationIsAbsentOrExactlyABearerToken) {
    CommunityProcess service({"", kFastHashing});
    const Answer registered =
        post(service, "/v1/register", R"({"user": "eve", "email": "eve@example.org", "password": "eve-password"})");
    ASSERT_EQ(registered.status, 200);
    const std::string token = registered.json["session"].stringD("");
    // The session is ended first, so no header below names a live one. A 200 could then only mean
    // that the bad header was ignored and the report was taken as anonymous, which this test rules
    // out.
    ASSERT_EQ(post(service, "/v1/logout", "{}", token).status, 200);
    const std::string report = R"({"result": "unowned"})";
    // The variants change one part each: the case of the scheme, a missing or blank token, a
    // doubled space, another scheme, and a space inside the token.
    const std::vector<std::string> malformed = {"bearer " + token,  "Bearer",     "Bearer ",       "Bearer  " + token,
                                                "Basic ZXZlOmV2ZQ==", "Bearer a b", "Token " + token};
    for (const std::string& header : malformed) {
        const Answer answer =
            roundTrip(service, postText("/v1/tests/end", report, "Authorization: " + header + "\r\n"));
        EXPECT_EQ(answer.status, 401) << header;
        EXPECT_EQ(answer.json["code"].numberD(-1), 1) << header;
    }
    const Answer twice = roundTrip(
        service, postText("/v1/tests/end", report, "Authorization: Bearer x\r\nAuthorization: Bearer y\r\n"));
    EXPECT_EQ(twice.status, 401) << "two Authorization headers";
    // The answers alone would not show a report that was refused and stored all the same.
    EXPECT_TRUE(reportsIn(service.dataDir()).empty());
}

bool isPrintableAscii(const std::string& text) {
    // Bytes from 0x80 up fail whether char is signed or not: as negative values they miss the
    // lower bound, as large ones the upper. An empty text counts as printable.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// `count` header lines with values of `size` bytes.
std::string longHeaderLines(int count, std::size_t size) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
        // The number keeps the header names distinct. With 20 lines of 4000 bytes the head grows
        // to 80290 bytes, past 64 KiB, although each line is far shorter than that.
        lines += "X-Filler-" + std::to_string(i) + ": " + std::string(size, 'f') + "\r\n";
    }
    return lines;
}

TEST(HostileRequests, MalformedFieldsAndLengthsAre400) {
    CommunityProcess service({"", kFastHashing});
    ASSERT_EQ(
        post(service, "/v1/register", R"({"user": "fay", "email": "fay@example.org", "password": "fay-password"})")
            .status,
        200);
    // Stores one report with the id "id-a", which the NUL row below would repeat if its id were
    // cut at the NUL.
    ASSERT_EQ(post(service, "/v1/tests/begin", R"({"description": "first", "report_id": "id-a"})").status, 200);
    const struct {
        const char* name;
        std::string request;
    } cases[] = {
        {"NUL in a user name", postText("/v1/login", R"({"user": "fay\u0000x", "password": "fay-password"})")},
        {"NUL in a password", postText("/v1/login", R"({"user": "fay", "password": "fay-password\u0000x"})")},
        {"NUL in an e-mail address",
         postText("/v1/register", R"({"user": "gus", "email": "gus@example.org\u0000x", "password": "gus-password"})")},
        {"NUL in a report id", postText("/v1/tests/begin", R"({"description": "second", "report_id": "id-a\u0000b"})")},
        {"NUL in a device member", postText("/v1/device", R"({"device": {"name": "a\u0000b"}})")},
        {"negative Content-Length", postText("/v1/handshake", "{}", "Content-Length: -5\r\n")},
        {"Content-Length not a number", postText("/v1/handshake", "{}", "Content-Length: ten\r\n")},
        {"two Content-Lengths", postText("/v1/handshake", "{}", "Content-Length: 2\r\nContent-Length: 40\r\n")},
        {"head over 64 KiB", postText("/v1/handshake", "{}", longHeaderLines(20, 4000))},
    };
    for (const auto& c : cases) {
        const Answer answer = roundTrip(service, c.request);
        EXPECT_EQ(answer.status, 400) << c.name << "\n" << answer.head;
        EXPECT_EQ(answer.json["code"].numberD(-1), 64) << c.name << "\n" << answer.body;
    }
    const auto rows = reportsIn(service.dataDir());
    // Only the first report may be there. A second row would mean that the id with the NUL was
    // accepted as a new one.
    EXPECT_EQ(rows.size(), 1u) << "a report id cut at NUL is no repeat";

    // The escape \x01 ends before the p because p is not a hexadecimal digit. The path thus
    // carries two bytes above ASCII and one control character.
    const Answer unknown = post(service, "/v1/\xff\xfe\x01path", "{}");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_TRUE(isPrintableAscii(unknown.body)) << "raw bytes of the path are not echoed";
}

TEST(HostileRequests, ASecondServiceOnTheSameDataFolderRefusesToStart) {
    TemporaryFolder folder("community-data");
    community::ServerOptions options;
    options.dataDir = folder.path();
    // Both servers start from these options, and with port 0 each asks for any free port. A port
    // clash is therefore ruled out as the reason for the refusal.
    options.port = 0;
    community::CommunityServer running(options);
    try {
        community::CommunityServer second(options);
        ADD_FAILURE() << "a second service started on " << folder.path();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("another vantrel-community"), std::string::npos) << e.what();
    }
}

} // namespace
