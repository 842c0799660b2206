#pragma once
// Printing through the desktop portal's Print interface: the dialog opens with the paper that suits the print
// file, the pages are imposed as the user chose and the imposed PDF reaches the portal as a memory file.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <string>

#include "vorn-base/error.hpp"
#include "vorn-platform/print/job.hpp"

class QDBusServiceWatcher;

namespace vorn_platform::print::linux {

// "vorn{pid}_{n}" with the process-wide request counter's next value.
std::string next_handle_token();
// Where the portal answers a request: the sender is the unique name without ":" and with "." as "_".
QString request_path(const QString& unique_name, const std::string& token);

// One print job with the portal, started at construction on the caller's thread (which runs an event loop);
// `finished` is emitted once with the outcome in result(): true when the portal printed, false when the user
// cancelled, or the failure. Deleting the object abandons the job: its bus connection goes, the job file is
// closed, and a job thread that still runs finishes with its answer unheard. A receiver of `finished` that
// wants the object gone uses deleteLater().
class PortalPrint : public QObject {
    Q_OBJECT
  public:
    explicit PortalPrint(std::string path, QObject* parent = nullptr);
    ~PortalPrint() override;

    const std::optional<vorn::Result<bool>>& result() const { return result_; }

  signals:
    void finished();

  private slots:
    void on_response(const QDBusMessage& message);

  private:
    enum class Stage { Sizes, Preparing, Dialog, Imposing, Printing, HandedOver, Done };

    void sizes_arrived();
    void prepare();
    void dialog_answered(std::uint32_t response, const QVariantMap& results);
    void pdf_arrived();
    void print();
    void printed(std::uint32_t response);
    vorn::Status subscribe(const std::string& token);
    void unsubscribe();
    // Sends the call and checks that the portal answers at the predicted request path.
    void call(const QDBusMessage& message);
    void fail(vorn::Error error);
    void finish(vorn::Result<bool> outcome);
    void drop_bus();

    std::string path_;
    Stage stage_ = Stage::Sizes;
    std::optional<Receiver<SizesAnswer>> sizes_;
    std::optional<Receiver<PdfAnswer>> pdf_;
    std::optional<linux::PrintDialogSettings> settings_;
    std::pair<double, double> paper_{};
    std::uint32_t print_token_ = 0;
    JobFile job_file_;

    QString bus_name_;  // the private connection's name, empty when none is open
    QString request_;   // the request path whose Response is awaited
    bool reply_checked_ = false;
    std::optional<QDBusMessage> early_response_;  // a Response that came before its call's reply
    QDBusServiceWatcher* portal_watch_ = nullptr;
    std::optional<vorn::Result<bool>> result_;
};

}  // namespace vorn_platform::print::linux
