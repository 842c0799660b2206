// The recovery key against a private dbus-daemon with the fake Secret Service of fake_secret_service.py,
// asked for by separate processes (vorn-files-key-probe) as two starts of suite apps would.
#include <sys/file.h>

#include <gtest/gtest.h>

#include "vorn-files/files_test_support.hpp"
#include "vorn-files/key.hpp"

// After the logging header: Qt defines `emit` as a macro.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "support/bus.hpp"

namespace fs = std::filesystem;
using namespace vorn_files::testing;

namespace {

// What one run of the probe program left behind: its output line, its log text and its exit code,
// with -1 standing until finish() fills it in.
struct Probe {
    std::string out;
    std::string err;
    int status = -1;
};

// Each test gets its own folder, holding both the fake service's call record and the probes' lock
// folder. A test chooses when start_fake() runs, so it can also leave the bus without a key store.
struct KeyStoreBus : ::testing::Test {
    TempDir dir;
    QProcess fake;

    void SetUp() override {
        vorn_test_support::core_app("vorn-files-key-dbus-test");
        vorn_test_support::private_bus();
    }
    void TearDown() override { vorn_test_support::stop_peer(fake); }
    // The record path comes first and the options follow it; calls() later reads that same file
    // back.
    void start_fake(QStringList options = {}) {
        vorn_test_support::start_peer(
            fake, "/usr/bin/python3",
            QStringList{FAKE_SECRET_SERVICE, QString::fromStdString((dir / "record.jsonl").string())} +
                options);
    }
    void start_probe(QProcess& p) { p.start(KEY_PROBE, {QString::fromStdString((dir / "lock").string())}); }
    // Waits up to 20 s for the exit before reading the output and exit code. Trimming drops the
    // newline the probe prints last, so two outputs can be compared whole.
    static Probe finish(QProcess& p) {
        EXPECT_TRUE(p.waitForFinished(20000));
        return {p.readAllStandardOutput().trimmed().toStdString(), p.readAllStandardError().toStdString(),
                p.exitCode()};
    }
    Probe probe() {
        QProcess p;
        start_probe(p);
        return finish(p);
    }
    std::vector<QJsonObject> calls(const QString& name) {
        std::vector<QJsonObject> out;
        // A newline at the end of the record gives an empty last piece, which parses to an empty
        // object whose "call" is an empty string and so matches none of the names asked for.
        for (const auto& line : QByteArray::fromStdString(read_file(dir / "record.jsonl")).split('\n')) {
            auto call = QJsonDocument::fromJson(line).object();
            if (call.value("call").toString() == name) out.push_back(call);
        }
        return out;
    }
};

TEST_F(KeyStoreBus, CreatedOnceAndReadBackByASecondProcess) {
    start_fake();
    Probe first = probe();
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(first.out.starts_with("store ")) << first.out << first.err;
    EXPECT_NE(first.err.find("recovery: a new recovery key in the system store"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "lock" / ".recovery-key.lock"));

    Probe second = probe();
    ASSERT_EQ(second.status, 0) << second.err;
    // The output is the key's origin plus its SHA-256, so equal lines mean both processes hold the
    // same key without either having printed it.
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(second.err.find("a new recovery key"), std::string::npos);

    auto created = calls("CreateItem");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].value("length").toInt(), 32);
    EXPECT_EQ(created[0].value("attributes").toObject().value("service").toString(), "VornOffice Recovery");
    EXPECT_EQ(created[0].value("attributes").toObject().value("username").toString(), "recovery-key");
    // Every session opened is closed again.
    EXPECT_EQ(calls("OpenSession").size(), calls("Close").size());
    // The key crossed the bus only inside the encrypted transport: 32 bytes padded to 48 under AES-CBC.
    for (const auto& open : calls("OpenSession"))
        EXPECT_EQ(open.value("algorithm").toString(), "dh-ietf1024-sha256-aes128-cbc-pkcs7");
    // PKCS#7 always adds padding: 32 is already a multiple of the 16-byte block, so a whole extra
    // block follows, 32 + 16 = 48.
    EXPECT_EQ(created[0].value("wire_length").toInt(), 48);
}

// Both probes are started before either is waited for, so their lock attempts can overlap.
// Whichever takes the lock second must find the first one's item instead of creating another.
TEST_F(KeyStoreBus, TwoFirstStartsAtOnceAgreeOnOneKey) {
    start_fake();
    QProcess a, b;
    start_probe(a);
    start_probe(b);
    Probe pa = finish(a);
    Probe pb = finish(b);
    ASSERT_TRUE(pa.out.starts_with("store ")) << pa.err;
    EXPECT_EQ(pa.out, pb.out);
    EXPECT_EQ(calls("CreateItem").size(), 1u);
}

TEST_F(KeyStoreBus, ALockHeldPastOneSecondLeavesTheStoreUnasked) {
    start_fake();
    fs::create_directories(dir / "lock");
    // flock belongs to the open file description. O_CLOEXEC keeps the probe from inheriting this
    // descriptor, which would otherwise keep the lock alive after the close below.
    int fd = ::open((dir / "lock" / ".recovery-key.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // probe() returns only after the child has ended, so the lock is held for the child's whole
    // run and its 1 s of retries has to run out.
    Probe p = probe();
    ::close(fd);
    EXPECT_TRUE(p.out.starts_with("own ")) << p.out;
    EXPECT_NE(p.err.find("recovery: no system key store, this session's key only: another process still "
                         "initializes the recovery key"),
              std::string::npos)
        << p.err;
    EXPECT_TRUE(calls("SearchItems").empty());
    // Once the holder has let go, the next start creates the key.
    EXPECT_TRUE(probe().out.starts_with("store "));
}

// Calls the store client directly, without the lock or the process-wide key, to check the round
// trip of raw bytes.
TEST_F(KeyStoreBus, TheStoreClientInThisProcess) {
    start_fake();
    vorn_files::key::SecretServiceStore store;
    auto none = store.key_store_get();
    ASSERT_TRUE(none) << none.error().message;
    // Two layers: the result itself succeeded, and the optional inside it is empty because the
    // service has no item yet.
    EXPECT_FALSE(*none);
    vorn_files::key::KeyBytes key{};
    // The bytes run 255, 254, down to 224, all different, so a shifted or reordered secret would
    // not compare equal.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(255 - i);
    ASSERT_TRUE(store.key_store_set(key));
    auto back = store.key_store_get();
    ASSERT_TRUE(back && *back);
    EXPECT_TRUE(std::equal(key.begin(), key.end(), (*back)->begin()));
    EXPECT_EQ((*back)->size(), 32u);
}

// Each case makes the store fail at a different step; in all of them the probe must still exit
// with 0, print "own" and log the reason. Options go to the fake service, and running false means
// that it isn't started at all.
TEST_F(KeyStoreBus, WithoutAUsableStoreTheProcessSealsWithItsOwnKey) {
    struct Case {
        QStringList options;
        bool running;
        std::string reason;
    } cases[] = {
        {{}, false, "no credential entry: org.freedesktop.DBus.Error.ServiceUnknown"},
        {{"--preload", "16"}, true, "recovery key length"},
        {{"--forget"}, true, "the key store did not keep the new key"},
        {{"--locked", "--preload", "32"}, true, "the key store keeps the recovery key: the item is locked"},
        // A service without the encrypted transport is no key store: the key never travels in the clear.
        {{"--plain-only", "--preload", "32"},
         true,
         "no credential entry: the key store refuses the encrypted transport: "
         "org.freedesktop.DBus.Error.NotSupported"},
        {{"--bad-public"}, true, "no credential entry: the key store's public key is out of range"},
    };
    for (const auto& c : cases) {
        // The record is removed so that the calls read below belong to this case alone.
        fs::remove(dir / "record.jsonl");
        if (c.running) start_fake(c.options);
        Probe p = probe();
        EXPECT_EQ(p.status, 0) << p.err;
        EXPECT_TRUE(p.out.starts_with("own ")) << p.out;
        EXPECT_NE(p.err.find("recovery: no system key store, this session's key only: " + c.reason),
                  std::string::npos)
            << p.err;
        // Two processes without a store have two keys.
        Probe other = probe();
        // Each process draws its own random key, so the digests differ although both lines begin
        // with "own".
        EXPECT_NE(other.out, p.out);
        for (const auto& open : calls("OpenSession"))
            EXPECT_EQ(open.value("algorithm").toString(), "dh-ietf1024-sha256-aes128-cbc-pkcs7");
        // Stops this case's service so the next one can start with other options. The fixture
        // calls it once more after the test.
        TearDown();
    }
}

}  // namespace
