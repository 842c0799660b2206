#pragma once
// A wrapping row of pill-shaped chips for picking one value or several (the template picker's category
// filter). The selection lives with the owner: every click logs "choice chips {id}: [...]" and emits the
// whole new selection, which the owner passes back with `set_selected`.
#include <QStringList>

#include <string_view>
#include <vector>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/forms/option.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::forms {

// One chip, the child "chip[i]" of its row.
class Chip : public buttons::Pressable {
    Q_OBJECT
  public:
    Chip(std::size_t index, SelectOption option, QWidget* parent);
    void set_look(bool selected, bool check);

    bool selected() const { return selected_; }
    theme::Hsla background() const;
    theme::Hsla border_color() const;
    theme::Hsla text_color() const;

    QSize sizeHint() const override;
    void a11y_state(QAccessible::State& s) const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    SelectOption option_;
    bool selected_ = false;
    bool check_ = false;
};

class ChoiceChips : public QWidget {
    Q_OBJECT
  public:
    explicit ChoiceChips(std::string_view id, QWidget* parent = nullptr);

    void add_chip(SelectOption option);
    void set_selected(QStringList values);
    void set_multiple(bool multiple);

    const QStringList& selected() const { return selected_; }
    Chip* chip(std::size_t index) const { return chips_.at(index); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  Q_SIGNALS:
    void changed(QStringList selection);

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void clicked_chip(std::size_t index);
    void refresh();
    // Places the chips in lines of `width`; answers the height used.
    int place(int width, bool apply) const;

    std::vector<SelectOption> options_;
    std::vector<Chip*> chips_;
    QStringList selected_;
    bool multiple_ = false;
};

}  // namespace vorn_widgets::forms
