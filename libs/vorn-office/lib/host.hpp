#pragma once
// What the office flows need of the app window that carries them. The word processor's window implements
// it; the tests run every flow over a small host of their own (tests/office_test_host.hpp).
//
// The host draws from its OfficeState at `office_changed`: the tab strip (tab_state_label for each tab and
// a placeholder per pending open), the dialog slot, the banners, the find layer, the zoom control and the
// menus. It binds the window once it exists: `office().toaster` and `office().window`.
#include <QObject>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-base/app_kind.hpp"
#include "vorn-office/lib/office_state.hpp"

namespace vorn_office {

// The app's static office configuration.
struct OfficeFormats {
    // Save formats by file extension: the extension is also the engine's format name.
    std::vector<std::string> save_formats;
    // The formats that the Save As format error names.
    std::vector<std::string> save_as_formats;
    // Extensions whose documents carry macros by their type.
    std::vector<std::string> macro_extensions;
};

// The word processor's: docx, odt, doc, rtf, fodt, txt; Save As names docx and odt; docm and dotm carry
// macros.
const OfficeFormats& doc_formats();

class OfficeHost : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    virtual OfficeState& office() = 0;
    // "vorn-doc": the head of the office log lines about this window's documents.
    virtual std::string_view app_id() const = 0;
    virtual const OfficeFormats& formats() const = 0;
    // The app whose engine a restart starts; the word processor is this program's one app window.
    virtual vorn::AppKind app_kind() const { return vorn::AppKind::Doc; }
    // The state changed: redraw what it shows.
    virtual void office_changed() = 0;
    // One `office_changed` `kRedrawWait` after the first ask, however often it is asked for until then: a
    // document view asks for a redraw with every input, tile and pushed state it applies, and a window
    // drawn for each would hold back the state and the tiles of the next key behind the panes' redraw.
    static constexpr std::chrono::milliseconds kRedrawWait{16};
    void redraw_soon();

    // The app's own steps that the generic flows call.
    // Template 0 blank, 1 report, 2 letter.
    virtual void new_document_from_template(int template_index) = 0;
    // The status counts after a change of the tab's view.
    virtual void refresh_counts(DocumentTab& tab) = 0;
    // The active tab's position, remembered before a find jump.
    virtual void push_back_position() = 0;
    // The tab closes: the window's own print-and-export dialog goes when it belongs to that tab. A window
    // without such a dialog has nothing to drop.
    virtual void drop_output_dialog(std::uint64_t /*tab_id*/) {}

  private:
    bool redraw_pending_ = false;
};

}  // namespace vorn_office
