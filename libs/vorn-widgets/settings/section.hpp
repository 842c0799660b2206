#pragma once
// The shape of every settings page: the list of sections on the left and the current section's content on
// the right (below it in a narrow window); titled sections of rows, each row a label, an optional
// description and the control that edits it.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "vorn-widgets/lists/select.hpp"
#include "vorn-widgets/primitives/icon_name.hpp"

class QBoxLayout;

namespace vorn_widgets::settings::section {

struct SectionEntry {
    QString key, title;
    primitives::IconName icon;
};

class SettingsLayout : public QWidget {
    Q_OBJECT
  public:
    using OnOpen = std::function<void(const QString& key)>;
    SettingsLayout(std::string_view id, std::vector<SectionEntry> sections, std::optional<QString> current,
                   OnOpen on_open, QWidget* content, QWidget* parent = nullptr);
    // The owner's next state: the section shown and its content (the old content is dropped).
    void set_current(std::optional<QString> current, QWidget* content);
    // Replaces the open handler (never adds a second one).
    void set_on_open(OnOpen on_open);
    lists::select::SelectableList* list() const { return list_; }
    QWidget* content_column() const { return column_; }
    // Whether the content sits below the list.
    bool wrapped() const;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    QBoxLayout* page_;
    lists::select::SelectableList* list_;
    QWidget* list_column_;
    QWidget* column_;
    QWidget* content_ = nullptr;
};

class SettingsSection : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsSection(QString title, std::optional<QString> description = {},
                             QWidget* parent = nullptr);
    SettingsSection& row(QWidget* row);

  private:
    QBoxLayout* rows_;
};

class SettingsRow : public QWidget {
    Q_OBJECT
  public:
    SettingsRow(QString label, std::optional<QString> description = {}, QWidget* control = nullptr,
                QWidget* parent = nullptr);
    // Whether the control sits below the text.
    bool wrapped() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    QBoxLayout* box_;
    QWidget* control_;
};

}  // namespace vorn_widgets::settings::section
