#pragma once
// Keys typed while the window shows an open that is still loading ("Opening report.docx…"): nothing can
// take them yet, so they are held, in order, for that open and given to its document view once its tab is
// shown. An open that ends without a tab (its load failed) takes its keys with it; its own error is all the
// user is told.
//
//   if (auto open = shown_open(office)) type_ahead.hold(*open, *event);  // a key nothing else took
//   type_ahead.settle(office, shown_tab, element);                      // at every render
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vorn-office/lib/office_state.hpp"

class QKeyEvent;

namespace vorn_doc::docs {

class TypeAhead {
  public:
    TypeAhead();
    ~TypeAhead();
    TypeAhead(const TypeAhead&) = delete;
    TypeAhead& operator=(const TypeAhead&) = delete;

    void hold(std::uint64_t open_id, const QKeyEvent& key);
    // Sends the keys held for the tab on screen to its element, as if typed there now, and drops the keys of
    // opens that are neither loading nor a tab any more.
    void settle(const vorn_office::OfficeState& office, std::optional<std::uint64_t> shown_tab,
                QWidget* shown_element);

  private:
    struct Held {
        std::uint64_t open_id;
        std::unique_ptr<QKeyEvent> key;
    };
    std::vector<Held> held_;
};

}  // namespace vorn_doc::docs
