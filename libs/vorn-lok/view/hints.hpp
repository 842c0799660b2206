#pragma once
// The formula hint under a spreadsheet's cell cursor, "lok-view-hints": the kit's completion menu of the
// functions that match what was typed ("lok-view-functions"), else the kit's signature help with the usage
// of the function being typed ("lok-view-usage"). A click on a row accepts it.
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace vorn_widgets::editor::hints {
class CompletionMenu;
class SignatureHelp;
}  // namespace vorn_widgets::editor::hints

namespace vorn_lok::view {

class LokView;

class FormulaHints : public QWidget {
  public:
    explicit FormulaHints(QWidget* parent);
    // Shows what the view's pushed selection offers with the popup's surface at `corner`, or hides.
    void show_for(LokView& view, QPoint corner);

  private:
    QPointer<LokView> view_;
    vorn_widgets::editor::hints::CompletionMenu* functions_;
    // Made with the first usage to show: the help always holds a signature.
    vorn_widgets::editor::hints::SignatureHelp* usage_ = nullptr;
};

}  // namespace vorn_lok::view
