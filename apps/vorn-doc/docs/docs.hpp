#pragma once
// `Docs`: the word processor's window entity. It carries the office layer's state of the window (tabs,
// active tab, engine client, recovery store, office modal), the window's single dialog slot, the back stack,
// the four side-pane places and the flags the render reads. Every module of the window changes it on the UI
// thread and ends with `notify()`, which re-renders the window; the read generation moves on when the
// dialog, the office modal or the active tab changed.
//
//   docs.dialog = dialog::Table{};
//   docs.notify();
//   if (auto* tab = vorn_office::active_tab(docs.office())) ...
// Hold it from outside the window as `QPointer<Docs>`: it goes with the window.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vorn-lok/client/feed.hpp"
#include "vorn-office/callbacks/window_callbacks.hpp"
#include "vorn-office/dialogs/office_dialog.hpp"
#include "vorn-office/lib/host.hpp"
#include "vorn-office/lib/office_state.hpp"
#include "vorn-office/menu/menu_slot.hpp"

namespace vorn_doc::docs {

// Which pane fills the right side of the window: 0 properties, 1 review, 2 mail merge.
using SidePane = vorn_office::callbacks::RightPane;

// The text-cursor rectangle in document twips, as the view last received it.
using Position = vorn_lok::client::TwipRect;

// A place the user jumped from, newest last in `Docs::back`.
struct BackEntry {
    std::uint64_t tab_id = 0;
    Position position;
};

// The last jump made in a tab: the view's queued-input count right after the jump's input and its last
// editing input's number at the jump tell whether the view's cursor has moved on since.
struct Jump {
    std::uint64_t tab_id = 0;
    std::uint64_t queued_after = 0;
    std::uint64_t last_edit = 0;
    Position target;
};

// The PDF options of the output dialog, the export job and the engine's PDF request.
struct Pdf {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pages;  // first and last page, 1-based; none: all
    bool comments = false;
    bool changes = true;
    bool handouts = false;
};

// What an ask dialog asks for, with what each kind carries.
struct AskBookmark {
    std::vector<std::string> taken;
};
struct AskCaption {
    std::string category;  // "Figure" or "Table"
};
struct AskFormula {
    bool editing = false;
};
struct AskComment {};
using AskKind = std::variant<AskBookmark, AskFormula, AskComment, AskCaption>;

// The variants of the dialog slot; the variant's index is the slot's tag. A text input is made when its
// dialog opens; the dialog's widget takes it as its child when drawn, and it goes when the slot is replaced.
namespace dialog {
using Input = vorn_office::dialogs::PromptInput;
struct Templates {};
struct Table {
    double columns = 2;
    double rows = 2;
};
struct Section {};
struct Ask {
    AskKind kind;
    Input input;
};
struct Link {
    Input text;
    Input address;
};
struct Reference {
    std::string show_as = "2";
    std::vector<std::string> targets;
    std::string selected;
};
struct Output {
    std::uint8_t mode = 0;  // 0 export, 1 print
    bool all = true;
    std::uint64_t tab = 0;
    Pdf pdf;
};
struct None {};
}  // namespace dialog

using DocDialog = std::variant<dialog::Templates, dialog::Table, dialog::Section, dialog::Ask, dialog::Link,
                               dialog::Reference, dialog::Output, dialog::None>;
inline constexpr std::uint8_t kNoDialog = 7;
inline std::uint8_t dialog_tag(const DocDialog& d) { return static_cast<std::uint8_t>(d.index()); }

class Docs : public vorn_office::OfficeHost {
    Q_OBJECT
  public:
    explicit Docs(vorn_office::OfficeState state, QObject* parent = nullptr);
    // The side panes go with the entity they draw: one not shown has no parent, and its reads still under
    // way would otherwise answer into a Docs that is gone.
    ~Docs() override;

    // The entity changed: `seen` and the read generation follow, then the window re-renders.
    void notify();

    vorn_office::OfficeState& office() override { return office_; }
    const vorn_office::OfficeState& office() const { return office_; }
    std::string_view app_id() const override { return "vorn-doc"; }
    const vorn_office::OfficeFormats& formats() const override { return vorn_office::doc_formats(); }
    void office_changed() override { notify(); }
    void new_document_from_template(int template_index) override;
    void refresh_counts(vorn_office::DocumentTab& tab) override;
    void push_back_position() override;
    void drop_output_dialog(std::uint64_t tab_id) override;

    // The engine context menu offered for a tab; the office layer fills it after a change of the tab's view.
    vorn_office::menu::MenuSlot& offered_menu() { return office_.context_menu; }

    // The generation of dialog reads: a read carries the value it started at and applies only while it
    // holds (refs::receive_dialog_read).
    std::uint64_t& read_generation() { return seen.generation; }

    std::optional<Jump> jump;
    // The dialog kind, office modal and active tab at the last notification, with the read generation.
    vorn_office::callbacks::DialogReads seen;
    std::vector<BackEntry> back;
    DocDialog dialog = dialog::None{};
    // The pane places: the panes' widgets once they are built; until then an empty state shows there.
    QPointer<QWidget> props;
    QPointer<QWidget> review;
    QPointer<QWidget> merge;
    QPointer<QWidget> navigator;
    bool navigator_shown = true;
    SidePane side_pane = SidePane::Properties;

  Q_SIGNALS:
    // After every notification: the window draws again from the entity.
    void changed();

  private:
    vorn_office::OfficeState office_;
};

}  // namespace vorn_doc::docs
