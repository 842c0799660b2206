#pragma once
// `TextInput`: the single-line or multi-line text field every part of the window process types into. It owns
// the editing state (`TextModel`), lays out and paints it (`TextInputElement`), answers the keys of the
// "VornInput" context (see actions.hpp), the mouse, the clipboard and input methods, and tells its owners
// through `input_event` (Changed, Submitted, Focused, Blurred), delivered after the edit that caused it.
//
//     auto* field = new TextInput(parent);
//     field->set_placeholder("Name");
//     connect(field, &TextInput::input_event, this, [field](TextInputEvent e) { ... field->text() ... });
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/forms/text/edit.hpp"
#include "vorn-widgets/forms/text/element.hpp"

namespace vorn_widgets::forms::text {

class TextInput : public QWidget {
    Q_OBJECT
  public:
    explicit TextInput(QWidget* parent = nullptr);
    // The number of this input among all made in the process (from 1): ids derived from it never clash.
    std::uint64_t entity() const { return entity_; }

    // The committed value (an open composition is not part of it).
    const std::string& text() const { return model_.text(); }
    // Sets the whole value from program code (filter, maximum length and transform apply; emits Changed).
    void set_text(std::string_view text);
    void select_range(std::size_t start, std::size_t end);

    // Options; the next paint shows them.
    void set_placeholder(std::string text);
    void set_label(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    const std::string& label() const { return label_; }
    // Multi-line between `min_rows` and `max_rows` line heights (min above max stops the program at layout).
    void set_multi_line(std::optional<Rows> rows);
    void set_masked(bool masked);
    void set_disabled(bool disabled);
    void set_max_length(std::optional<std::size_t> max);
    void set_char_filter(CharFilter filter);
    // Digits, ",", "-", "." and U+2212 only.
    void set_numeric_filter() { set_char_filter(numeric_char); }
    void set_transform(Transform transform);
    void set_highlighter(Highlighter highlighter);

    // Runs `f` as one update of the input: the events it causes are delivered when it returns.
    void edit(const std::function<void(TextModel&)>& f);
    const TextModel& model() const { return model_; }
    // The element's geometry, laid out for the current state first when the input is visible.
    const TextInputElement& element() const;
    std::size_t vertical_target(bool down) const;
    std::size_t index_for_point(QPointF point) const;
    // Logs "text input: submitted" and emits Submitted.
    void submit();
    bool focused() const { return focused_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Input methods ask with an argument through QInputMethod::queryFocusObject: the UTF-16 offset under a
    // point (widget coordinates) for Qt::ImCursorPosition; every other query as without one.
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  Q_SIGNALS:
    void input_event(vorn_widgets::forms::text::TextInputEvent event);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void inputMethodEvent(QInputMethodEvent*) override;

  private:
    ElementStyle style() const;
    void ensure_layout() const;
    void dirty();
    void flush();
    void start_blink(std::uint64_t epoch);
    void run_blink(std::uint64_t task, std::uint64_t epoch);
    void refresh_accessibility();
    int click_count(QPointF at);

    TextModel model_;
    mutable TextInputElement element_;
    mutable bool layout_dirty_ = true;
    std::string placeholder_;
    std::string label_;
    Highlighter highlighter_;
    bool focused_ = false;
    int depth_ = 0;
    std::vector<TextInputEvent> pending_;
    std::uint64_t blink_task_ = 0;
    std::uint64_t next_task_ = 0;
    std::chrono::nanoseconds last_click_at_{0};
    QPointF last_click_pos_;
    int clicks_ = 0;
    std::uint64_t entity_;
};

}  // namespace vorn_widgets::forms::text
