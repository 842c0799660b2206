#pragma once
// The place of a side pane whose pane is not in the window yet: its title and a short hint, centred and
// wrapped to whatever width the side panel has, in the theme's colours.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string_view>

namespace vorn_doc::docs {

class PanePlace : public QWidget {
  public:
    PanePlace(std::string_view id, QString title, QString hint, QWidget* parent = nullptr);

    const QString& title() const { return title_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString title_;
    QString hint_;
};

// The pane's place, made on first use: an empty state with the pane's title.
QWidget* empty_pane(QPointer<QWidget>& pane, std::string_view id, std::string_view title_key);

}  // namespace vorn_doc::docs
