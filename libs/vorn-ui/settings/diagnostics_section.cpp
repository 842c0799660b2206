// The Diagnostics section: what an export would include, the choice to remove paths and personal names, and
// the export to a file the user picks in the save panel.
#include "vorn-ui/settings/diagnostics_section.hpp"

#include <QFileDialog>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/storage.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-ui/settings/storage_section.hpp"
#include "vorn-ui/settings/window.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/feedback/messages.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/settings/section.hpp"

namespace fs = std::filesystem;

namespace vorn_ui::settings::diagnostics {

namespace {

constexpr std::string_view kKeyMask = "<key>";

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The standard base64 alphabet without its padding sign; mask_runs checks the "=" as the tail.
bool is_base64(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '/';
}

// Masks every run of `of` characters that is exactly `length` long (with `tail` after it, if given).
std::string mask_runs(const std::string& text, bool (*of)(char), std::size_t length, std::string_view tail) {
    // At the top of the loop everything before i is already in the output, masked or copied, and i
    // is never inside a run that has been looked at.
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!of(text[i])) {
            out += text[i++];
            continue;
        }
        // The run is taken to its full length first, so a run of 65 hexadecimal digits stays as it
        // is instead of having 64 of them masked.
        std::size_t end = i;
        while (end < text.size() && of(text[end])) ++end;
        // An empty tail matches everywhere, also at the end of the text, where substr gives an
        // empty view.
        const bool tailed = std::string_view(text).substr(end).starts_with(tail);
        if (end - i == length && tailed) {
            out += kKeyMask;
            // The tail belongs to the key: after 43 base64 characters and "=", the scan goes on at
            // the 45th character.
            end += tail.size();
        } else {
            out.append(text, i, end - i);
        }
        i = end;
    }
    return out;
}

// Returns at once; the answer comes from one of the dialog's two signals. The connections own
// copies of the answer callback, so a dialog destroyed with its parent before either signal drops
// them, which answer_once turns into a failure.
void file_dialog(QWidget* parent, const fs::path& folder, const QString& name,
                 std::function<void(SavePanelAnswer)> answer) {
    auto* dialog =
        new QFileDialog(parent, QString(), QString::fromStdString((folder / name.toStdString()).string()));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The dialog has no other owner that would delete it while the parent lives.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [answer](const QString& file) { answer(fs::path(file.toStdString())); });
    // Cancelling is an answer without a path, not a failure.
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [answer] { answer(std::nullopt); });
    dialog->open();
}

}  // namespace

namespace {

// Answers once; dropped unanswered, it answers with the panel's failure.
struct Reply {
    std::function<void(SavePanelAnswer)> answer;
    bool done = false;
    void give(SavePanelAnswer a) {
        if (done) return;
        // Set before the call, so that an answer given again from inside the callback is ignored.
        done = true;
        answer(std::move(a));
    }
    // Runs when the last copy of the wrapped function is gone. The check of answer covers a Reply
    // that was never given a callback, as calling an empty function would throw.
    ~Reply() {
        if (!done && answer)
            answer(vorn::fail(vorn::ErrorKind::Other, "the save panel closed without an answer"));
    }
};

}  // namespace

// std::function copies its target, so a flag held in the lambda would exist once per copy. The
// shared Reply gives all copies one flag and one destructor.
std::function<void(SavePanelAnswer)> answer_once(std::function<void(SavePanelAnswer)> answer) {
    auto reply = std::make_shared<Reply>();
    reply->answer = std::move(answer);
    return [reply](SavePanelAnswer a) { reply->give(std::move(a)); };
}

// Returned by reference so that assigning to it replaces the panel for all later exports.
SavePanel& save_panel() {
    static SavePanel panel = file_dialog;
    return panel;
}

std::string without_secrets(std::string text, const std::optional<fs::path>& home) {
    // 32 bytes are 64 hexadecimal digits, two for each byte.
    text = mask_runs(text, is_hex, 64, "");
    // In base64, 32 bytes are ten groups of three and two bytes left over: 40 characters, then 3
    // more and one "=", hence 43 with a tail.
    text = mask_runs(text, is_base64, 43, "=");
    if (home) {
        // Trailing slashes go, so that "/home/ann/" also matches a mention of "/home/ann". A home
        // of just "/" is left out below, since it would replace every slash in the text. The
        // search starts from the beginning each time and still ends, because the replacement holds
        // no slash and so cannot match an absolute folder again.
        std::string h = home->string();
        while (h.size() > 1 && h.ends_with('/')) h.pop_back();
        if (h.size() > 1)
            for (std::size_t at; (at = text.find(h)) != std::string::npos;)
                text.replace(at, h.size(), "<path>");
    }
    return text;
}

vorn::Status write_export(const fs::path& path, std::string_view text) {
    // A bare file name such as "out.txt" has an empty parent, which means the current folder.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // The temporary file sits in the target's folder because a rename works only within one file
    // system.
    auto temp = vorn_platform::storage::temp_file_in(folder, ".tmp", "", 6);
    if (!temp) return vorn::fail(temp.error());
    if (auto w = temp->write_all(text); !w) return w;
    // The data reaches the disk before the rename; the other way round, a power loss could leave
    // the final name on an incomplete file.
    if (auto s = temp->sync(); !s) return s;
    return temp->persist(path);
}

}  // namespace vorn_ui::settings::diagnostics

namespace vorn_ui::settings::window {

namespace {

constexpr std::string_view kDiagnosticsSectionTarget = "vorn_ui::settings::diagnostics";

namespace pd = vorn_platform::diagnostics;
namespace dg = vorn_ui::settings::diagnostics;

// The file name alone decides the title: "vorn.log" is the log, and any other part is shown as a
// crash file under its own name.
QString part_label(const DiagnosticsPart& part) {
    const std::string name = part.first.filename().string();
    const QString title = name == "vorn.log" ? tx("settings.diagnostics.log")
                                             : tx("settings.diagnostics.crash", {{"name", name}});
    const std::string size = std::to_string(storage::kib_rounded_up(part.second)) + " KB";
    const std::string t = title.toStdString();
    return tx("settings.diagnostics.size", {{"name", t}, {"size", size}});
}

// Picks the first usable of three folders: Documents, a non-empty TMPDIR, then "/tmp".
fs::path start_folder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Documents may be named but not exist. With an error code the check answers false on a
    // failure instead of throwing.
    std::error_code ec;
    if (!docs.isEmpty() && fs::is_directory(docs.toStdString(), ec)) return docs.toStdString();
    if (auto tmp = vorn_platform::env::env_string("TMPDIR"); tmp && !tmp->empty()) return *tmp;
    return "/tmp";
}

// Runs on a pool thread and touches no widget: names are gathered first, then the report is built,
// masked and written, and the first failure ends the job before a file is made.
vorn::Status export_job(vorn::AppKind app, const std::vector<DiagnosticsPart>& parts, const fs::path& path,
                        bool redact) {
    // No value means that nothing is redacted, which differs from an empty list of names.
    std::optional<std::vector<std::string>> names;
    if (redact) {
        auto found = pd::diagnostics_names();
        // Without the names a redacted export would still contain them, so it fails instead.
        if (!found) return vorn::fail(found.error());
        names = std::move(*found);
    }
    auto report = pd::diagnostics_report(app, parts, names);
    if (!report) return vorn::fail(report.error());
    // The key never leaves in any form; the home folder goes with the other paths when redacting.
    std::optional<fs::path> home;
    if (redact) home = vorn_platform::env::home_dir();
    return dg::write_export(path, dg::without_secrets(std::move(*report), home));
}

}  // namespace

// The files are listed off the UI thread, and the result is stored and drawn back on it. The task
// is bound to the view, so the callback gets a live one.
void SettingsView::load_diagnostics() {
    vorn_qt::spawn(vorn_qt::general_pool(), [app = app] { return pd::diagnostics_log(app); })
        .then(
            this,
            [](SettingsView* view, vorn::Result<pd::DiagnosticsInput> parts) {
                if (parts)
                    view->diagnostics = std::move(*parts);
                else
                    view->diagnostics = Unreadable{parts.error().message};
                view->render();
            },
            [] {});
}

void SettingsView::set_redact(bool on) {
    redact = on;
    // The section is rebuilt, and its new switch reads the value just stored.
    render();
}

void SettingsView::export_diagnostics() {
    const auto* listed = std::get_if<std::vector<DiagnosticsPart>>(&diagnostics);
    // While the list is loading or unreadable there is nothing to export.
    if (!listed) return;
    // What is exported is what was shown when Export was pressed.
    auto parts = *listed;
    // Copied like the parts: a switch toggled while the save panel is open does not change this
    // export.
    const bool redacting = redact;
    const std::string name = std::string(vorn::display_name(app)) + "-diagnostics.txt";
    // The panel can outlive the settings window, so the callback may not rely on a bare this.
    QPointer<SettingsView> self(this);
    dg::save_panel()(
        this, start_folder(), QString::fromStdString(name),
        dg::answer_once([self, parts = std::move(parts), redacting, app = app](dg::SavePanelAnswer answer) {
            // The answer has two layers: an error is a failed panel, a value without a path is a
            // cancel, and only a value with a path starts the job. The first two are logged and
            // leave the window as it is.
            if (!answer) {
                vorn_platform::logging::error(kDiagnosticsSectionTarget, "settings: the save panel failed: {}",
                                              answer.error().message);
                return;
            }
            if (!*answer) {
                vorn_platform::logging::info(kDiagnosticsSectionTarget, "settings: diagnostics export cancelled");
                return;
            }
            const fs::path path = **answer;
            // The job holds copies only, so it can finish after the view is gone.
            auto job = vorn_qt::spawn(vorn_qt::general_pool(), [app, parts, path, redacting] {
                return export_job(app, parts, path, redacting);
            });
            if (!self) return;  // the file is still written; nobody is told
            // From here the view is the context of the callback, which sets the notice on the UI
            // thread and draws it.
            std::move(job).then(
                self.data(),
                [path, redacting](SettingsView* view, vorn::Status done) {
                    if (done) {
                        vorn_platform::logging::info(kDiagnosticsSectionTarget, "settings: diagnostics exported, redacted {}",
                                                     redacting ? "true" : "false");
                        view->export_notice =
                            ExportNotice{vorn_widgets::feedback::MessageKind::Success,
                                         tx("settings.diagnostics.saved", {{"path", path.string()}})};
                    } else {
                        view->export_notice = ExportNotice{
                            vorn_widgets::feedback::MessageKind::Danger,
                            tx("settings.diagnostics.failed", {{"error", done.error().message}})};
                    }
                    view->render();
                },
                [] {});
        }));
}

// Builds fresh widgets from the view's fields on each call, so whatever must survive a render
// (diagnostics, redact, export_notice) lives in the view and not in a widget.
QWidget* SettingsView::diagnostics_section() {
    using vorn_widgets::settings::section::SettingsRow;
    auto* section = new vorn_widgets::settings::section::SettingsSection(tx("settings.diagnostics"));
    auto* list = new QWidget;
    vorn_qt::ids::set_id(list, "settings-parts");
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    std::vector<QString> texts;
    // While neither alternative is held, the list stays empty and only the row's title shows.
    if (const auto* parts = std::get_if<std::vector<DiagnosticsPart>>(&diagnostics)) {
        for (const auto& part : *parts) texts.push_back(part_label(part));
        // An empty list gets a line of its own, so that it looks different from one still loading.
        if (parts->empty()) texts.push_back(tx("settings.diagnostics.none"));
    } else if (const auto* failed = std::get_if<Unreadable>(&diagnostics)) {
        texts.push_back(tx("settings.diagnostics.failed", {{"error", failed->error}}));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto* line =
            new vorn_widgets::primitives::ToneLabel(texts[i], &vorn_widgets::theme::Palette::fg_muted, 12);
        // The index gives every line a distinct name, even where two parts have the same text.
        line->setObjectName(vorn_qt::ids::indexed("settings-part", i));
        lines->addWidget(line);
    }
    section->row(new SettingsRow(tx("settings.diagnostics.included"), std::nullopt, list));

    auto* redacting = new vorn_widgets::forms::Switch("settings-redact", redact);
    redacting->set_accessible_label(tx("settings.diagnostics.redact"));
    connect(redacting, &vorn_widgets::forms::Switch::toggled, this, [this](bool on) { set_redact(on); });
    section->row(new SettingsRow(tx("settings.diagnostics.redact"), std::nullopt, redacting));

    auto* button = new vorn_widgets::buttons::Button("settings-export", tx("settings.diagnostics.export"));
    button->set_variant(vorn_widgets::buttons::ButtonVariant::Outlined);
    const auto* parts = std::get_if<std::vector<DiagnosticsPart>>(&diagnostics);
    // Stricter than the check in export_diagnostics, which would let an empty list through.
    button->set_disabled(!parts || parts->empty());
    connect(button, &vorn_widgets::buttons::Button::clicked, this, [this] { export_diagnostics(); });
    section->row(new SettingsRow(tx("settings.diagnostics.export"), std::nullopt, button));

    // The outcome of the last finished export stays until the next one replaces it; a cancelled
    // panel does not clear it.
    if (export_notice)
        section->row(new vorn_widgets::feedback::Banner("settings-export-status", export_notice->text,
                                                        export_notice->kind));
    return section;
}

}  // namespace vorn_ui::settings::window
