#pragma once
// The kit's modal dialog: a 27.5 rem panel with title, optional description, body and footer, centred over
// a dimmed scrim, that takes keyboard focus while open and hands it back when it closes. In its full-window
// layout it covers the window below the title bar instead, with a header bar whose close button closes it.
//
//     auto* d = new Dialog("doc-bookmark", tr(...), [owner] { owner->dialog_closed(); }, opener);
//     d->add_child(body);
//     d->add_footer([](auto close) { auto* b = new Button("cancel", tr("dialog.cancel")); ...; return b; });
//     d->open();
//
// Closing (Escape with any modifiers, a scrim press when allowed, the full-window close button, or a footer
// item or the Enter handler running the close action) logs "dialog {id}: closed" once, hands focus back and
// calls the close handler; the owner then deletes the dialog (deleteLater), which removes its scrim too.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

#include "vorn-widgets/motion/animation.hpp"
#include "vorn-widgets/primitives/layer.hpp"

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QLayout;

namespace vorn_widgets::primitives {
class Backdrop;
namespace focus {
class FocusScope;
class Takeover;
}  // namespace focus
}  // namespace vorn_widgets::primitives

namespace vorn_widgets::forms::text {
class TextInput;
}

namespace vorn_widgets::overlays {

class Dialog : public QWidget {
  public:
    using Close = std::function<void()>;
    Dialog(std::string_view id, QString title, Close on_close, QWidget* from);
    ~Dialog() override;

    void set_description(QString description);
    void add_child(QWidget* child);
    // A footer item gets the close action and returns its widget (a button); items stand at the right in
    // order, at their full width, going on to a further line when the row is full.
    void add_footer(std::function<QWidget*(Close close)> item);
    // The element that receives focus whenever the dialog itself would: a text input, or a question's main
    // button, which Enter then presses.
    void set_focus_first(QWidget* target);
    // Enter in the first field goes on to it, and its Submitted runs the handler the maker returns; Enter
    // elsewhere in the dialog is swallowed. A dialog that takes Enter must name its field first.
    void set_on_enter(std::function<std::function<void()>(Close close)> maker);
    void set_close_on_scrim(bool allowed) { close_on_scrim_ = allowed; }
    // Chooses the full-window layout; set before `open`.
    void set_full_window(bool full) { full_window_ = full; }
    bool full_window() const { return full_window_; }

    // Shows the scrim and the panel (or the window-covering dialog) and takes focus.
    void open();
    // The close action.
    void close_dialog();
    bool closed() const { return closed_; }

    const std::string& id() const { return id_; }
    // The centred layout's scrim (after `open`).
    primitives::Backdrop* backdrop() const { return backdrop_; }
    // What floats above the page: the scrim's raised widget, or the full-window layout's own (after `open`).
    primitives::Raised* raised() const { return static_cast<primitives::Raised*>(raised_.data()); }
    primitives::focus::Takeover* takeover() const { return takeover_; }
    // The entry animation's eased value: the panel's opacity; it rises (1 − value) × 4 px (full window:
    // 16 px).
    float entry() const { return entry_.value(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Frame;
    void place_centred();
    void place_full_window();
    void ensure_body();
    // Where the full-window layout stands at entry progress `p`: under the title bar, rising into place.
    QPoint full_window_origin(float p) const;
    // The centred panel's maximum height from the height of the host it is raised in.
    void fit_max_height(const QWidget* host);

    std::string id_;
    Close on_close_;
    QPointer<QWidget> from_;
    primitives::Backdrop* backdrop_ = nullptr;
    // Kept as a plain widget: while the raised widget is being destroyed it is no longer a Raised.
    QPointer<QWidget> raised_;
    Frame* frame_;
    primitives::focus::FocusScope* scope_;
    primitives::focus::Takeover* takeover_;
    QWidget* rise_;
    QVBoxLayout* column_;
    QWidget* header_bar_;
    QVBoxLayout* header_;
    QLabel* title_;
    QLabel* description_ = nullptr;
    QScrollArea* body_ = nullptr;
    QVBoxLayout* body_column_ = nullptr;
    QWidget* footer_band_ = nullptr;
    QLayout* footer_ = nullptr;
    QPointer<QWidget> focus_first_;
    std::function<void()> on_enter_;
    bool close_on_scrim_ = true;
    bool full_window_ = false;
    bool placed_ = false;
    bool closed_ = false;
    motion::Animation entry_;
};

}  // namespace vorn_widgets::overlays
