/*
 * Gives the process one recovery key, taken from the desktop's Secret Service over D-Bus or
 * created there, and falls back to a random key of this process when that fails. The first request
 * takes a lock file, asks the store and, when it holds no key, makes one, stores it and reads it
 * back; later requests get the kept result. A store access opens its own connection and session,
 * and a Diffie-Hellman exchange gives the AES key under which the secret travels. The session must
 * stand before a secret is sent or fetched, since both need its path and key.
 */
#include "vorn-files/key.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/settings.hpp"
#include "vorn-platform/user.hpp"

// After the logging header: Qt defines `emit` as a macro.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QString>
#include <QUuid>

namespace fs = std::filesystem;

namespace {

// A Secret Service secret: (session, parameters, value, content type).
struct Secret {
    QDBusObjectPath session;
    // The IV of the encrypted value, 16 bytes.
    QByteArray parameters;
    // The ciphertext under the session key, not the plain secret.
    QByteArray value;
    QString content_type;
};

// The order and types of the fields make up the structure's D-Bus signature, so this operator and
// the reading one must keep the same order as the service.
QDBusArgument& operator<<(QDBusArgument& arg, const Secret& s) {
    arg.beginStructure();
    arg << s.session << s.parameters << s.value << s.content_type;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, Secret& s) {
    arg.beginStructure();
    arg >> s.session >> s.parameters >> s.value >> s.content_type;
    arg.endStructure();
    return arg;
}

}  // namespace

using StringMap = QMap<QString, QString>;
// Lets a QVariant hold the type. The macro specializes a Qt template, so it stands outside the
// namespaces, and before the first use of the type in a QVariant.
Q_DECLARE_METATYPE(Secret)
Q_DECLARE_METATYPE(StringMap)

namespace vorn_files::key {

namespace {

constexpr std::string_view kTarget = "vorn_files::key";
namespace logging = vorn_platform::logging;

// With a retry every 20 ms this allows about fifty tries before a start gives up on the lock.
constexpr auto kLockWait = std::chrono::seconds(1);
constexpr auto kLockRetry = std::chrono::milliseconds(20);
// Holds for one bus call; a store access makes several in a row and can take longer in total.
constexpr int kCallTimeoutMs = 5000;

const QString kBusName = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceIface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kAlgorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");

// Both the search and the creation use these attributes. Changing them would hide a key stored
// earlier, and a new one would be created beside it.
StringMap item_attributes() {
    return {{QStringLiteral("service"), QStringLiteral("VornOffice Recovery")},
            {QStringLiteral("username"), QStringLiteral("recovery-key")}};
}

vorn::Status random_bytes(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
        ssize_t got = ::getrandom(out, n, 0);
        // A signal can interrupt getrandom, and it may give fewer bytes than asked, so the loop
        // moves on by what it got.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return vorn::fail(vorn::ErrorKind::Other, "system randomness failed");
        out += got;
        n -= static_cast<std::size_t>(got);
    }
    return {};
}

using Bn = std::unique_ptr<BIGNUM, decltype(&BN_clear_free)>;
// Takes ownership and wipes the number when freeing it. A null from a failed allocation is kept as
// null, so callers must test for it.
Bn bn(BIGNUM* b) { return Bn(b, &BN_clear_free); }

// The session's AES-128 key, wiped when the session ends.
struct SessionKey {
    std::array<unsigned char, 16> bytes{};
    SessionKey() = default;
    // Without copies the key lies in one place, which the destructor wipes.
    SessionKey(const SessionKey&) = delete;
    SessionKey& operator=(const SessionKey&) = delete;
    // Used in place of memset, which a compiler may drop for memory that is about to go away.
    ~SessionKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// The client half of the Secret Service's "dh-ietf1024-sha256-aes128-cbc-pkcs7" transport: a Diffie-Hellman
// exchange in the 1024-bit MODP group of RFC 2409 with generator 2, whose shared secret (128 bytes, big
// endian) gives the AES-128 key through HKDF-SHA256 with no salt and no info.
class Exchange {
  public:
    static vorn::Result<Exchange> start() {
        Exchange x;
        Bn range = bn(BN_new());
        Bn two = bn(BN_new());
        Bn gen = bn(BN_new());
        // The allocations are tested first, so no later step of the chain meets a null. range
        // becomes p - 3: a draw lies in [0, p - 4], and adding 2 moves it into [2, p - 2]. With p
        // = 23, draws of 0 to 19 give private values of 2 to 21.
        if (!x.prime_ || !x.private_ || !x.public_ || !x.ctx_ || !range || !two || !gen ||
            !BN_get_rfc2409_prime_1024(x.prime_.get()) || !BN_set_word(two.get(), 2) ||
            !BN_set_word(gen.get(), kGenerator) || !BN_sub(range.get(), x.prime_.get(), two.get()) ||
            !BN_sub_word(range.get(), 1))
            return vorn::fail(vorn::ErrorKind::Other, "the key exchange cannot start");
        // The private value in [2, p - 2].
        if (!BN_priv_rand_range(x.private_.get(), range.get()) ||
            !BN_add(x.private_.get(), x.private_.get(), two.get()))
            return vorn::fail(vorn::ErrorKind::Other, "system randomness failed");
        // This exponentiation's running time does not depend on the secret exponent. The last
        // argument is null, so the function sets up its Montgomery context itself.
        if (!BN_mod_exp_mont_consttime(x.public_.get(), gen.get(), x.private_.get(), x.prime_.get(),
                                       x.ctx_.get(), nullptr))
            return vorn::fail(vorn::ErrorKind::Other, "the key exchange cannot start");
        return x;
    }

    // Big endian without leading zeros, so the result can be shorter than the prime's 128 bytes.
    QByteArray public_bytes() const {
        QByteArray out(BN_num_bytes(public_.get()), '\0');
        BN_bn2bin(public_.get(), reinterpret_cast<unsigned char*>(out.data()));
        return out;
    }

    // The session key from the service's public value, refused unless it lies in [2, p - 2].
    vorn::Status finish(const QByteArray& peer_bytes, SessionKey& out) const {
        const vorn::Error refused(vorn::ErrorKind::Other, "the key store's public key is out of range");
        // An empty array reads as zero and is refused by the range test below.
        Bn peer = bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(peer_bytes.constData()),
                               static_cast<int>(peer_bytes.size()), nullptr));
        Bn top = bn(BN_dup(prime_.get()));
        Bn shared = bn(BN_new());
        if (!peer || !top || !shared || !BN_sub_word(top.get(), 1))
            return vorn::fail(vorn::ErrorKind::Other, "the key exchange failed");
        // top is p - 1, and >= shuts it out as well. The values 0, 1 and p - 1 would give a shared
        // value of 0, 1 or p - 1 whatever the private value is.
        if (BN_is_zero(peer.get()) || BN_is_one(peer.get()) || BN_cmp(peer.get(), top.get()) >= 0)
            return vorn::fail(refused);
        if (!BN_mod_exp_mont_consttime(shared.get(), peer.get(), private_.get(), prime_.get(), ctx_.get(),
                                       nullptr))
            return vorn::fail(vorn::ErrorKind::Other, "the key exchange failed");
        if (BN_is_one(shared.get())) return vorn::fail(refused);
        std::array<unsigned char, kPrimeBytes> secret{};
        // Padded with leading zeros to 128 bytes. A shared value that happens to be shorter must
        // still feed the same bytes to HKDF on both sides, or the two keys would differ.
        BN_bn2binpad(shared.get(), secret.data(), static_cast<int>(secret.size()));
        bool ok = hkdf_sha256(secret, out.bytes);
        // Wiped before ok is looked at, so the failure path leaves no shared secret on the stack
        // either.
        OPENSSL_cleanse(secret.data(), secret.size());
        if (!ok) return vorn::fail(vorn::ErrorKind::Other, "the key exchange failed");
        return {};
    }

  private:
    static constexpr BN_ULONG kGenerator = 2;
    static constexpr std::size_t kPrimeBytes = 128;

    // The private value and the scratch numbers come from OpenSSL's secure heap where one is set
    // up, otherwise from ordinary memory. Failed allocations stay null here and are caught in
    // start, since a constructor has no result to return.
    Exchange()
        : prime_(bn(BN_new())),
          private_(bn(BN_secure_new())),
          public_(bn(BN_new())),
          ctx_(BN_CTX_secure_new(), &BN_CTX_free) {}

    static bool hkdf_sha256(const std::array<unsigned char, kPrimeBytes>& secret,
                            std::array<unsigned char, 16>& out) {
        std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr),
                                                              &EVP_KDF_free);
        if (!kdf) return false;
        std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()),
                                                                      &EVP_KDF_CTX_free);
        // A local array because the parameter takes a pointer to non-const; the length 0 passed
        // with it makes OpenSSL measure the string.
        char digest[] = "SHA256";
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<unsigned char*>(secret.data()),
                                              secret.size()),
            OSSL_PARAM_construct_end()};
        return ctx && EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) == 1;
    }

    Bn prime_;
    Bn private_;
    Bn public_;
    // Scratch space of the exponentiations. finish works in it although it is const, so one
    // Exchange must not be used by two threads at once.
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx_;
};

// AES-128-CBC with PKCS#7 padding under the session key.
vorn::Result<QByteArray> cbc(bool encrypt, const SessionKey& key, const QByteArray& iv,
                             const QByteArray& in) {
    // OpenSSL takes the IV as a bare pointer and reads 16 bytes, so a shorter array would be read
    // past its end.
    if (iv.size() != 16) return vorn::fail(vorn::ErrorKind::InvalidData, "the secret's parameters are no IV");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    // Padding adds 1 to 16 bytes, so one extra block is enough in both directions: 32 bytes
    // encrypt to 48, and 48 decrypt to 32 in a buffer of 64.
    QByteArray out(in.size() + 16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const auto* i = reinterpret_cast<const unsigned char*>(in.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    int n = 0, last = 0;
    // The steps run in order and stop at the first failure. The final step writes behind the n
    // bytes already put out and, when decrypting, checks the padding.
    bool ok = ctx &&
              EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.bytes.data(), v, encrypt) == 1 &&
              EVP_CipherUpdate(ctx.get(), o, &n, i, static_cast<int>(in.size())) == 1 &&
              EVP_CipherFinal_ex(ctx.get(), o + n, &last) == 1;
    if (!ok) {
        // A failed decryption may already have put plain bytes into the buffer.
        OPENSSL_cleanse(out.data(), static_cast<std::size_t>(out.size()));
        return vorn::fail(vorn::ErrorKind::InvalidData,
                          encrypt ? "the secret cannot be encrypted" : "the secret cannot be decrypted");
    }
    // Truncating only shortens the array and leaves the bytes behind its new end in memory, so
    // they are wiped first.
    OPENSSL_cleanse(out.data() + n + last, static_cast<std::size_t>(out.size() - n - last));
    out.truncate(n + last);
    return out;
}

// One private connection per use, so any thread may ask, with a session whose secrets travel encrypted
// (a service that refuses the encrypted transport counts as no key store). Closed when done.
class Entry {
  public:
    static vorn::Result<std::unique_ptr<Entry>> open() {
        // The registration gives Qt the operators that write and read these types. A static
        // initializer runs once, even when several threads open entries together.
        static const bool registered = [] {
            qDBusRegisterMetaType<Secret>();
            qDBusRegisterMetaType<StringMap>();
            return true;
        }();
        (void)registered;
        // From here on an early return destroys the entry, which also closes its connection. The
        // constructor is private, so make_unique cannot be used.
        auto entry = std::unique_ptr<Entry>(new Entry());
        if (!entry->bus_.isConnected())
            return vorn::fail(vorn::ErrorKind::Other,
                              "no credential entry: " + entry->bus_.lastError().message().toStdString());
        auto exchange = Exchange::start();
        if (!exchange) return vorn::fail(exchange.error().context("no credential entry"));
        auto reply = entry->call(kServicePath, kServiceIface, "OpenSession",
                                 {kAlgorithm, QVariant::fromValue(QDBusVariant(exchange->public_bytes()))});
        if (!reply) {
            // Never retried in "plain": the key does not cross the bus in the clear.
            const bool refused = reply.error().message.starts_with("org.freedesktop.DBus.Error.NotSupported");
            return vorn::fail(reply.error().context(
                refused ? "no credential entry: the key store refuses the encrypted transport"
                        : "no credential entry"));
        }
        if (reply->arguments().size() < 2)
            return vorn::fail(vorn::ErrorKind::Other, "no credential entry: the key store gave no session");
        // Stored before the key is computed, so that the destructor still closes the session at
        // the service when the exchange fails.
        entry->session_ = reply->arguments().at(1).value<QDBusObjectPath>();
        QByteArray peer = reply->arguments().at(0).value<QDBusVariant>().variant().toByteArray();
        if (auto k = exchange->finish(peer, entry->key_); !k)
            return vorn::fail(k.error().context("no credential entry"));
        return entry;
    }

    ~Entry() {
        // The path is empty when opening failed before a session existed. The call needs the
        // connection, so it comes before the disconnect.
        if (!session_.path().isEmpty())
            (void)call(session_.path(), QStringLiteral("org.freedesktop.Secret.Session"), "Close", {});
        // bus_ shares the named connection, and Qt keeps that open while such an object exists; an
        // empty one takes its place before the name is disconnected.
        bus_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name_);
    }

    // The reply, or the bus error's text.
    vorn::Result<QDBusMessage> call(const QString& path, const QString& iface, const char* method,
                                    const QList<QVariant>& args) {
        QDBusMessage msg = QDBusMessage::createMethodCall(kBusName, path, iface, QString::fromLatin1(method));
        msg.setArguments(args);
        // Blocks the calling thread until the reply or the timeout; a timeout arrives as an error
        // message too.
        QDBusMessage reply = bus_.call(msg, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return vorn::fail(vorn::ErrorKind::Other,
                              (reply.errorName() + ": " + reply.errorMessage()).toStdString());
        return reply;
    }

    const QDBusObjectPath& session() const { return session_; }
    const SessionKey& key() const { return key_; }

  private:
    // connectToBus returns the existing connection when the name is already in use, so a fresh
    // UUID gives each entry one of its own.
    Entry()
        : name_(QStringLiteral("vorn-recovery-key-") + QUuid::createUuid().toString(QUuid::Id128)),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {}

    // Declared before bus_, whose initializer uses it.
    QString name_;
    QDBusConnection bus_;
    QDBusObjectPath session_;
    SessionKey key_;
};

// An array of paths can arrive still packed in a QDBusArgument. Reading that as a plain list would
// give an empty one, which the callers would take for "no items".
QList<QDBusObjectPath> paths_of(const QVariant& v) {
    if (v.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(v.value<QDBusArgument>());
    return v.value<QList<QDBusObjectPath>>();
}

// The Secret Service writes "/" where it has no object to name: no prompt is needed, or an alias
// has no collection. Both meanings are tested with this.
bool no_prompt(const QDBusObjectPath& prompt) { return prompt.path() == QStringLiteral("/"); }

// Tells three outcomes apart: an error, an empty optional when the store has no such item, and the
// secret's bytes. The difference matters because the empty optional makes get_or_create store a
// new key.
vorn::Result<std::optional<std::vector<std::uint8_t>>> get_secret(Entry& entry) {
    auto found =
        entry.call(kServicePath, kServiceIface, "SearchItems", {QVariant::fromValue(item_attributes())});
    if (!found) return vorn::fail(found.error());
    if (found->arguments().size() < 2) return vorn::fail(vorn::ErrorKind::Other, "the search gave no answer");
    QList<QDBusObjectPath> items = paths_of(found->arguments().at(0));
    QList<QDBusObjectPath> locked = paths_of(found->arguments().at(1));
    // Unlocking is tried only when no readable item matches.
    if (items.isEmpty() && !locked.isEmpty()) {
        auto unlocked = entry.call(kServicePath, kServiceIface, "Unlock", {QVariant::fromValue(locked)});
        if (!unlocked) return vorn::fail(unlocked.error());
        // Any other prompt path means that the user would have to be asked, which is not done
        // here. It must be an error and not "no item", or a new key would be made while the old
        // one is merely locked.
        if (unlocked->arguments().size() < 2 ||
            !no_prompt(unlocked->arguments().at(1).value<QDBusObjectPath>()))
            return vorn::fail(vorn::ErrorKind::Other, "the item is locked");
        items = paths_of(unlocked->arguments().at(0));
    }
    if (items.isEmpty()) return std::optional<std::vector<std::uint8_t>>();
    // When several items match, the first is taken. The session's path tells the service which key
    // to encrypt under.
    auto reply = entry.call(items.first().path(), QStringLiteral("org.freedesktop.Secret.Item"), "GetSecret",
                            {QVariant::fromValue(entry.session())});
    if (!reply) return vorn::fail(reply.error());
    if (reply->arguments().isEmpty()) return vorn::fail(vorn::ErrorKind::Other, "the item gave no secret");
    Secret secret = qdbus_cast<Secret>(reply->arguments().at(0).value<QDBusArgument>());
    auto plain = cbc(false, entry.key(), secret.parameters, secret.value);
    if (!plain) return vorn::fail(plain.error());
    std::vector<std::uint8_t> bytes(plain->begin(), plain->end());
    // The vector has its own copy, so the decrypted array is wiped before it is freed.
    OPENSSL_cleanse(plain->data(), static_cast<std::size_t>(plain->size()));
    return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

vorn::Status set_secret(Entry& entry, const KeyBytes& key) {
    auto alias = entry.call(kServicePath, kServiceIface, "ReadAlias", {QStringLiteral("default")});
    if (!alias) return vorn::fail(alias.error());
    // A reply without arguments is treated like "/", the answer for an alias that is not set.
    QDBusObjectPath collection = alias->arguments().isEmpty()
                                     ? QDBusObjectPath("/")
                                     : alias->arguments().at(0).value<QDBusObjectPath>();
    if (no_prompt(collection)) return vorn::fail(vorn::ErrorKind::Other, "there is no default collection");
    QVariantMap props{
        {QStringLiteral("org.freedesktop.Secret.Item.Label"), QStringLiteral("VornOffice recovery key")},
        {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(item_attributes())}};
    // A fresh random IV for each store, sent along in the secret's parameters so that the service
    // can decrypt.
    QByteArray iv(16, '\0');
    if (auto r = random_bytes(reinterpret_cast<std::uint8_t*>(iv.data()), 16); !r) return r;
    // fromRawData wraps the key's bytes without copying them, which holds because key outlives
    // this call.
    auto sealed = cbc(true, entry.key(), iv,
                      QByteArray::fromRawData(reinterpret_cast<const char*>(key.data()),
                                              static_cast<qsizetype>(key.size())));
    if (!sealed) return vorn::fail(sealed.error());
    Secret secret{entry.session(), iv, *sealed, QStringLiteral("application/octet-stream")};
    // The final true asks the service to replace an item with the same attributes instead of
    // adding a second one.
    auto created = entry.call(collection.path(), QStringLiteral("org.freedesktop.Secret.Collection"),
                              "CreateItem", {props, QVariant::fromValue(secret), true});
    if (!created) return vorn::fail(created.error());
    // The second value is a prompt; other than "/" it means that the item is not created until the
    // user has answered.
    if (created->arguments().size() < 2 || !no_prompt(created->arguments().at(1).value<QDBusObjectPath>()))
        return vorn::fail(vorn::ErrorKind::Other, "the collection is locked");
    return {};
}

// Made on first use and the same for the rest of the process. The program stops when there is no
// randomness, since no further fallback is left.
const KeyBytes& process_key() {
    static const KeyBytes key = [] {
        KeyBytes k{};
        if (!random_bytes(k.data(), k.size())) vorn::contract_stop("system randomness");
        return k;
    }();
    return key;
}

RecoveryKey init_recovery_key() {
    // The lambda gathers the failures of the home lookup, the lock and the store into one result,
    // so a single warning covers them before the fallback.
    auto key = [&]() -> vorn::Result<KeyBytes> {
        fs::path folder;
        // A folder set here takes the place of the one under the account's home.
        if (testing::lock_dir) {
            folder = *testing::lock_dir;
        } else {
            auto home = account_home();
            if (!home) return vorn::fail(home.error());
            folder = key_lock_dir(*home);
        }
        SecretServiceStore store;
        return load_or_create_recovery_key(store, folder);
    }();
    if (key) return RecoveryKey{true, *key};
    logging::warn(kTarget, "recovery: no system key store, this session's key only: {}", key.error().message);
    return RecoveryKey{false, process_key()};
}

// A secret of another length is refused, not cut or padded. The error goes up and the stored item
// stays as it is.
vorn::Result<KeyBytes> key_of(const std::vector<std::uint8_t>& secret) {
    if (secret.size() != KeyBytes().size())
        return vorn::fail(vorn::ErrorKind::InvalidData, "recovery key length");
    KeyBytes key{};
    std::copy(secret.begin(), secret.end(), key.begin());
    return key;
}

// Must run under the lock file: between the first read and the write another process could
// otherwise find the store empty too and put in a different key.
vorn::Result<KeyBytes> get_or_create(KeyStore& store) {
    auto secret = store.key_store_get();
    if (!secret) return vorn::fail(secret.error());
    if (*secret) return key_of(**secret);
    KeyBytes fresh{};
    if (auto r = random_bytes(fresh.data(), fresh.size()); !r) return vorn::fail(r.error());
    auto stored = store.key_store_set(fresh);
    // Wiped before the outcome is looked at. Nothing below needs it, as the key returned is the
    // one read back.
    OPENSSL_cleanse(fresh.data(), fresh.size());
    if (!stored) return vorn::fail(stored.error());
    logging::info(kTarget, "recovery: a new recovery key in the system store");
    // Read back to make sure that the store kept the key; one that accepts it and then finds
    // nothing is an error, so the caller falls back to the process key.
    auto again = store.key_store_get();
    if (!again) return vorn::fail(again.error());
    if (!*again)
        return vorn::fail(vorn::ErrorKind::PermissionDenied, "the key store did not keep the new key");
    return key_of(**again);
}

}  // namespace

vorn::Result<std::optional<std::vector<std::uint8_t>>> SecretServiceStore::key_store_get() {
    // Each call has its own connection and session, closed on return. Failures to open keep their
    // own kind; those after it are reported as PermissionDenied.
    auto entry = Entry::open();
    if (!entry) return vorn::fail(entry.error());
    auto secret = get_secret(**entry);
    if (!secret)
        return vorn::fail(vorn::ErrorKind::PermissionDenied,
                          "the key store keeps the recovery key: " + secret.error().message);
    return secret;
}

vorn::Status SecretServiceStore::key_store_set(const KeyBytes& key) {
    auto entry = Entry::open();
    if (!entry) return vorn::fail(entry.error());
    if (auto r = set_secret(**entry, key); !r)
        return vorn::fail(vorn::ErrorKind::Other, "the key store refused the key: " + r.error().message);
    return {};
}

RecoveryKey recovery_key() {
    // Runs once, and other threads wait for it. A fallback is kept as well: the store is not asked
    // again in this process, so the key does not change under its users.
    static const RecoveryKey key = init_recovery_key();
    return key;
}

vorn::Result<KeyBytes> load_or_create_recovery_key(KeyStore& store, const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return vorn::fail_errno(ec.value());
    // The steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    const fs::path lock_path = folder / ".recovery-key.lock";
    for (;;) {
        // Three outcomes: an error ends the wait at once, an empty result means that another
        // holder has the lock, and a held lock leads on to the store.
        auto lock = vorn_platform::settings::try_lock_file(lock_path);
        if (!lock) return vorn::fail(lock.error());
        // Held to the end of this scope: released (unlocked and closed) whatever the store answers.
        if (*lock) return get_or_create(store);
        // Tested after the attempt, so the lock is tried at least once and once more after the
        // last sleep.
        if (std::chrono::steady_clock::now() >= deadline)
            return vorn::fail(vorn::ErrorKind::TimedOut,
                              "another process still initializes the recovery key");
        std::this_thread::sleep_for(kLockRetry);
    }
}

vorn::Result<fs::path> account_home() {
    auto entry = vorn_platform::user::account_entry();
    if (!entry) return vorn::fail(entry.error());
    // No account entry and an entry without a home are treated alike.
    if (!*entry || !(*entry)->home)
        return vorn::fail(vorn::ErrorKind::NotFound, "no account home for this uid");
    return fs::path(*(*entry)->home);
}

// Processes of one account must arrive at the same folder here, or the lock file would not keep
// them apart.
fs::path key_lock_dir(const fs::path& home) { return home / ".local" / "share" / "VornOffice"; }

}  // namespace vorn_files::key
