#pragma once
// A private session bus for a test program, and the fake desktop peers started on it.
#include <string>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vorn_test_support {

// The program's QCoreApplication, made with this name at the first call.
QCoreApplication& core_app(const char* name);

// The address of one dbus-daemon for the whole program, started at the first call, which also sets
// DBUS_SESSION_BUS_ADDRESS to it (the bus library reads the address once per process). Killed when the
// tests end.
const std::string& private_bus();

// Starts the peer with its standard error forwarded and waits up to 10 s until its standard output says
// "ready"; fails the calling test (with what it wrote) when it does not.
void start_peer(QProcess& peer, const QString& program, const QStringList& args);

// Kills a peer that still runs.
void stop_peer(QProcess& peer);

}  // namespace vorn_test_support
