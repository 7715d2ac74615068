// Storing a result while SQLite fails one step of it: a statement of the store refused, a row's
// insert aborted, or one call of the file layer failing. Every case leaves the store with the
// whole result or none of it, and the next store works.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DatabaseFixture.h"
#include "SqlCipher.h"
#include "database/CommunityDataGateway.h"
#include "database/DataGateway.h"
#include "database/DatabaseException.h"

namespace {

// A file layer over the default one that fails exactly one call: the one `countdown` reaches
// zero at. Registered as the default while it lives, so connections opened meanwhile use it.
class FaultyFiles {
public:
    FaultyFiles() {
        s_real = sqlite3_vfs_find(nullptr);
        m_vfs = *s_real;
        m_vfs.zName = "vantrel-faulty";
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + s_real->szOsFile;
        m_vfs.pAppData = nullptr;
        m_vfs.xOpen = &FaultyFiles::open;
        m_vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
            return fault() ? SQLITE_IOERR_DELETE : s_real->xDelete(s_real, name, syncDir);
        };
        m_vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* result) {
            return fault() ? SQLITE_IOERR_ACCESS : s_real->xAccess(s_real, name, flags, result);
        };
        m_vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            return s_real->xFullPathname(s_real, name, size, out);
        };
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FaultyFiles() {
        sqlite3_vfs_unregister(&m_vfs);
        s_countdown = 0;
    }
    FaultyFiles(const FaultyFiles&) = delete;
    FaultyFiles& operator=(const FaultyFiles&) = delete;

    // Fails the call `n` from now (1 is the next one).
    void failCall(int n) {
        s_countdown = n;
        s_failed = false;
    }
    // True once the chosen call has failed; stops counting.
    bool stopAndTellWhetherFailed() {
        s_countdown = 0;
        return s_failed;
    }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static bool fault() {
        if (s_countdown <= 0) {
            return false;
        }
        if (--s_countdown > 0) {
            return false;
        }
        s_failed = true;
        return true;
    }

    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* wrapped = reinterpret_cast<File*>(file);
        wrapped->base.pMethods = nullptr;
        if (fault()) {
            return SQLITE_CANTOPEN;
        }
        wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
        const int code = s_real->xOpen(s_real, name, wrapped->real, flags, outFlags);
        if (wrapped->real->pMethods != nullptr) {
            wrapped->base.pMethods = &s_methods;
        }
        return code;
    }

    static const sqlite3_io_methods s_methods;
    static inline sqlite3_vfs* s_real = nullptr;
    static inline int s_countdown = 0;
    static inline bool s_failed = false;

    sqlite3_vfs m_vfs{};
};

// Version 1 of the methods: no shared memory, so the store keeps its rollback journal.
const sqlite3_io_methods FaultyFiles::s_methods = {
    1,
    [](sqlite3_file* file) {
        sqlite3_file* inner = real(file);
        return inner->pMethods->xClose(inner);
    },
    [](sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
        sqlite3_file* inner = real(file);
        return fault() ? SQLITE_IOERR_READ : inner->pMethods->xRead(inner, data, amount, offset);
    },
    [](sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
        sqlite3_file* inner = real(file);
        return fault() ? SQLITE_IOERR_WRITE : inner->pMethods->xWrite(inner, data, amount, offset);
    },
    [](sqlite3_file* file, sqlite3_int64 size) {
        sqlite3_file* inner = real(file);
        return fault() ? SQLITE_IOERR_TRUNCATE : inner->pMethods->xTruncate(inner, size);
    },
    [](sqlite3_file* file, int flags) {
        sqlite3_file* inner = real(file);
        return fault() ? SQLITE_IOERR_FSYNC : inner->pMethods->xSync(inner, flags);
    },
    [](sqlite3_file* file, sqlite3_int64* size) {
        sqlite3_file* inner = real(file);
        return fault() ? SQLITE_IOERR_FSTAT : inner->pMethods->xFileSize(inner, size);
    },
    [](sqlite3_file* file, int level) {
        sqlite3_file* inner = real(file);
        return fault() ? SQLITE_IOERR_LOCK : inner->pMethods->xLock(inner, level);
    },
    [](sqlite3_file* file, int level) {
        sqlite3_file* inner = real(file);
        return fault() ? SQLITE_IOERR_UNLOCK : inner->pMethods->xUnlock(inner, level);
    },
    [](sqlite3_file* file, int* reserved) {
        sqlite3_file* inner = real(file);
        return fault() ? SQLITE_IOERR_CHECKRESERVEDLOCK
                                                     : inner->pMethods->xCheckReservedLock(inner, reserved);
    },
    [](sqlite3_file* file, int op, void* arg) {
        sqlite3_file* inner = real(file);
        return inner->pMethods->xFileControl(inner, op, arg);
    },
    [](sqlite3_file* file) {
        sqlite3_file* inner = real(file);
        return inner->pMethods->xSectorSize(inner);
    },
    [](sqlite3_file* file) {
        sqlite3_file* inner = real(file);
        return inner->pMethods->xDeviceCharacteristics(inner);
    },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

struct GatewayKind {
    const char* name;
    std::function<std::unique_ptr<DataGateway>()> make;
};

const GatewayKind kGateways[] = {
    {"plain", [] { return std::make_unique<DataGateway>(); }},
    {"encrypted", [] { return std::make_unique<CommunityDataGateway>(); }},
};

const Session kSession = makeSession(7);
const tfw::ResultGroup kEarlier = makeGroup({{"earlier", 1.0}});
const tfw::ResultGroup kStored = makeGroup({{"first", 10.0}, {"second", 20.0}, {"third", 30.0}});
const tfw::ResultGroup kNext = makeGroup({{"next", 5.0}});

// The result ids stored for the session, in name order, read through the connection.
std::vector<std::string> storedIds(const DataGateway& gateway) {
    std::vector<std::string> ids;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(gateway.database(),
                                 "SELECT result_id FROM Results WHERE session_id = 7 ORDER BY result_id", -1,
                                 &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(gateway.database());
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    return ids;
}

const std::vector<std::string> kWithout = {"earlier"};
const std::vector<std::string> kWith = {"earlier", "first", "second", "third"};
const std::vector<std::string> kWithNext = {"earlier", "first", "next", "second", "third"};

// Stores kEarlier, then kStored with the fault armed around that one call. Checks, on the same
// connection, that the store holds kStored whole or not at all (whole when the call answered
// success); that storing kStored again and then kNext works; and that a new connection reads the
// same. Answers whether the call failed.
bool storeUnderFault(const GatewayKind& kind, const std::function<void(DataGateway&)>& arm,
                     const std::function<bool(DataGateway&)>& disarm) {
    TemporaryFolder folder;
    std::unique_ptr<DataGateway> gateway = kind.make();
    gateway->open(folder.path());
    gateway->storeSession(kSession);
    gateway->storeResult(kSession, kEarlier);

    arm(*gateway);
    bool failed = false;
    try {
        gateway->storeResult(kSession, kStored);
    } catch (const DatabaseException&) {
        failed = true;
    }
    const bool injected = disarm(*gateway);

    const std::vector<std::string> after = storedIds(*gateway);
    if (failed) {
        EXPECT_TRUE(after == kWithout || after == kWith) << "a part of the result is stored";
    } else {
        EXPECT_EQ(after, kWith);
    }

    EXPECT_NO_THROW(gateway->storeResult(kSession, kStored)) << "the store works after the fault";
    EXPECT_NO_THROW(gateway->storeResult(kSession, kNext));
    EXPECT_EQ(storedIds(*gateway), kWithNext);
    gateway.reset();

    std::unique_ptr<DataGateway> reopened = kind.make();
    reopened->open(folder.path());
    EXPECT_EQ(storedIds(*reopened), kWithNext) << "a new connection reads what the first one stored";
    return injected;
}

// Runs the case for every step from the first until the whole store passes without reaching
// the step; answers how many steps failed.
int failEachStepInTurn(const std::function<bool(int step)>& storeFailingStep) {
    int failures = 0;
    for (int step = 1; step <= 1000; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        if (!storeFailingStep(step)) {
            return failures;
        }
        ++failures;
        if (::testing::Test::HasFailure()) {
            return failures;
        }
    }
    ADD_FAILURE() << "the store never got past its failing steps";
    return failures;
}

// Refuses the statement whose authorisation is the chosen one: the savepoint, the insert, the
// release.
struct RefusedStatement {
    int countdown = 0;
    bool refused = false;
};

int refuseChosen(void* data, int, const char*, const char*, const char*, const char*) {
    auto* state = static_cast<RefusedStatement*>(data);
    if (state->countdown > 0 && --state->countdown == 0) {
        state->refused = true;
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

TEST(StoreFault, RefusedStatementLeavesTheResultWholeOrAbsent) {
    for (const GatewayKind& kind : kGateways) {
        SCOPED_TRACE(kind.name);
        RefusedStatement state;
        const int failures = failEachStepInTurn([&](int step) {
            return storeUnderFault(
                kind,
                [&](DataGateway& gateway) {
                    state = {step, false};
                    sqlite3_set_authorizer(gateway.database(), &refuseChosen, &state);
                },
                [&](DataGateway& gateway) {
                    sqlite3_set_authorizer(gateway.database(), nullptr, nullptr);
                    return state.refused;
                });
        });
        EXPECT_GE(failures, 3) << "the savepoint, the insert and the release are each refused once";
    }
}

TEST(StoreFault, AbortedInsertOfAnyRowLeavesNoneOfTheResult) {
    for (const GatewayKind& kind : kGateways) {
        SCOPED_TRACE(kind.name);
        for (const tfw::Result& aborted : kStored.results) {
            SCOPED_TRACE(aborted.result_id);
            storeUnderFault(
                kind,
                [&](DataGateway& gateway) {
                    const std::string trigger = "CREATE TEMP TRIGGER abort_row BEFORE INSERT ON main.Results "
                                                "WHEN NEW.result_id = '" +
                                                aborted.result_id + "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
                    ASSERT_EQ(sqlite3_exec(gateway.database(), trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
                },
                [&](DataGateway& gateway) {
                    EXPECT_EQ(sqlite3_exec(gateway.database(), "DROP TRIGGER temp.abort_row", nullptr, nullptr,
                                           nullptr),
                              SQLITE_OK);
                    return true;
                });
        }
    }
}

TEST(StoreFault, FailingFileCallLeavesTheResultWholeOrAbsent) {
    for (const GatewayKind& kind : kGateways) {
        SCOPED_TRACE(kind.name);
        FaultyFiles files;
        const int failures = failEachStepInTurn([&](int step) {
            return storeUnderFault(
                kind, [&](DataGateway&) { files.failCall(step); },
                [&](DataGateway&) { return files.stopAndTellWhetherFailed(); });
        });
        // The journal's open, writes and syncs, the file's lock, writes and sync, the journal's end.
        EXPECT_GE(failures, 6);
    }
}

}  // namespace
