#pragma once
// A trigger with a floating panel that opens under it (above when it fits better there). While open the
// panel holds keyboard focus, traps Tab, and closes on a second trigger press, Escape, a press outside
// panel and trigger, focus leaving it, or its content's close callback; focus then returns to where it was.
//
//     auto* pop = new Popover("doc-props", tr(...), [](auto close) { return build_panel(close); }, bar);
//     pop->set_icon(IconName::Settings);
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/forms/options.hpp"
#include "vorn-widgets/primitives/focus.hpp"

namespace vorn_widgets::overlays {

class Popover : public QWidget {
  public:
    using Close = std::function<void()>;
    // Builds the panel's content each time the popover opens; the content may close it with `close`.
    using Content = std::function<QWidget*(Close close)>;
    // A trigger of the caller's, given the toggle.
    using Trigger = std::function<QWidget*(std::function<void()> toggle)>;

    // With its own button ("trigger"), size Medium and the bordered variant.
    Popover(std::string_view id, QString label, Content content, QWidget* parent = nullptr);
    Popover(std::string_view id, Trigger trigger, Content content, QWidget* parent = nullptr);
    ~Popover() override;

    // For the popover's own button only.
    void set_icon(primitives::IconName icon);
    void set_variant(buttons::ButtonVariant variant);
    void set_size(buttons::Size size);

    void toggle();
    void close();
    bool is_open() const { return open_; }

    QWidget* trigger() const { return trigger_; }
    // The panel ("panel") while open.
    QWidget* panel() const { return panel_; }
    forms::Popup* popup() const { return popup_; }
    // The trigger's bounds in window pixels, as last read.
    QRectF trigger_bounds() const { return trigger_bounds_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build(QWidget* trigger);
    void open();
    buttons::Button* own_button(const char* what) const;
    void read_trigger_bounds();

    std::string id_;
    Content content_;
    QWidget* trigger_ = nullptr;
    bool own_ = false;
    bool open_ = false;
    QRectF trigger_bounds_;
    float panel_height_ = 0;
    QPointer<forms::Popup> popup_;
    QPointer<QWidget> panel_;
    QPointer<primitives::focus::Takeover> takeover_;
    QMetaObject::Connection focus_watch_;
};

}  // namespace vorn_widgets::overlays
