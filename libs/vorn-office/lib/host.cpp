#include "vorn-office/lib/host.hpp"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace vorn_office {

namespace {

const QEvent::Type kRedrawSoon = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

const OfficeFormats& doc_formats() {
    static const OfficeFormats formats{
        .save_formats = {"docx", "odt", "doc", "rtf", "fodt", "txt"},
        .save_as_formats = {"docx", "odt"},
        .macro_extensions = {"docm", "dotm"},
    };
    return formats;
}

void OfficeHost::redraw_soon() {
    if (std::exchange(redraw_pending_, true)) return;
    // Below the widgets' own paint requests (low priority), so that a frame they asked for comes first.
    QCoreApplication::postEvent(this, new QEvent(kRedrawSoon), Qt::LowEventPriority - 1);
}

bool OfficeHost::event(QEvent* event) {
    if (event->type() != kRedrawSoon) return QObject::event(event);
    redraw_pending_ = false;
    office_changed();
    return true;
}

}  // namespace vorn_office
