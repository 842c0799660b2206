/*
 * Keeps raised widgets, such as overlays, above the ordinary children of a host widget and in a
 * fixed order among themselves. Layers form a tree: a root layer sits on a host, and each Raised
 * owns a layer for what is raised from inside it. All Raised widgets of a tree are still direct
 * children of the one host, so a single walk from the root can stack them with raise(). A Raised
 * joins its layer when built and leaves it when destroyed.
 */
#include "vorn-widgets/primitives/layer.hpp"

#include <QChildEvent>
#include <QEvent>

#include <algorithm>

#include "vorn-qt/ids.hpp"

namespace vorn_widgets::primitives {

// A root layer has a host and no owner, a nested one the reverse; whichever is given becomes the
// QObject parent and so deletes the layer.
Layer::Layer(QWidget* host, Raised* owner)
    : QObject(host ? static_cast<QObject*>(host) : owner), host_(host), owner_(owner) {
    if (host) host->installEventFilter(this);
}

Layer* Layer::open(QWidget* host) {
    if (auto* existing = on(host)) return existing;
    return new Layer(host, nullptr);
}

Layer* Layer::on(const QWidget* host) {
    for (QObject* child : host->children())
        if (auto* layer = dynamic_cast<Layer*>(child); layer && layer->host_ == host) return layer;
    return nullptr;
}

// The nearest Raised or layered widget wins, so content opened from inside a Raised nests in it.
// The search stops at the window, which gets a root layer if it has none.
Layer* Layer::enclosing(QWidget* from) {
    for (QWidget* w = from; w; w = w->parentWidget()) {
        if (auto* raised = dynamic_cast<Raised*>(w)) return raised->own_layer();
        if (auto* layer = on(w)) return layer;
        if (w->isWindow()) break;
    }
    return open(from->window());
}

QWidget* Layer::host() const {
    Layer* top = const_cast<Layer*>(this)->root();
    return top->host_;
}

Layer* Layer::root() {
    Layer* layer = this;
    while (layer->owner_ && layer->owner_->layer()) layer = layer->owner_->layer();
    return layer;
}

std::vector<Raised*> Layer::paint_order() const {
    std::vector<Raised*> out;
    append_order(out);
    return out;
}

// Priority counts only among siblings, and equal ones keep their join order. With A (0) holding C
// (5), beside B (1), the order is A, C, B: nested content stays right above its owner.
void Layer::append_order(std::vector<Raised*>& out) const {
    std::vector<Entry> sorted = entries_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        return a.raised->priority() < b.raised->priority();
    });
    for (const Entry& e : sorted) {
        out.push_back(e.raised);
        e.raised->own_layer()->append_order(out);
    }
}

void Layer::join(Raised* raised) {
    entries_.push_back({raised, next_join_++});
    root()->restack();
}

// No restack is needed, as taking one away leaves the order of the others as it was.
void Layer::leave(Raised* raised) {
    std::erase_if(entries_, [raised](const Entry& e) { return e.raised == raised; });
}

void Layer::restack() {
    // Stops a restack that is triggered from within this one.
    if (restacking_) return;
    restacking_ = true;
    for (Raised* raised : paint_order()) raised->raise();
    restacking_ = false;
}

bool Layer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_) {
        if (event->type() == QEvent::ChildAdded) {
            // A child added later would stand above the raised widgets: put them back on top.
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType() && !dynamic_cast<Raised*>(child)) restack();
        } else if (event->type() == QEvent::Resize) {
            // Nested ones are included, since they are sized against the same host.
            for (Raised* raised : paint_order()) raised->fit();
        }
    }
    return false;
}

Raised::Raised(std::string_view id, QWidget* content, QWidget* from)
    : QWidget(Layer::enclosing(from)->host()), content_(content), layer_(Layer::enclosing(from)) {
    vorn_qt::ids::set_id(this, id);
    // Must exist before join(), whose restack walks into the own layer of every entry.
    own_ = new Layer(nullptr, this);
    if (content_) {
        content_->setParent(this);
        content_->installEventFilter(this);
    }
    layer_->join(this);
    fit();
}

Raised::~Raised() {
    // Nested raised content belongs to this content: it goes with it.
    std::vector<QPointer<Raised>> nested;
    // A copy is needed because each nested destructor removes itself from entries_. The QPointers
    // turn null if deleting one takes another along.
    for (const auto& e : own_->entries_) nested.emplace_back(e.raised);
    for (auto& r : nested) delete r.data();
    // The content goes while this is still a Raised, so what it holds of its layer reads one.
    delete content_.data();
    if (layer_) layer_->leave(this);
}

void Raised::set_priority(std::size_t priority) {
    priority_ = priority;
    if (layer_) layer_->root()->restack();
}

void Raised::set_fill(bool fill) {
    fill_ = fill;
    fit();
}

// Goes through global coordinates, as `widget` may sit under another parent.
void Raised::move_to(const QWidget* widget, QPoint point) {
    move(parentWidget()->mapFromGlobal(widget->mapToGlobal(point)));
}

void Raised::set_content(QWidget* content) {
    content_ = content;
    content_->setParent(this);
    content_->installEventFilter(this);
    content_->setGeometry(rect());
    fit();
}

QSize Raised::sizeHint() const { return content_ ? content_->sizeHint() : QSize(); }

// A hint of 300×80 in a 200×400 host gives 200×80. Placement comes last because it is passed the
// final size.
void Raised::fit() {
    QWidget* host = parentWidget();
    if (!host) return;
    if (fill_)
        setGeometry(host->rect());
    else
        resize(sizeHint().boundedTo(host->size()));
    if (place_) move(place_(host->size(), size()));
}

void Raised::set_placement(std::function<QPoint(QSize host, QSize self)> place) {
    place_ = std::move(place);
    fit();
}

bool Raised::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) fit();
    return QWidget::event(event);
}

// The size comparison ends the loop: fit() resizes this widget, resizeEvent() gives the content
// the same size, and the event that follows finds them equal.
bool Raised::eventFilter(QObject* watched, QEvent* event) {
    // Content that sizes itself (a stack that grows with its items) takes the raised widget along.
    if (watched == content_ && event->type() == QEvent::Resize && content_->size() != size()) fit();
    return false;
}

void Raised::resizeEvent(QResizeEvent*) {
    if (content_) content_->setGeometry(rect());
}

}  // namespace vorn_widgets::primitives
