#pragma once
// The toast stack of a window: the `Toaster`'s toasts as cards in the bottom-right corner, 24 px from the
// window's edges, newest at the bottom, raised above the page. Each card grows in over 320 ms and shrinks
// out over 200 ms; an undoable toast with a duration shows its countdown bar; the pointer over the stack
// holds every timer.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <string_view>

#include "vorn-widgets/feedback/toast.hpp"
#include "vorn-widgets/primitives/layer.hpp"

class QVBoxLayout;

namespace vorn_widgets::feedback {

class ToastCard;

class ToastViewport : public QWidget {
  public:
    ToastViewport(std::string_view id, Toaster* toaster, QWidget* from);
    ~ToastViewport() override;

    primitives::Raised* raised() const { return static_cast<primitives::Raised*>(raised_.data()); }
    // The card of toast `id`, or nullptr once it is removed.
    ToastCard* card(std::uint64_t id) const;
    // The slot height and opacity the animations give the toast now.
    float slot_height(std::uint64_t id) const;
    float slot_opacity(std::uint64_t id) const;

    static constexpr int stack_width = 360;  // 22.5 rem
    static constexpr int corner = 24;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

  private:
    class Slot;
    void sync();

    QPointer<Toaster> toaster_;
    // Kept as a plain widget: while the raised widget is being destroyed it is no longer a Raised.
    QPointer<QWidget> raised_;
    QVBoxLayout* column_;
    std::map<std::uint64_t, Slot*> slots_;
};

// One toast: kind icon, message and detail, Undo, action and close buttons, countdown bar.
class ToastCard : public QWidget {
  public:
    ToastCard(Toaster* toaster, std::uint64_t id);
    // Whether the countdown bar is drawn and its fraction of the track now.
    bool has_countdown() const;
    float countdown() const;
    // Reads the toast again: a new timer run restarts the bar's frames.
    void refresh();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void tick(std::uint64_t generation);
    QPointer<Toaster> toaster_;
    std::uint64_t id_;
    std::uint64_t generation_ = 0;
};

}  // namespace vorn_widgets::feedback
