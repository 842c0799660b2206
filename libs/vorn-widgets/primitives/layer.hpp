#pragma once
// Raised layers: what floats above the page (a dialog and its scrim, popups, menus, the toast stack) is a
// `Raised` widget placed above the ordinary children of a layer's host, in priority order, so nothing that
// comes later in the window covers or clips it.
//
//     // a popup under its trigger, above everything of the enclosing layer
//     auto* raised = new primitives::Raised("raised", panel, trigger);  // takes `panel` as its content
//     raised->set_priority(1);
//     raised->move_to(trigger, trigger->rect().bottomLeft());
//     raised->show();
//     // a scrim over the whole host
//     auto* scrim = new primitives::Raised("raised", backdrop, opener);
//     scrim->set_fill(true);
//
// A raised widget joins the layer enclosing the widget it starts from (`from`): the own layer of the
// nearest `Raised` above it (so a select's popup inside a dialog stacks right above that dialog), else the
// layer opened on the nearest ancestor with `Layer::open`, else the layer of `from`'s window. It becomes a
// child of that layer's host widget, never part of the caller's layout, so it takes no room in the flow; it
// is sized to its content's size hint, bounded by the host. Paint order: lower priority first (underneath),
// equal priorities in the order they joined, each raised widget's nested group right above it. Priorities:
// 0 the backdrop, 1 dialogs, popups, menus and the toast stack, 2 sub-menu levels.
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vorn_widgets::primitives {

class Raised;

class Layer : public QObject {
  public:
    // Opens the layer of `host` (once; later calls answer the same layer).
    static Layer* open(QWidget* host);
    // The layer opened on `host`, or nullptr.
    static Layer* on(const QWidget* host);
    // The layer a raised widget started from `from` joins (see the top of this file).
    static Layer* enclosing(QWidget* from);

    // The widget the raised widgets of this layer (and of its nested layers) are children of.
    QWidget* host() const;
    // The raised widgets of this layer in paint order, underneath first, each followed by its nested group.
    std::vector<Raised*> paint_order() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class Raised;
    Layer(QWidget* host, Raised* owner);
    void join(Raised* raised);
    void leave(Raised* raised);
    // The outermost layer, whose host holds every raised widget of the group.
    Layer* root();
    // Raises the group's widgets in paint order over the host's other children.
    void restack();
    void append_order(std::vector<Raised*>& out) const;

    struct Entry {
        Raised* raised;
        std::uint64_t joined;
    };
    QPointer<QWidget> host_;   // set for a layer opened on a host
    Raised* owner_ = nullptr;  // set for the own layer of a raised widget
    std::vector<Entry> entries_;
    std::uint64_t next_join_ = 0;
    bool restacking_ = false;
};

class Raised : public QWidget {
  public:
    // Takes `content` as its only child; `id` becomes its objectName.
    Raised(std::string_view id, QWidget* content, QWidget* from);
    ~Raised() override;

    void set_priority(std::size_t priority);
    std::size_t priority() const { return priority_; }
    // Covers the whole host and follows its size (a scrim).
    void set_fill(bool fill);
    // Places the widget from the host's size and its own at every fit (a stack kept in a corner).
    void set_placement(std::function<QPoint(QSize host, QSize self)> place);
    // Puts the top-left corner at `point` of `widget`.
    void move_to(const QWidget* widget, QPoint point);

    QWidget* content() const { return content_; }
    // Takes `content` as the only child (for content built after its raised widget).
    void set_content(QWidget* content);
    // The layer this widget joined, and its own layer where nested raised content joins.
    Layer* layer() const { return layer_.data(); }
    Layer* own_layer() const { return own_; }

    QSize sizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class Layer;
    void fit();

    QPointer<QWidget> content_;
    QPointer<Layer> layer_;  // gone with its host
    Layer* own_;
    std::size_t priority_ = 0;
    bool fill_ = false;
    std::function<QPoint(QSize, QSize)> place_;
};

}  // namespace vorn_widgets::primitives
