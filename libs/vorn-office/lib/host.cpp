/*
 * Holds the word processor's format lists and merges repeated redraw requests into one delayed
 * office_changed.
 */
#include "vorn-office/lib/host.hpp"

#include <QTimer>

#include <utility>

namespace vorn_office {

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
    QTimer::singleShot(kRedrawWait, this, [this] {
        // Cleared first, so a request made during office_changed starts a new timer.
        redraw_pending_ = false;
        office_changed();
    });
}

}  // namespace vorn_office
