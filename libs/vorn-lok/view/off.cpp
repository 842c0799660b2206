#include "vorn-lok/view/off.hpp"

#include "vorn-lok/values.hpp"

namespace vorn_lok::view::off {

namespace logging = vorn_platform::logging;

vorn::Result<StyleLists> style_list_job(client::WorkerLock& lock, const client::DocHandle& doc) {
    return lock.with([&](auto& client) -> vorn::Result<StyleLists> {
        auto reply = doc.command_values(*client, ".uno:StyleApply");
        if (!reply) return vorn::fail(std::move(reply.error()));
        StyleLists lists;
        for (auto [family, list] : {std::pair{"2", &lists.paragraph}, std::pair{"1", &lists.character},
                                    std::pair{"8", &lists.page}}) {
            auto names = values::read_style_families(*reply, family);
            if (!names) return vorn::fail(std::move(names.error()));
            *list = std::move(*names);
        }
        return lists;
    });
}

vorn::Result<std::vector<std::string>> font_list_job(client::WorkerLock& lock, const client::DocHandle& doc) {
    return lock.with([&](auto& client) -> vorn::Result<std::vector<std::string>> {
        auto reply = doc.command_values(*client, ".uno:CharFontName");
        if (!reply) return vorn::fail(std::move(reply.error()));
        return values::read_font_list(*reply);
    });
}

vorn::Result<ReviewLists> review_lists_job(client::WorkerLock& lock, const client::DocHandle& doc) {
    return lock.with([&](auto& client) -> vorn::Result<ReviewLists> {
        auto notes = doc.command_values(*client, ".uno:ViewAnnotations");
        if (!notes) return vorn::fail(std::move(notes.error()));
        auto comments = review::read_comments(*notes);
        if (!comments) return vorn::fail(std::move(comments.error()));
        auto changes = doc.command_values(*client, ".uno:AcceptTrackedChanges");
        if (!changes) return vorn::fail(std::move(changes.error()));
        auto redlines = review::read_redlines(*changes);
        if (!redlines) return vorn::fail(std::move(redlines.error()));
        return ReviewLists{std::move(*comments), std::move(*redlines)};
    });
}

vorn::Result<NavigatorLists> navigator_lists_job(client::WorkerLock& lock, const client::DocHandle& doc) {
    return lock.with([&](auto& client) -> vorn::Result<NavigatorLists> {
        auto headings = doc.command_values(*client, ".uno:Outline");
        if (!headings) return vorn::fail(std::move(headings.error()));
        auto outline = review::read_outline(*headings);
        if (!outline) return vorn::fail(std::move(outline.error()));
        auto marks = doc.command_values(*client, ".uno:Bookmarks");
        if (!marks) return vorn::fail(std::move(marks.error()));
        auto bookmarks = review::read_bookmarks(*marks);
        if (!bookmarks) return vorn::fail(std::move(bookmarks.error()));
        return NavigatorLists{std::move(*outline), std::move(*bookmarks)};
    });
}

vorn::Result<review::DocumentCounts> word_count_job(client::WorkerLock& lock, const client::DocHandle& doc) {
    return lock.with([&](auto& client) -> vorn::Result<review::DocumentCounts> {
        auto reply = doc.command_values(*client, ".uno:WordCount");
        if (!reply) return vorn::fail(std::move(reply.error()));
        return review::read_statistics(*reply);
    });
}

QThreadPool& read_pool() {
    // Never destroyed: the synchronizer waits for the reads at quit, after which no job runs.
    static auto* pool = new vorn_qt::SerialPool("vorn-lok-reads");
    return *pool;
}

void log_outlived() { logging::info(kTarget, "lok: a read outlived its reader"); }

}  // namespace vorn_lok::view::off
