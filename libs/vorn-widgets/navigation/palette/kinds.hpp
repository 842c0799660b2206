#pragma once
// The command palette: a modal panel over a scrim in which the user types part of a command's name and runs
// it with the keyboard or the mouse. The owner gives the groups of commands and the recently used ids,
// opens it, and deletes it (deleteLater) when asked to close; the palette hands focus back before it asks.
//
//     auto* palette = new CommandPalette("command-palette", [this] { close_palette(); }, window);
//     palette->group("File", {{"office::Save", "Save", "secondary-s"}});
//     palette->set_recent(recent_ids);
//     palette->set_on_pick([this](const std::string& id) { run(id); });
//     palette->open();
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/motion/animation.hpp"
#include "vorn-widgets/navigation/palette/palette.hpp"

namespace vorn_widgets::forms::text {
class TextInput;
}
namespace vorn_widgets::layout::scroll {
class ScrollArea;
}
namespace vorn_widgets::primitives {
class Backdrop;
namespace focus {
class FocusScope;
class Takeover;
}  // namespace focus
}  // namespace vorn_widgets::primitives

namespace vorn_widgets::navigation::palette {

// What survives between changes of the list: the query the cursor was last reset for and the cursor's row
// (which may lie past the rows; readers hold it to the last).
struct Cursor {
    std::optional<std::string> query;
    std::size_t index = 0;
};

namespace kinds {

class PaletteList;

class CommandPalette : public QWidget {
  public:
    CommandPalette(std::string_view id, std::function<void()> on_close, QWidget* from);
    ~CommandPalette() override;

    void group(std::string title, std::vector<PaletteEntry> entries);
    void set_recent(std::vector<std::string> ids);
    void set_on_pick(std::function<void(const std::string& id)> on_pick) { on_pick_ = std::move(on_pick); }
    // Raises the palette over its scrim, fades it in and focuses the query field.
    void open();

    forms::text::TextInput* query() const { return query_; }
    const std::vector<PaletteSection>& sections() const { return sections_; }
    const Cursor& cursor() const { return cursor_; }
    // The highlighted row: the cursor held to the last row; none without rows.
    std::optional<std::size_t> highlighted() const;
    layout::scroll::ScrollArea* list() const { return list_; }
    // Where row `row` lies in the list's content, for pointing at it.
    QRect row_rect(std::size_t row) const;

    static constexpr int panel_width = 600;   // 37.5 rem
    static constexpr int panel_height = 400;  // 25 rem

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class PaletteList;
    void rebuild();
    void step(int by);
    void hover(std::size_t row);
    void pick(std::size_t row);
    void close();
    void mark_highlight();

    std::string id_;
    std::function<void()> on_close_;
    std::function<void(const std::string&)> on_pick_;
    QPointer<QWidget> from_;
    std::vector<PaletteGroup> groups_;
    std::vector<std::string> recent_;
    std::vector<PaletteSection> sections_;
    Cursor cursor_;
    bool closed_ = false;

    QWidget* frame_;
    primitives::focus::FocusScope* scope_;
    primitives::focus::Takeover* takeover_;
    QWidget* rise_;
    motion::Animation entry_;
    forms::text::TextInput* query_;
    layout::scroll::ScrollArea* list_;
    PaletteList* content_;
    primitives::Backdrop* backdrop_ = nullptr;
};

}  // namespace kinds
}  // namespace vorn_widgets::navigation::palette
