#pragma once
// STAND-IN for the kit's selectable list, only as much as the settings page needs: rows of (key, title,
// icon), one selected key, a select handler (click, arrow keys) and a secondary handler (double click,
// Enter). To be replaced by the controls' selectable list when it lands.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "vorn-widgets/primitives/icon_name.hpp"

namespace vorn_widgets::lists {

class SelectableList : public QWidget {
    Q_OBJECT
  public:
    struct Entry {
        QString key, title;
        primitives::IconName icon;
    };
    using Handler = std::function<void(const QString& key)>;

    // Row ids are `row_prefix` followed by the entry's key.
    SelectableList(std::string_view id, std::vector<Entry> entries, QString row_prefix,
                   QWidget* parent = nullptr);
    // Replaces the selection with `key` alone, or with none.
    void set_selected(std::optional<QString> key);
    void set_on_select(Handler h) { on_select_ = std::move(h); }
    void set_on_secondary(Handler h) { on_secondary_ = std::move(h); }
    const std::optional<QString>& selected() const { return selected_; }
    QWidget* row(const QString& key) const;

  protected:
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::vector<Entry> entries_;
    std::vector<QWidget*> rows_;
    std::optional<QString> selected_;
    Handler on_select_, on_secondary_;
};

}  // namespace vorn_widgets::lists
