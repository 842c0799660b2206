/*
 * Gives a test program its own message bus, one application object and helper processes that
 * announce when they are ready. The bus starts at the first request, and its address goes into the
 * environment before it is returned, so ask for it before anything connects. A global test
 * environment kills it after the last test.
 */
#include "support/bus.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QElapsedTimer>

namespace vorn_test_support {

namespace {

// What the process writes to its standard output until the marker appears or ms pass.
QByteArray read_until(QProcess& p, const char* marker, int ms) {
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains(marker) && timer.elapsed() < ms && p.waitForReadyRead(ms))
        out += p.readAllStandardOutput();
    return out;
}

struct Bus {
    QProcess daemon;
    std::string address;
    Bus() {
        // --nofork keeps the daemon as this QProcess's own child, so killing the process ends the
        // bus itself.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        EXPECT_TRUE(daemon.waitForStarted(5000));
        // The address is printed as one line; the newline marks it complete and is then trimmed
        // off.
        address = read_until(daemon, "\n", 5000).trimmed().toStdString();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~Bus() {
        daemon.kill();
        daemon.waitForFinished(5000);
    }
};

Bus*& the_bus() {
    static Bus* bus = nullptr;
    return bus;
}

struct BusEnvironment : ::testing::Environment {
    void TearDown() override {
        // The pointer is still null when no test asked for a bus, and deleting null does nothing.
        delete the_bus();
        the_bus() = nullptr;
    }
};
// Registered during static initialisation, before the tests run. googletest takes ownership of the
// environment.
[[maybe_unused]] auto* const bus_environment = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

}  // namespace

QCoreApplication& core_app(const char* name) {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does. A
    // name passed at a later call has no effect.
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {program.data(), nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

const std::string& private_bus() {
    if (!the_bus()) the_bus() = new Bus();
    return the_bus()->address;
}

void start_peer(QProcess& peer, const QString& program, const QStringList& args) {
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(program, args);
    ASSERT_TRUE(peer.waitForStarted(5000));
    QByteArray out = read_until(peer, "ready", 10000);
    // ASSERT leaves this function alone; the calling test goes on unless it checks for the failure
    // itself.
    ASSERT_TRUE(out.contains("ready")) << out.toStdString();
}

void stop_peer(QProcess& peer) {
    if (peer.state() == QProcess::NotRunning) return;
    peer.kill();
    peer.waitForFinished(5000);
}

}  // namespace vorn_test_support
