#pragma once
// Keyboard focus discipline of a window. A `FocusScope` carries the key context "VornFocus" and answers the
// focus actions (Tab, Shift-Tab, F6, Shift-F6): a trapped scope keeps focus among its own tab stops, the root
// scope of a window catches focus that would be lost. A `Takeover` moves focus into an overlay when it opens
// and hands it back when it closes:
//
//     auto* scope = new FocusScope(panel);          // the overlay's trapped scope is its focus handle
//     scope->set_trap(true);
//     auto* takeover = new Takeover(scope);         // owned by the overlay
//     takeover->begin();                            // on open
//     takeover->hand_back();                        // on close
//
// An overlay destroyed without handing back leaves an orphan record; the window's root scope follows the
// orphans back to what was focused before the outermost of them.
#include <QPointer>
#include <QWidget>

namespace vorn_widgets::primitives::focus {

class FocusScope : public QWidget {
  public:
    explicit FocusScope(QWidget* parent = nullptr);
    ~FocusScope() override;

    void set_trap(bool trap) { trap_ = trap; }
    bool trap() const { return trap_; }
    // Makes this scope its window's focus root.
    void set_root(bool root);
    bool root() const { return root_; }
    // Whether the focused widget is this scope or inside it.
    bool contains_focus() const;
    // Moves focus to the next (or previous) tab stop: inside the scope only when it traps.
    void step(bool forward);

  private:
    void on_focus_lost();
    bool trap_ = false;
    bool root_ = false;
};

class Takeover : public QObject {
  public:
    // `handle`: the overlay's own focus widget (its trapped scope), which also owns the takeover.
    explicit Takeover(QWidget* handle);
    ~Takeover() override;

    // The first call remembers the focused widget and focuses the handle; later calls change nothing.
    void begin();
    // Gives focus back to the widget focused at begin(), or to the window's root when that widget is gone.
    void hand_back();

    QWidget* handle() const { return handle_; }
    QWidget* previous() const { return previous_; }
    bool taken() const { return taken_; }
    bool closed() const { return closed_; }

  private:
    void on_focus_lost();
    QPointer<QWidget> handle_;
    QPointer<QWidget> previous_;
    bool had_previous_ = false;
    bool taken_ = false;
    bool closed_ = false;
};

// The root scope of `window`, or nullptr.
FocusScope* root_of(const QWidget* window);

}  // namespace vorn_widgets::primitives::focus
