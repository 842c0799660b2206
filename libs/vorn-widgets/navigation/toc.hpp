#pragma once
// Where the sections of a rendered document lie in the window: `Sections` holds, for every anchor that has
// been drawn, its id and its last bounds; `Anchor` wraps content (a heading) and reports its bounds there
// whenever it, or anything around it, moves while it is on screen. An anchor scrolled out of view keeps its
// last bounds; entries are never removed. UI thread only.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <string>
#include <vector>

namespace vorn_widgets::navigation::toc {

class Anchor;

class Sections : public QObject {
    Q_OBJECT
  public:
    struct Entry {
        std::string id;
        QRectF bounds;  // window logical pixels
    };

    using QObject::QObject;
    // One per id ever reported, in the order of first report.
    std::vector<Entry> entries() const;

  Q_SIGNALS:
    // An entry was added or its bounds changed.
    void changed();

  private:
    friend class Anchor;
    struct Slot {
        Entry entry;
        QPointer<const Anchor> owner;
    };
    // Records `bounds` for `anchor`'s id. An id held by another anchor that still stands stays with it:
    // false.
    bool report(const Anchor& anchor, const QRectF& bounds);
    std::vector<Slot> slots_;
};

class Anchor : public QWidget {
  public:
    // `sections` must outlive the anchor's drawing; the owner keeps it.
    Anchor(std::string id, Sections* sections, QWidget* parent = nullptr);
    const std::string& id() const { return id_; }
    // Adds a child below the ones before it.
    void add(QWidget* child);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watch_ancestors();
    void report();
    std::string id_;
    QPointer<Sections> sections_;
    std::vector<QPointer<QWidget>> watched_;
    bool told_taken_ = false;
};

}  // namespace vorn_widgets::navigation::toc
