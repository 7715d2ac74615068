// connectSystemBus against a private message bus started by the test, with a stand-in for logind
// on it: the idle inhibitor's descriptor, SetBrightness and their failures.

#include <ui/display/DisplayControl.h>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// One call as the fake received it. The tests compare these records with the arguments they
// expect, so they check what went over the bus and not only what the client returned.
struct Received {
    QString member;
    QVariantList arguments;
};

// Answers Manager.Inhibit with one end of a pipe (keeping the other) and Session.SetBrightness
// with an empty reply; `refuse` answers both with an error; a SetBrightness for "silent" is never
// answered.
class FakeLogin final : public QDBusVirtualObject {
public:
    ~FakeLogin() override {
        if (heldEnd >= 0)
            ::close(heldEnd);
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard lock(mutex);
        // Recorded before the answer is chosen, so refused and unanswered calls appear in the list
        // too.
        received.push_back({message.member(), message.arguments()});
        if (refuse) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                     QStringLiteral("refused")));
        } else if (message.member() == QLatin1String("Inhibit")) {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0)
                return false;
            heldEnd = ends[0];
            // QDBusUnixFileDescriptor duplicates the descriptor it is given, so the local write
            // end has to be closed after sending. Left open here, it would keep the pipe from ever
            // reporting a hang-up.
            connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
            ::close(ends[1]);
        } else if (message.arguments().value(1).toString() != QLatin1String("silent")) {
            connection.send(message.createReply());
        }
        // True marks the message as handled. For "silent" this leaves the caller without any
        // reply, whereas false would make Qt answer with an error by itself.
        return true;
    }

    // Guards the fields below: calls are handled on the service thread while the tests read and
    // change them on their own.
    std::mutex mutex;
    std::vector<Received> received;
    bool refuse = false;
    int heldEnd = -1;
};

class SystemBusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        dir = new QTemporaryDir;
        daemon = new QProcess;
        const QString address = QStringLiteral("unix:path=") + dir->filePath(QStringLiteral("bus"));
        // With --nofork the daemon stays the process that QProcess can kill. The address it prints
        // is the output awaited below, the sign that its socket is listening.
        daemon->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--nopidfile"), QStringLiteral("--print-address"),
                                                      QStringLiteral("--address=") + address});
        if (!daemon->waitForStarted() || !daemon->waitForReadyRead(5000))
            return;
        // Read by the first use of the system bus, which is in this program.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());

        serviceThread = new QThread;
        serviceThread->start();
        login = new FakeLogin;
        // The fake needs a thread with its own event loop, because the test thread runs none and
        // may be blocked in the very call to be answered.
        login->moveToThread(serviceThread);
        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("fake-login"));
        ready = service.isConnected() && service.registerService(QStringLiteral("org.freedesktop.login1")) &&
                service.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), login) &&
                service.registerVirtualObject(QStringLiteral("/org/freedesktop/login1/session/auto"), login);
    }
    static void TearDownTestSuite() {
        // The order matters: the connection goes first, then the thread is stopped and joined, and
        // only then is the fake deleted, so no call can still be running in it. The directory goes
        // last because it holds the daemon's socket.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-login"));
        if (serviceThread) {
            serviceThread->quit();
            serviceThread->wait();
        }
        delete login;
        delete serviceThread;
        if (daemon) {
            daemon->kill();
            daemon->waitForFinished();
        }
        delete daemon;
        delete dir;
    }
    void SetUp() override {
        // A set-up that returned early leaves `ready` false and `login` possibly null, so the skip
        // must come before the lock.
        if (!ready)
            GTEST_SKIP() << "no private message bus (dbus-daemon missing or not started)";
        std::lock_guard lock(login->mutex);
        login->received.clear();
        login->refuse = false;
    }
    std::vector<Received> received() {
        std::lock_guard lock(login->mutex);
        return login->received;
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline QProcess* daemon = nullptr;
    static inline QThread* serviceThread = nullptr;
    static inline FakeLogin* login = nullptr;
    static inline bool ready = false;
};

TEST_F(SystemBusTest, InhibitorIsHeldUntilItsDescriptorCloses) {
    const auto bus = ui_display::connectSystemBus(1000ms);
    ASSERT_NE(bus, nullptr);
    const int fd = bus->inhibitIdle();
    ASSERT_GE(fd, 0);
    const auto calls = received();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].member, QStringLiteral("Inhibit"));
    ASSERT_EQ(calls[0].arguments.size(), 4);
    EXPECT_EQ(calls[0].arguments[0].toString(), QStringLiteral("idle:sleep"));
    EXPECT_EQ(calls[0].arguments[3].toString(), QStringLiteral("block"));

    int held;
    {
        // Takes over the read end; the -1 keeps the fake's destructor from closing the same number
        // again.
        std::lock_guard lock(login->mutex);
        held = login->heldEnd;
        login->heldEnd = -1;
    }
    ::close(fd);
    // The read end reports the hang-up once no copy of the write end is left open.
    pollfd watch{held, POLLIN, 0};
    // POLLHUP is reported without being requested. The wait of up to 5 seconds leaves time for
    // copies still held by the bus connections to be closed.
    EXPECT_EQ(::poll(&watch, 1, 5000), 1);
    EXPECT_TRUE(watch.revents & POLLHUP) << "a copy of the inhibitor's descriptor is still open";
    ::close(held);
}

TEST_F(SystemBusTest, SetBrightnessSendsTheSessionCall) {
    const auto bus = ui_display::connectSystemBus(1000ms);
    ASSERT_NE(bus, nullptr);
    EXPECT_TRUE(bus->setBrightness("backlight", "panel0", 42));
    const auto calls = received();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].member, QStringLiteral("SetBrightness"));
    ASSERT_EQ(calls[0].arguments.size(), 3);
    EXPECT_EQ(calls[0].arguments[0].toString(), QStringLiteral("backlight"));
    EXPECT_EQ(calls[0].arguments[1].toString(), QStringLiteral("panel0"));
    // The variant's type shows the D-Bus type sent: a signed 42 would pass the value check below
    // but arrive as Int.
    EXPECT_EQ(calls[0].arguments[2].userType(), QMetaType::UInt);
    EXPECT_EQ(calls[0].arguments[2].toUInt(), 42u);
}

TEST_F(SystemBusTest, RefusedAndUnansweredCallsFail) {
    const auto bus = ui_display::connectSystemBus(300ms);
    ASSERT_NE(bus, nullptr);
    // Runs before `refuse` is set, since a refusal would answer at once and the 300 ms time-out
    // would go untested.
    EXPECT_FALSE(bus->setBrightness("backlight", "silent", 1)) << "no answer within the time-out";
    {
        std::lock_guard lock(login->mutex);
        login->refuse = true;
    }
    EXPECT_EQ(bus->inhibitIdle(), -1);
    EXPECT_FALSE(bus->setBrightness("backlight", "panel0", 1));
}

} // namespace
