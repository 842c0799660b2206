#pragma once
// The strip a window shows while a newer release is offered, downloading or downloaded: the message of the
// state, its button (Download, Restart to update) when the owner gave a handler, an optional dismiss button
// and, while downloading, a progress bar along the bottom edge.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string_view>

class QLabel;
class QHBoxLayout;

namespace vorn_widgets::motion {
class ProgressBar;
}

namespace vorn_widgets::feedback {

enum class UpdateState : std::uint8_t { Available, Downloading, Ready };

class UpdateBanner : public QWidget {
  public:
    UpdateBanner(std::string_view id, QString version, QWidget* parent = nullptr);

    void set_on_download(std::function<void()> handler);
    void set_on_restart(std::function<void()> handler);
    void set_on_dismiss(std::function<void()> handler);
    // `progress` (0..1) counts only while downloading.
    void set_state(UpdateState state, float progress = 0);

    QString message() const;
    // The percent shown while downloading: the progress × 100, halves away from zero.
    static long percent(float progress) { return std::lround(progress * 100.0f); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void refresh();
    QString version_;
    UpdateState state_ = UpdateState::Available;
    float progress_ = 0;
    std::function<void()> on_download_, on_restart_, on_dismiss_;
    QHBoxLayout* row_;
    QLabel* message_;
    QWidget* button_ = nullptr;
    QWidget* dismiss_ = nullptr;
    motion::ProgressBar* bar_ = nullptr;
};

}  // namespace vorn_widgets::feedback
