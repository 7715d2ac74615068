#pragma once
// The Results indexes and the history and best-result queries that use them. Each plan is the
// one the query tests expect from EXPLAIN QUERY PLAN once the indexes exist. Without the indexes
// (a newer file that was not upgraded) the queries give the same rows, only slower.

// Created after the five tables, on every upgrade, so that files of earlier versions get them.
inline constexpr const char* kCreateResultsBySession =
    "CREATE INDEX IF NOT EXISTS ResultsBySession ON Results(session_id)";
// The best score of a result id and, among equal scores, the lowest session, without reading a
// table row.
inline constexpr const char* kCreateResultsByScore =
    "CREATE INDEX IF NOT EXISTS ResultsByScore ON Results(result_id, score, session_id)";

// SEARCH TABLE Results USING INDEX ResultsBySession (session_id=?)
// The rows of one session in row-id order, as a scan of the table gives them.
inline constexpr const char* kSessionResultsQuery = "SELECT ROWID, raw FROM Results WHERE session_id = ?";

// Both best-result queries begin with the result ids in ascending order, each found by one seek
// in the primary key instead of a scan:
//   SEARCH TABLE Results USING COVERING INDEX sqlite_autoindex_Results_1
//   SEARCH TABLE Results USING COVERING INDEX sqlite_autoindex_Results_1 (result_id>?)

// Per result id the row of its highest score; among rows of equal score the one of the lowest
// session, which is the row that "SELECT ROWID, raw, MAX(score) FROM Results GROUP BY result_id"
// takes when it walks the primary key. Only the chosen rows are read from the table:
//   SEARCH TABLE Results USING INTEGER PRIMARY KEY (rowid=?)
//   SEARCH TABLE Results AS best USING COVERING INDEX ResultsByScore (result_id=? AND score=?)
//   SEARCH TABLE Results AS top USING COVERING INDEX ResultsByScore (result_id=?)
inline constexpr const char* kBestResultsQuery =
    "WITH RECURSIVE ids(result_id) AS (SELECT MIN(result_id) FROM Results UNION ALL SELECT (SELECT "
    "MIN(result_id) FROM Results WHERE result_id > ids.result_id) FROM ids WHERE ids.result_id IS NOT NULL) "
    "SELECT Results.ROWID, Results.raw FROM ids CROSS JOIN Results ON Results.ROWID = (SELECT best.ROWID FROM "
    "Results AS best WHERE best.result_id = ids.result_id AND best.score = (SELECT MAX(top.score) FROM Results AS "
    "top WHERE top.result_id = ids.result_id) ORDER BY best.session_id LIMIT 1) ORDER BY ids.result_id";

// As kBestResultsQuery among the rows whose text holds the needle (parameter 1). The rows of a
// result id are tried from the highest score down, so the texts are read only until the first
// match and then among the rows of that score:
//   SEARCH TABLE Results USING INTEGER PRIMARY KEY (rowid=?)
//   SEARCH TABLE Results AS best USING INDEX ResultsByScore (result_id=? AND score=?)
//   SEARCH TABLE Results AS candidate USING INDEX ResultsByScore (result_id=?)
inline constexpr const char* kBestResultsWithNeedleQuery =
    "WITH RECURSIVE ids(result_id) AS (SELECT MIN(result_id) FROM Results UNION ALL SELECT (SELECT "
    "MIN(result_id) FROM Results WHERE result_id > ids.result_id) FROM ids WHERE ids.result_id IS NOT NULL) "
    ", top(result_id, score) AS (SELECT ids.result_id, (SELECT candidate.score FROM Results AS candidate WHERE "
    "candidate.result_id = ids.result_id AND instr(candidate.raw, ?1) > 0 ORDER BY candidate.score DESC LIMIT 1) "
    "FROM ids) "
    "SELECT Results.ROWID, Results.raw FROM top CROSS JOIN Results ON Results.ROWID = (SELECT best.ROWID FROM "
    "Results AS best WHERE best.result_id = top.result_id AND best.score = top.score AND instr(best.raw, ?1) > 0 "
    "ORDER BY best.session_id LIMIT 1) ORDER BY top.result_id";
