// The logger's header comes before Qt's, whose emit macro it must not see.
#include "vorn-platform/logging/logging.hpp"

#include "vorn-platform/print/linux/portal.hpp"

#include <fmt/format.h>
#include <unistd.h>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QStringList>

#include <atomic>
#include <limits>

#include "vorn-platform/print/linux/sheets.hpp"

namespace {

// The page setup goes out as a{sv} in the order it was built.
struct OrderedSetup {
    // A list of pairs rather than a QVariantMap, because the map would sort by key and lose the
    // order in which the setup was built.
    vorn_platform::print::linux::OrderedDict entries;
};

// Writes the pairs in list order and wraps each value in QDBusVariant, so the wire type is a{sv},
// the same as for a QVariantMap.
QDBusArgument& operator<<(QDBusArgument& arg, const OrderedSetup& setup) {
    arg.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    for (const auto& [key, value] : setup.entries) {
        arg.beginMapEntry();
        arg << key << QDBusVariant(value);
        arg.endMapEntry();
    }
    arg.endMap();
    return arg;
}

// Registering the type with QtDBus needs both directions. Reading goes through a QVariantMap, so
// the entries come back sorted by key and not in wire order.
const QDBusArgument& operator>>(const QDBusArgument& arg, OrderedSetup& setup) {
    QVariantMap map;
    arg >> map;
    setup.entries.clear();
    for (auto it = map.begin(); it != map.end(); ++it) setup.entries.emplace_back(it.key(), it.value());
    return arg;
}

}  // namespace

Q_DECLARE_METATYPE(OrderedSetup)

namespace vorn_platform::print::linux {

namespace {

constexpr std::string_view kTarget = "vorn_platform::print::linux";
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPrintInterface = QStringLiteral("org.freedesktop.portal.Print");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kTitle = QStringLiteral("Vorn Office");

// Both counters are process-wide and atomic, so two jobs cannot draw the same request token or the
// same connection name.
std::atomic<std::uint32_t> request_counter{0};
std::atomic<std::uint64_t> connection_counter{0};

vorn::Error bus_error(const QDBusError& e) {
    return vorn::Error::other(fmt::format("{}: {}", e.name().toStdString(), e.message().toStdString()));
}

// Names a value's type for error messages. A value still in marshalled form is asked for its own
// signature, since its C++ type is just QDBusArgument. A type without a D-Bus signature falls back
// to its Qt name.
std::string signature_of(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<QDBusArgument>())
        return v.value<QDBusArgument>().currentSignature().toStdString();
    const char* s = QDBusMetaType::typeToSignature(v.metaType());
    return s ? s : v.metaType().name();
}

// A dictionary of string to variant from a result value.
vorn::Result<QVariantMap> dictionary(const QVariant& v, const char* key) {
    // The value may arrive already converted to a map or still marshalled, and both forms are
    // accepted.
    if (v.metaType() == QMetaType::fromType<QVariantMap>()) return v.toMap();
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        auto arg = v.value<QDBusArgument>();
        // The signature is compared before the cast because qdbus_cast returns a plain map and
        // cannot report a mismatch.
        if (arg.currentSignature() == QLatin1String("a{sv}")) return qdbus_cast<QVariantMap>(arg);
    }
    return vorn::fail(vorn::Error::invalid_data(
        fmt::format("the portal's {} is a value of type {}, not a{{sv}}", key, signature_of(v))));
}

}  // namespace

// fetch_add returns the value before the increment, so process 812 gets vorn812_0 first and
// vorn812_1 next. The token becomes an element of an object path, where just letters, digits and
// underscores are allowed.
std::string next_handle_token() { return fmt::format("vorn{}_{}", getpid(), request_counter.fetch_add(1)); }

// Predicts the path before the call is made, so that the subscription can precede it. For ":1.42"
// and "vorn812_0" the sender becomes "1.42", then "1_42", and the path ends in
// /request/1_42/vorn812_0.
QString request_path(const QString& unique_name, const std::string& token) {
    QString sender = unique_name;
    while (sender.startsWith(':')) sender.remove(0, 1);
    sender.replace('.', '_');
    return QStringLiteral("%1/request/%2/%3").arg(kDesktopPath, sender, QString::fromStdString(token));
}

PortalPrint::PortalPrint(std::string path, QObject* parent) : QObject(parent), path_(std::move(path)) {
    // Runs once per process, and before prepare() marshals an OrderedSetup, which QtDBus can send
    // only once the type is registered.
    static const QMetaType registered = qDBusRegisterMetaType<OrderedSetup>();
    (void)registered;
    // Started from the event loop, so that even a failure at once reaches a caller who connected `finished`.
    QMetaObject::invokeMethod(
        this,
        [this] {
            auto job = start_page_sizes_job(path_);
            if (!job) return fail(job.error());
            sizes_.emplace(std::move(*job));
            // The callback does no more than post an event. Whatever thread it runs on,
            // sizes_arrived() runs on this object's thread, and a posted call is discarded if the
            // object is destroyed first.
            sizes_->on_ready([this] {
                QMetaObject::invokeMethod(
                    this, [this] { sizes_arrived(); }, Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

// Unsubscribing comes first because it finds the connection by bus_name_, which drop_bus() clears.
// After finish() both return at once. No outcome is stored and `finished` is not emitted here.
PortalPrint::~PortalPrint() {
    unsubscribe();
    drop_bus();
}

void PortalPrint::sizes_arrived() {
    if (!sizes_) return;  // the job ended meanwhile
    // The answer has two layers: the outer one is empty when the job thread ended without sending,
    // the inner one carries the job's own error. Both must be checked before the double
    // dereference.
    auto answer = sizes_->wait();
    sizes_.reset();
    if (!answer) return fail(vorn::Error::other("the print thread ended without an answer"));
    if (!*answer) return fail(answer->error());
    auto paper = sheets::paper_for_pages(**answer);
    if (!paper) return fail(vorn::Error::invalid_data(fmt::format("{} has no pages", path_)));
    paper_ = *paper;
    logging::info(kTarget, "print: paper {}x{} points", paper_.first, paper_.second);

    // QtDBus keeps connections by name, so a fresh name gives this job a connection of its own,
    // which drop_bus() can close without touching another job. It is opened only now, so a file
    // without pages fails before any bus traffic.
    bus_name_ = QStringLiteral("vorn-print-%1").arg(connection_counter.fetch_add(1));
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, bus_name_);
    if (!bus.isConnected())
        return fail(bus_error(bus.lastError()).context("no session bus for the print portal"));
    // The unique name is part of the predicted request path, so without it no Response could be
    // awaited.
    if (bus.baseService().isEmpty()) return fail(vorn::Error::other("the bus gave no name"));
    portal_watch_ = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForUnregistration, this);
    // These are the stages in which a reply or a Response is owed. While Imposing no request is
    // outstanding, so a portal that leaves then does not end the job here.
    connect(portal_watch_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (stage_ == Stage::Dialog || stage_ == Stage::HandedOver || stage_ == Stage::Preparing ||
            stage_ == Stage::Printing)
            fail(vorn::Error::other("the portal closed the request"));
    });
    prepare();
}

void PortalPrint::prepare() {
    stage_ = Stage::Preparing;
    std::string token = next_handle_token();
    // The subscription must stand before the call goes out, or a Response sent right away would be
    // lost. The same token goes into the options, since the portal builds the request path from
    // it.
    if (auto s = subscribe(token); !s) return fail(s.error());
    QVariantMap options{{"handle_token", QString::fromStdString(token)},
                        {"supported_output_file_formats", QStringList{"pdf"}}};
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kDesktopPath, kPrintInterface, "PreparePrint");
    // The argument order and types form the method's signature. OrderedSetup goes out as a{sv},
    // just like the settings map before it and the options after it.
    message << QString() << kTitle << QVariantMap()
            << QVariant::fromValue(OrderedSetup{page_setup_for(paper_.first, paper_.second)}) << options;
    call(message);
}

// Handles the Response to PreparePrint: 0 goes on to imposing, 1 ends the job with false and
// anything else is a failure. The results are read only for 0.
void PortalPrint::dialog_answered(std::uint32_t response, const QVariantMap& results) {
    if (response == 1) {
        logging::info(kTarget, "print: the dialog was cancelled");
        return finish(false);
    }
    if (response != 0)
        return fail(vorn::Error::other(fmt::format("the portal ended PreparePrint ({})", response)));

    auto token = results.find("token");
    if (token == results.end()) return fail(vorn::Error::invalid_data("the portal gave no print token"));
    // The token may be wrapped in one more variant, which is taken off before the type check.
    QVariant value = *token;
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // The type must match exactly, because toUInt() would also convert other types. A 7 sent as a
    // signed integer is refused with "a value of type i, not u".
    if (value.metaType() != QMetaType::fromType<uint>())
        return fail(vorn::Error::invalid_data(
            fmt::format("the print token is a value of type {}, not u", signature_of(value))));
    print_token_ = value.toUInt();

    // Index 0 is the settings and index 1 the page setup, the order in which
    // read_print_dialog_settings takes them.
    QVariantMap dictionaries[2];
    const char* keys[2] = {"settings", "page-setup"};
    for (int i = 0; i < 2; ++i) {
        auto it = results.find(keys[i]);
        if (it == results.end())
            return fail(vorn::Error::invalid_data(fmt::format("the portal gave no {}", keys[i])));
        auto dict = dictionary(*it, keys[i]);
        if (!dict) return fail(dict.error());
        dictionaries[i] = std::move(*dict);
    }
    auto settings = read_print_dialog_settings(dictionaries[0], dictionaries[1]);
    if (!settings) return fail(settings.error());
    // The scale is a fraction, so 1.0 is logged as 100%.
    logging::info(kTarget, "print: {} copies, {}%, {} up", settings->n_copies, settings->scale * 100,
                  settings->number_up);

    // No request is awaited from here until print(): on_response() has already unsubscribed, and
    // the next Response will belong to a new request.
    stage_ = Stage::Imposing;
    auto job = start_imposition_job(path_, *settings);
    if (!job) return fail(job.error());
    pdf_.emplace(std::move(*job));
    pdf_->on_ready([this] {
        QMetaObject::invokeMethod(
            this, [this] { pdf_arrived(); }, Qt::QueuedConnection);
    });
}

// Takes the imposed PDF, puts it into a job file and goes on to print(). The file is kept in
// job_file_ because the call in print() needs its descriptor open.
void PortalPrint::pdf_arrived() {
    if (!pdf_) return;  // the job ended meanwhile
    auto answer = pdf_->wait();
    pdf_.reset();
    if (!answer) return fail(vorn::Error::other("the print thread ended without an answer"));
    if (!*answer) return fail(answer->error());
    auto file = print_job_fd(**answer);
    if (!file) return fail(file.error());
    job_file_ = std::move(*file);
    print();
}

// The second request gets its own token and so its own path, which keeps its Response apart from
// that of PreparePrint. The "token" option is the number the dialog returned and ties the two
// calls together.
void PortalPrint::print() {
    stage_ = Stage::Printing;
    std::string token = next_handle_token();
    if (auto s = subscribe(token); !s) return fail(s.error());
    QVariantMap options{{"handle_token", QString::fromStdString(token)},
                        {"token", QVariant::fromValue<uint>(print_token_)}};
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kDesktopPath, kPrintInterface, "Print");
    // The message holds its own duplicate of the descriptor; ours stays open until the job ends.
    message << QString() << kTitle << QVariant::fromValue(QDBusUnixFileDescriptor(job_file_.get()))
            << options;
    call(message);
}

// Here 0 gives true and 1 gives false, while 2 and above are failures. A false outcome is thus a
// result and not an error.
void PortalPrint::printed(std::uint32_t response) {
    if (response > 1) return fail(vorn::Error::other(fmt::format("the portal ended Print ({})", response)));
    bool flag = response == 0;
    logging::info(kTarget, "print: the portal took the job, printed {}", flag);
    finish(flag);
}

// Starts waiting for one request. The reply flag and the kept Response are reset, so nothing from
// the request before can count for this one.
vorn::Status PortalPrint::subscribe(const std::string& token) {
    QDBusConnection bus(bus_name_);
    request_ = request_path(bus.baseService(), token);
    reply_checked_ = false;
    early_response_.reset();
    // Naming the service as sender keeps out signals that other peers send on the same path.
    if (!bus.connect(kService, request_, kRequestInterface, "Response", this,
                     SLOT(on_response(QDBusMessage)))) {
        // Cleared so that the later unsubscribe() does not try to remove a subscription that was
        // never made.
        request_.clear();
        QDBusError e = bus.lastError();
        if (e.isValid()) return vorn::fail(bus_error(e));
        return vorn::fail(vorn::Error::other("cannot subscribe to the portal's Response"));
    }
    return {};
}

// The arguments must equal those given to connect(), or the subscription would stay. The empty
// path afterwards marks that no request is awaited, which makes a second call harmless.
void PortalPrint::unsubscribe() {
    if (request_.isEmpty()) return;
    QDBusConnection(bus_name_).disconnect(kService, request_, kRequestInterface, "Response", this,
                                          SLOT(on_response(QDBusMessage)));
    request_.clear();
    early_response_.reset();
}

void PortalPrint::call(const QDBusMessage& message) {
    // No time limit: the bus's default one (25 s) would fail a portal that is slow to start or to answer.
    QDBusPendingCall pending = QDBusConnection(bus_name_).asyncCall(message, std::numeric_limits<int>::max());
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    // A copy, because request_ may have been cleared or replaced by the time the reply comes. Such
    // a late reply is then ignored.
    const QString expected = request_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, expected](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (stage_ == Stage::Done || request_ != expected) return;
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) return fail(bus_error(reply.error()));
        QString handle = reply.value().path();
        // A Response at another path would never reach the subscription, so the job fails here
        // instead of waiting without end.
        if (handle != expected)
            return fail(vorn::Error::invalid_data(fmt::format("the portal answers at {}, not {}",
                                                              handle.toStdString(), expected.toStdString())));
        reply_checked_ = true;
        // The reply moves the job to the stage that on_response() uses to pick the handler: Dialog
        // after PreparePrint, HandedOver after Print.
        stage_ = stage_ == Stage::Preparing ? Stage::Dialog : Stage::HandedOver;
        if (early_response_) {
            // The message is copied out first, since on_response() unsubscribes and that resets
            // early_response_ while the message is still in use.
            QDBusMessage m = *early_response_;
            early_response_.reset();
            on_response(m);
        }
    });
}

// Both requests share this slot, so the path decides whether a signal belongs to the current one.
// A Response that overtakes its call's reply is kept until the reply has confirmed the path.
void PortalPrint::on_response(const QDBusMessage& message) {
    if (message.path() != request_ || stage_ == Stage::Done) return;
    if (!reply_checked_) {
        early_response_ = message;
        return;
    }
    const QVariantList args = message.arguments();
    // Checked before the arguments are indexed, so args[0] and args[1] exist and the first is an
    // unsigned integer.
    if (message.signature() != QLatin1String("ua{sv}") || args.size() != 2)
        return fail(vorn::Error::invalid_data(fmt::format(
            "the portal's Response carries ({}), not (ua{{sv}})", message.signature().toStdString())));
    std::uint32_t response = args[0].toUInt();
    auto results = dictionary(args[1], "results");
    if (!results) return fail(results.error());
    // Must come before the handlers, which may start a new stage. The results are already in a map
    // of their own and do not depend on the subscription.
    unsubscribe();
    if (stage_ == Stage::Dialog)
        dialog_answered(response, *results);
    else
        printed(response);
}

void PortalPrint::fail(vorn::Error error) { finish(vorn::fail(std::move(error))); }

// The single way to an outcome. The first one wins: Done is set before the teardown, so later
// replies, signals and failures return early. The result is stored before the signal, because
// receivers read it through result().
void PortalPrint::finish(vorn::Result<bool> outcome) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    unsubscribe();
    job_file_.close();
    drop_bus();
    sizes_.reset();
    pdf_.reset();
    result_ = std::move(outcome);
    Q_EMIT finished();
}

// The empty name means that no connection is open, so repeated calls do nothing. It has to be
// cleared last, as the disconnect needs it.
void PortalPrint::drop_bus() {
    if (bus_name_.isEmpty()) return;
    delete portal_watch_;
    portal_watch_ = nullptr;
    QDBusConnection::disconnectFromBus(bus_name_);
    bus_name_.clear();
}

}  // namespace vorn_platform::print::linux
