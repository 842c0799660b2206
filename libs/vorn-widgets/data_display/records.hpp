#pragma once
// Two record layouts.
//
// `PropertyGrid`: labelled value rows in titled groups that the user folds by clicking the group's header
// (the properties pane's sections, the mail-merge settings):
//     grid->set_groups({PropertyGroup("Spacing").row("Above", above).row("Below", below),
//                       PropertyGroup("Indents").open(false).row("Left", left)});
// A group's fold state is kept by its title: it starts from the group's open flag, a header click flips it,
// and a different open flag from the owner seeds it again. Titles are unique within a grid.
//
// `DescriptionList`: term and description pairs, side by side (the term column 160 px) or stacked,
// optionally with rules between them (the dialogs lay out their fields with it).
#include <QWidget>

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/motion/duration.hpp"

namespace vorn_widgets::primitives {
class Disclosure;
}
namespace vorn_widgets::layout::collapse {
class Collapsible;
}

namespace vorn_widgets::data_display::records {

// The row height by density: 24, 28, 32 px.
int row_height();

struct PropertyRow {
    QString label;
    QWidget* value;
};

struct PropertyGroup {
    explicit PropertyGroup(QString title) : title(std::move(title)) {}
    PropertyGroup open(bool is_open) && {
        initially_open = is_open;
        return std::move(*this);
    }
    // The grid takes ownership of `value`.
    PropertyGroup row(QString label, QWidget* value) && {
        rows.push_back({std::move(label), value});
        return std::move(*this);
    }

    QString title;
    bool initially_open = true;
    std::vector<PropertyRow> rows;
};

// A group's header: the chevron and the title; a click or Space folds or opens the group.
class GroupHeader : public buttons::Pressable {
    Q_OBJECT
  public:
    GroupHeader(const QString& title, bool open, QWidget* parent);
    void set_open(bool open);
    QSize sizeHint() const override;
    QAccessible::Role a11y_role() const override { return QAccessible::Button; }
    void a11y_state(QAccessible::State& s) const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString title_;
    bool open_;
    primitives::Disclosure* chevron_;
};

class PropertyGrid : public QWidget {
    Q_OBJECT
  public:
    explicit PropertyGrid(std::string_view id, QWidget* parent = nullptr);
    // Builds the groups anew; fold states of titles no longer given are dropped.
    void set_groups(std::vector<PropertyGroup> groups);
    // Whether the group with this title is open now; none for an unknown title.
    std::optional<bool> is_open(const QString& title) const;

  private:
    void toggle(const QString& title);

    struct Fold {
        motion::Seeded state;
        std::vector<GroupHeader*> headers;
        std::vector<layout::collapse::Collapsible*> bodies;
    };
    std::map<QString, Fold> folds_;
    QWidget* body_ = nullptr;
};

struct DescriptionEntry {
    DescriptionEntry(QString term, QWidget* description) : term(std::move(term)), description(description) {}
    // The plain text of the description for assistive technology.
    DescriptionEntry text(QString plain) && {
        plain_text = std::move(plain);
        return std::move(*this);
    }
    QString term;
    QWidget* description;
    std::optional<QString> plain_text;
};

class DescriptionList : public QWidget {
  public:
    explicit DescriptionList(QWidget* parent = nullptr);
    void set_stacked(bool stacked);
    void set_divided(bool divided);
    // The list takes ownership of the descriptions.
    void set_entries(std::vector<DescriptionEntry> entries);

  private:
    void rebuild();
    std::vector<DescriptionEntry> entries_;
    bool stacked_ = false;
    bool divided_ = false;
    QWidget* body_ = nullptr;
};

}  // namespace vorn_widgets::data_display::records
