#pragma once
// The insert dialogs' tests stand in for the window's render: a bound window with a toaster over a `Docs`
// entity, which makes the slot's dialog widget anew whenever the slot's kind changes.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/insert/dialog_views.hpp"
#include "vorn-widgets/feedback/toast.hpp"

namespace vorn_doc::insert::testing {

class DialogTestWindow {
  public:
    explicit DialogTestWindow(docs::Docs& docs) : docs_(&docs), window_(std::make_unique<QWidget>()) {
        window_->resize(720, 480);
        window_->setAutoFillBackground(true);
        toaster_ = new vorn_widgets::feedback::Toaster(window_.get());
        vorn_office::bind_window(docs.office(), toaster_, window_.get());
        QObject::connect(&docs, &docs::Docs::changed, window_.get(), [this] {
            const auto tag = docs::dialog_tag(docs_->dialog);
            if (tag == shown_tag_) return;
            shown_tag_ = tag;
            if (shown_) shown_->deleteLater();
            shown_ = insert_dialog_view(*docs_, window_.get());
        });
        window_->show();
    }

    QWidget* window() const { return window_.get(); }
    // The texts of the toasts on screen, oldest first.
    std::vector<std::string> toasts() const {
        std::vector<std::string> texts;
        for (const auto& entry : toaster_->toasts())
            if (!entry.closing) texts.push_back(entry.toast.message.toStdString());
        return texts;
    }
    // A replaced dialog's widgets go with the deferred deletes (the dialog, then its raised frame).
    static void flush_deletes() {
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The widget of the open dialog with the id, null when there is none.
    template <class T = QWidget>
    T* find(const char* id) const {
        flush_deletes();
        return window_->findChild<T*>(id);
    }

  private:
    QPointer<docs::Docs> docs_;
    std::unique_ptr<QWidget> window_;
    vorn_widgets::feedback::Toaster* toaster_ = nullptr;
    QPointer<QWidget> shown_;
    std::uint8_t shown_tag_ = docs::kNoDialog;
};

}  // namespace vorn_doc::insert::testing
