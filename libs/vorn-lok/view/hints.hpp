#pragma once
// The formula hint under a spreadsheet's cell cursor: the completion list of the functions that match what
// was typed ("lok-view-functions"), else the usage of the function being typed with its active parameter
// in bold ("lok-view-usage"), inside "lok-view-hints". A click on a row accepts it.
#include <QWidget>

#include <optional>
#include <vector>

#include "vorn-lok/view/formula.hpp"
#include "vorn-lok/view/helpers.hpp"

namespace vorn_lok::view {

class LokView;

class FormulaHints : public QWidget {
    Q_OBJECT

  public:
    explicit FormulaHints(QWidget* parent);
    // Shows what the view's pushed selection offers with its top-left corner at `corner`, or hides.
    void show_for(LokView& view, QPoint corner);

  private:
    class Rows;
    class Usage;
    Rows* rows_;
    Usage* usage_;
};

}  // namespace vorn_lok::view
