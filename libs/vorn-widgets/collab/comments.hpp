#pragma once
// One thread of document comments as a card: the quoted excerpt, a resolve or reopen button, the comments
// (avatar, author, relative time, body, reactions) and, for an open thread that is given one, the reply box:
//
//     auto* card = new CommentThread("thread-7", data, list);
//     card->set_active(true);
//     card->set_reply(reply_input, [this] { send_reply(); });
//     card->on_resolve([this](bool resolved) { set_resolved("7", resolved); });
//
// The card never changes its data: every action is reported through a handler, and the owner applies the
// change and builds the card again.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/collab/reactions.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"

namespace vorn_widgets::buttons {
class Button;
}

namespace vorn_widgets::collab::comments {

using reactions::Reaction;

struct CommentAuthor {
    QString id;
    QString name;
    // A local file, a file:// address or inline image data; a web address is never fetched (the initials
    // show instead).
    std::optional<QString> image;
    // For the owner's own use; the cards never read them.
    std::optional<QString> note;
    std::uint64_t number = 0;
};

struct Comment {
    std::vector<Reaction> reactions;
    CommentAuthor author;
    QString body;  // plain text
    std::chrono::system_clock::time_point time;
};

struct CommentThreadData {
    std::vector<Comment> comments;  // the opening comment first, then the replies in order
    QString id;                     // unique among the threads of one list
    std::optional<QString> quote;   // the commented document text
    bool resolved = false;
};

// A comment as a document stores it: its own id and the id of the comment it answers (empty for none).
struct PostedComment {
    QString id;
    QString parent;
    Comment comment;
    bool resolved = false;
};

// The threads of a document's comments, in the order of their opening comments, each with its opening
// comment first and then its replies in document order. A comment opens a thread of its own when it answers
// none, answers an id that no comment has, or stands in a loop of answers; any other comment joins the
// thread its chain of answers leads to. A thread takes its id and resolved flag from its opening comment.
std::vector<CommentThreadData> group_threads(const std::vector<PostedComment>& comments);

using SendHandler = std::function<void()>;

// The reply row ("reply"): the owner's text input in a small frame and the "send" button, disabled while the
// text is empty once trimmed. Enter in the input is caught before the input sees it: it sends when the
// trimmed text is not empty and does nothing otherwise. The owner reads, sends and clears its own text.
class Reply : public QWidget {
    Q_OBJECT
  public:
    Reply(std::string_view id, forms::text::TextInput* input, SendHandler send, QWidget* parent = nullptr);
    // Hands the input back to no parent, so the owner's input outlives the row.
    ~Reply() override;

    // Gives the input the keyboard once the row shows: the owner was typing in it when the row was rebuilt.
    void keep_focus();

    buttons::Button* send_button() const { return send_; }
    forms::text::TextInput* input() const { return input_; }
    // The input's text with white space trimmed at both ends is empty.
    bool empty() const;

  protected:
    void showEvent(QShowEvent*) override;

  private:
    void send();
    void refresh();
    QPointer<forms::text::TextInput> input_;
    bool refocus_ = false;
    SendHandler send_handler_;
    buttons::Button* send_;
};

class CommentThread : public QWidget {
    Q_OBJECT
  public:
    using ResolveHandler = std::function<void(bool resolved)>;
    using ReactHandler = std::function<void(std::size_t comment, const QString& emoji)>;

    CommentThread(std::string_view id, CommentThreadData data, QWidget* parent = nullptr);

    void set_active(bool active);
    void set_reply(forms::text::TextInput* input, SendHandler send);
    void on_resolve(ResolveHandler handler);
    void on_react(ReactHandler handler);

    const CommentThreadData& data() const { return data_; }
    bool active() const { return active_; }
    // The "resolve" button when a resolve handler is set.
    buttons::Button* resolve_button() const { return resolve_; }
    // The reply row when the thread is open and a reply pair is set.
    Reply* reply() const { return reply_; }
    // Comment n's reaction row ("reactions-{n}") when it has one.
    reactions::Reactions* reactions(std::size_t comment) const;
    QWidget* body(std::size_t comment) const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    // Builds the card's content afresh from the data and the options.
    void rebuild();

    CommentThreadData data_;
    bool active_ = false;
    QPointer<forms::text::TextInput> reply_input_;
    SendHandler send_;
    ResolveHandler resolve_handler_;
    ReactHandler react_handler_;
    QWidget* content_ = nullptr;
    buttons::Button* resolve_ = nullptr;
    Reply* reply_ = nullptr;
    std::vector<reactions::Reactions*> reactions_;
    std::vector<QWidget*> bodies_;
};

}  // namespace vorn_widgets::collab::comments
