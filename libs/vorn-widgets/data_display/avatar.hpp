#pragma once
// The badge that stands for a person: their picture, an icon, or the initials of their name on a colour
// derived from the name, optionally ringed and with a status dot. A picture is shown only from a local file
// or inline image data ("data:image/png;base64,..."); a web address is never fetched (documents and peers
// carry such addresses, and fetching one tells a stranger who opened what), so the initials show instead.
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string_view>

#include "vorn-widgets/primitives/icon_name.hpp"
#include "vorn-widgets/primitives/image.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::data_display::avatar {

enum class AvatarSize : std::uint8_t { XSmall = 0, Small = 1, Medium = 2, Large = 3, XLarge = 4 };
enum class AvatarBadge : std::uint8_t { Success = 0, Warning = 1, Danger = 2, Subtle = 3 };

// 20, 24, 32, 40, 56 px.
int diameter(AvatarSize size);
// The identity colour's number, 0 to 7: h = h × 31 + b over the name's UTF-8 bytes, mod 8.
std::size_t identity_index(std::string_view name);
// The upper-cased first characters of the first and the last word (one word: its first character), with the
// full Unicode mapping ("ß" gives "SS"); empty for a blank name.
QString initials(const QString& name);

class Avatar : public QWidget {
  public:
    Avatar(std::string_view id, QString name, QWidget* parent = nullptr);

    // A file path, a file:// address or inline data; any other address shows the initials.
    void set_picture(std::optional<QString> source);
    void set_icon(std::optional<primitives::IconName> icon);
    void set_size(AvatarSize size);
    void set_square(bool square);
    void set_ring(bool ring);
    void set_ring_colour(std::optional<theme::Hsla> colour);
    void set_badge(std::optional<AvatarBadge> badge);

    // What the disc shows: the picture once decoded, the picture's loading box or `image-off` glyph until
    // then or when it cannot be read, else the icon, else the initials.
    enum class Shows { Picture, Placeholder, Icon, Initials };
    Shows shows() const;
    theme::Hsla identity_colour() const;
    // The badge's side, 0.28 × the diameter.
    qreal badge_side() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    class Dot;
    qreal radius() const;
    // The disc inside the ring.
    QRect inner() const;
    // Places the picture and the badge's dot for the size, shape and ring.
    void place();

    QString name_;
    primitives::image::Image* picture_ = nullptr;
    Dot* dot_ = nullptr;
    std::optional<primitives::IconName> icon_;
    AvatarSize size_ = AvatarSize::Small;
    bool square_ = false;
    bool ring_ = false;
    std::optional<theme::Hsla> ring_colour_;
    std::optional<AvatarBadge> badge_;
};

}  // namespace vorn_widgets::data_display::avatar
