// Heads and bodies that a lenient parser would frame or read otherwise than a peer: each is
// refused, its connection ends, and no byte after it is taken for a request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sqlite3.h>

#include <Poco/Net/StreamSocket.h>

#include "linkmoor/testing/community_process.h"
#include "raw_http.h"

namespace {

using linkmoor::testing::CommunityProcess;
using linkmoor::testing::TemporaryFolder;
using namespace linkmoor::tests;
using namespace std::string_literals;

// A complete, valid request that is sent right behind each refused one. If the service read on
// after a refusal, this report would be answered and stored, and the test looks for both.
const std::string kSmuggledReport = postText("/v1/tests/end", R"({"result": "smuggled"})");

// A request head with these header lines, ended by an empty line, as a client would write it
// but for `lines`.
std::string headWith(const std::string& requestLine, const std::string& lines) {
    // Each header line in `lines` brings its own line end; the last "\r\n" added here is the empty
    // line that ends the head. A case that ends `lines` in a bare "\n" therefore produces "\n\r\n"
    // at the end of its head.
    return requestLine + "\r\n" + lines + "\r\n";
}

// Counts the rows of `table` in the service's database, or returns -1 when the file cannot be
// opened or the query fails, so that 0 means an existing, empty table. A table name cannot be
// bound as a parameter, so it is pasted into the SQL and must be a fixed name from the test.
int rowsIn(const std::string& dataDir, const std::string& table) {
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2((dataDir + "/community.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &query, nullptr);
        if (query && sqlite3_step(query) == SQLITE_ROW) {
            rows = sqlite3_column_int(query, 0);
        }
        // A failed prepare leaves `query` null, and finalizing a null statement does nothing, so
        // that path needs no branch of its own.
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return rows;
}

TEST(RequestHead, WhatRfc9112RefusesIsRefusedAndNothingAfterItRuns) {
    TemporaryFolder mirror("community-mirror");
    CommunityProcess service({mirror.path(), ""});
    // This local name hides the `post` function in this test, which writes its requests to the
    // socket itself.
    const std::string post = "POST /v1/handshake HTTP/1.1";
    const std::string get = "GET /mirror/manifest.json HTTP/1.1";
    const std::string json = "Host: 127.0.0.1\r\nContent-Type: application/json\r\n";
    // The cases with length 300 show what is at stake: the report sent behind them is 122 bytes
    // long, so a reader that honours the odd field takes it for body, while one that drops the
    // field takes it for the next request. Literals with a NUL need the `s` suffix, since a plain
    // C string would end at the NUL and the case would lose its point. A missing Host gets 403,
    // every other case 400.
    const struct {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"no Host", headWith(post, "Content-Type: application/json\r\nContent-Length: 2\r\n") + "{}", 403},
        {"two Hosts", headWith(post, json + "Host: 127.0.0.1\r\nContent-Length: 2\r\n") + "{}", 400},
        {"a coding list ending in chunked", headWith(get, "Host: 127.0.0.1\r\nTransfer-Encoding: gzip, chunked\r\n"),
         400},
        {"identity before chunked", headWith(get, "Host: 127.0.0.1\r\nTransfer-Encoding: identity, chunked\r\n"), 400},
        {"identity alone", headWith(post, json + "Transfer-Encoding: identity\r\n"), 400},
        {"two codings fields beside a length",
         headWith(post, json + "Content-Length: 2\r\nTransfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n") +
             "{}",
         400},
        {"chunked beside a length", headWith(post, json + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n") + "{}",
         400},
        {"blank before the colon", headWith(post, json + "Content-Length : 300\r\n"), 400},
        {"tab before the colon", headWith(post, json + "Content-Length\t: 300\r\n"), 400},
        {"line without a colon", headWith(post, json + "Content-Length 300\r\n"), 400},
        {"folded line", headWith(post, json + "X-Note: a\r\n Content-Length: 300\r\n"), 400},
        {"bare LF line ends",
         "POST /v1/handshake HTTP/1.1\nHost: 127.0.0.1\nContent-Type: application/json\nContent-Length: 2\n\n{}", 400},
        {"bare LF ending one line", headWith(post, json + "Content-Length: 2\n") + "{}", 400},
        {"bare CR in a value", headWith(post, json + "X-Note: a\rb\r\nContent-Length: 2\r\n") + "{}", 400},
        {"NUL in a field name", headWith(post, json + "Content\0-Length: 300\r\n"s), 400},
        {"NUL in a value", headWith(post, json + "X-Note: a\0b\r\nContent-Length: 2\r\n"s) + "{}", 400},
        {"empty line before the request line", "\r\n" + headWith(post, json + "Content-Length: 2\r\n") + "{}", 400},
        {"NUL in the request line", headWith("POST /v1/hand\0shake HTTP/1.1"s, json), 400},
    };
    for (const auto& c : cases) {
        // Each case gets a connection of its own, because the service is expected to end it after
        // the refusal.
        Poco::Net::StreamSocket socket = connectTo(service);
        const std::string request = c.request + kSmuggledReport;
        socket.sendBytes(request.data(), static_cast<int>(request.size()));
        // Reading stops at the first status 0, which comes when the connection ends but also when
        // the 15-second receive time-out runs out. The check for "Connection: Close" below is
        // therefore needed to show that the service announces the end.
        const std::vector<Answer> answers = answersUntilClosed(socket);
        // The checks below read `answers[0]`, so a case without an answer is recorded as a failure
        // and skipped, and the remaining cases still run.
        if (answers.empty()) {
            ADD_FAILURE() << c.name << ": no answer";
            continue;
        }
        EXPECT_EQ(answers[0].status, c.status) << c.name << "\n" << answers[0].head;
        EXPECT_NE(answers[0].head.find("Connection: Close"), std::string::npos) << c.name << "\n" << answers[0].head;
        EXPECT_EQ(answers.size(), 1u) << c.name << ": bytes after the refused head were answered as a request";
    }
    // Catches a smuggled report that was stored without being answered, which the count of answers
    // would not show.
    EXPECT_TRUE(service.storedReports().empty());
    EXPECT_NE(service.output().find("refused POST /v1/handshake: 403"), std::string::npos)
        << "a request without a Host is logged\n"
        << service.output();
}

// The counterpart to the refusals: unusual but allowed heads must not be caught by the same
// strictness.
TEST(RequestHead, WhatRfc9112AllowsIsServed) {
    CommunityProcess service;
    const std::string body = R"({"version": "5.0"})";
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // The chunked case passes its body already encoded: one chunk of 2 bytes, "{}", then the
    // closing chunk of size 0. `postText` sees Transfer-Encoding in the headers and adds no
    // Content-Length. The answer 411 instead of 400 tells that the framing was accepted and only
    // the length is missed.
    const struct {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"tab and blanks around a value",
         headWith("POST /v1/handshake HTTP/1.1", "Host:\t127.0.0.1 \r\nContent-Type:application/json\r\n" + length) +
             body,
         200},
        {"field names in any case",
         headWith("POST /v1/handshake HTTP/1.1", "host: 127.0.0.1\r\ncontent-type: application/json\r\n" + length) +
             body,
         200},
        {"chunked alone is framed, and the API asks for a length",
         postText("/v1/handshake", "2\r\n{}\r\n0\r\n\r\n", "Transfer-Encoding: Chunked\r\n"), 411},
    };
    for (const auto& c : cases) {
        const Answer answer = roundTrip(service, c.request);
        EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.head << answer.body;
    }
}

TEST(RequestBody, NulInAnyTextOrMemberNameIsRefused) {
    CommunityProcess service;
    const struct {
        const char* name;
        const char* path;
        std::string body;
    } cases[] = {
        {"member name of a report", "/v1/tests/end", R"({"result": "x", "report_id\u0000zzz": "R5"})"},
        {"member name of a device", "/v1/device", R"({"device": {"a\u0000b": "1"}})"},
        {"member name deep inside", "/v1/device", R"({"device": {"x": [{"y\u0000": 1}]}})"},
        {"text in an array", "/v1/device", R"({"device": {"x": ["ok", "a\u0000"]}})"},
        {"raw NUL byte in a text", "/v1/tests/begin", "{\"description\": \"a\0b\"}"s},
    };
    for (const auto& c : cases) {
        const Answer answer = post(service, c.path, c.body);
        EXPECT_EQ(answer.status, 400) << c.name << "\n" << answer.body;
        EXPECT_EQ(answer.json["code"].numberD(-1), 64) << c.name << "\n" << answer.body;
    }
    EXPECT_TRUE(service.storedReports().empty());
    // A result of -1 would mean that the table could not be read, so 0 proves that no device was
    // stored.
    EXPECT_EQ(rowsIn(service.dataDir(), "devices"), 0);
}

} // namespace
