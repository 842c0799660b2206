#include "vorn-widgets/i18n/builtin.hpp"

#include <array>
#include <string>

#include "vorn-base/contract.hpp"

namespace vorn_widgets::i18n::builtin {

namespace {

struct Entry {
    std::string_view key;
    std::string_view en_us;
    std::string_view zh_cn;  // empty: the en-US text
};

// The kit's own texts, one entry per key, the same key order in both languages.
constexpr std::array<Entry, 142> table = {{
    {"palette.command.placeholder", "Type a command", "输入命令"},
    {"palette.command.empty", "No matching commands", "没有匹配的命令"},
    {"palette.recent", "Recent", "最近"},
    {"palette.open.placeholder", "Go to file", "转到文件"},
    {"palette.open.idle", "Type part of a file name", "输入文件名的一部分"},
    {"palette.open.empty", "No matching files", "没有匹配的文件"},
    {"palette.switch.placeholder", "Switch to", "切换到"},
    {"palette.switch.empty", "Nothing open by that name", "没有以此名字打开的"},
    {"palette.search.placeholder", "Search everything", "搜索全部"},
    {"palette.search.idle", "Type to search", "输入以搜索"},
    {"palette.search.empty", "Nothing found for “{query}”", "没有找到“{query}”"},
    {"palette.symbol.placeholder", "Go to a symbol", "转到符号"},
    {"palette.symbol.empty", "No matching symbols", "没有匹配的符号"},
    {"palette.project.placeholder", "Switch to a project", "切换项目"},
    {"palette.project.empty", "No matching projects", "没有匹配的项目"},
    {"palette.project.pin", "Pin", "置顶"},
    {"palette.project.unpin", "Unpin", "取消置顶"},
    {"palette.project.remove", "Remove from recent", "从最近中移除"},
    {"palette.branch.placeholder", "Switch to a branch, or name a new one", "切换分支，或输入新分支名"},
    {"palette.branch.local", "Local", "本地"},
    {"palette.branch.remote", "Remote", "远程"},
    {"palette.branch.create", "Create branch “{query}”", "创建分支“{query}”"},
    {"palette.branch.empty", "No branch fits", "没有匹配的分支"},
    {"palette.branch.switch", "Switch to it", "切换过去"},
    {"palette.branch.delete", "Delete", "删除"},
    {"palette.history.placeholder", "Search past commands", "搜索历史命令"},
    {"palette.history.empty", "No past command fits", "没有匹配的历史命令"},
    {"dialog.cancel", "Cancel", "取消"},
    {"dialog.close", "Close", "关闭"},
    {"state.unavailable", "Unavailable", "不可用"},
    {"templates.find", "Find a template", "查找模板"},
    {"templates.all", "All", "全部"},
    {"templates.list", "Templates", "模板"},
    {"templates.use", "Use template", "使用模板"},
    {"templates.none", "No template matches", "没有匹配的模板"},
    {"markdown.picture.web", "Not loaded from the web", "未从网络载入"},
    {"markdown.picture.folder", "No folder to find it in", "没有可找的文件夹"},
    {"comments.reply", "Reply", "回复"},
    {"update.title", "Software Update", "软件更新"},
    {"update.available", "Version {version} is available.", "{version} 版可以更新。"},
    {"update.downloading", "Downloading {version}… {percent}%", "正在下载 {version}… {percent}%"},
    {"update.ready", "Version {version} is ready.", "{version} 版已下载好。"},
    {"update.download", "Download", "下载"},
    {"update.restart", "Restart to update", "重新启动以更新"},
    {"update.later", "Later", "以后"},
    {"update.headline.available", "{name} {version} is available", "{name} {version} 可以更新"},
    {"update.headline.ready", "{name} {version} is ready", "{name} {version} 已下载好"},
    {"update.current", "You have {current}.", "当前为 {current}。"},
    {"comments.resolve", "Resolve", "解决"},
    {"comments.reopen", "Reopen", "重新打开"},
    {"comments.open", "Open {n}", "未解决 {n}"},
    {"comments.resolved", "Resolved {n}", "已解决 {n}"},
    {"comments.none_open", "No open comments", "没有未解决的批注"},
    {"comments.none_resolved", "Nothing resolved yet", "还没有已解决的批注"},
    {"comments.none", "No comments", "没有批注"},
    {"comments.list", "Comments", "批注"},
    {"time.now", "just now", "刚刚"},
    {"time.ago", "{span} ago", "{span}前"},
    {"time.in", "in {span}", "{span}后"},
    {"time.minute.one", "{n} minute", "{n} 分钟"},
    {"time.minute.other", "{n} minutes", "{n} 分钟"},
    {"time.hour.one", "{n} hour", "{n} 小时"},
    {"time.hour.other", "{n} hours", "{n} 小时"},
    {"time.day.one", "{n} day", "{n} 天"},
    {"time.day.other", "{n} days", "{n} 天"},
    {"time.month.one", "{n} month", "{n} 个月"},
    {"time.month.other", "{n} months", "{n} 个月"},
    {"time.year.one", "{n} year", "{n} 年"},
    {"time.year.other", "{n} years", "{n} 年"},
    {"pagination.previous", "Previous page", "上一页"},
    {"pagination.next", "Next page", "下一页"},
    {"pagination.jump", "Go to", "跳至"},
    {"signature.here", "Sign here", "在此签名"},
    {"signature.clear", "Clear", "清除"},
    {"git.changes.conflicted", "Conflicts", "冲突"},
    {"git.changes.staged", "Staged changes", "已暂存"},
    {"git.changes.unstaged", "Changes", "改动"},
    {"git.changes.untracked", "Untracked", "未跟踪"},
    {"git.changes.ignored", "Ignored", "已忽略"},
    {"git.changes.open", "Open file", "打开文件"},
    {"git.changes.discard", "Discard changes", "丢弃改动"},
    {"git.changes.stage", "Stage", "暂存"},
    {"git.changes.unstage", "Unstage", "取消暂存"},
    {"git.changes.stage_all", "Stage all", "全部暂存"},
    {"git.changes.unstage_all", "Unstage all", "全部取消暂存"},
    {"git.diff.unified", "Unified", "行内"},
    {"git.diff.split", "Split", "并排"},
    {"git.diff.unchanged.one", "{n} unchanged line", "{n} 行未改动"},
    {"git.diff.unchanged.other", "{n} unchanged lines", "{n} 行未改动"},
    {"git.commit.commit_to", "Commit to {branch}", "提交到 {branch}"},
    {"git.commit.amend_to", "Amend {branch}", "修改 {branch} 的最近提交"},
    {"git.commit.amend", "Amend last commit", "修改最近一次提交"},
    {"git.merge.conflict", "Conflict {n}", "冲突 {n}"},
    {"git.merge.took", "Conflict {n} took {side}", "冲突 {n} 取了{side}"},
    {"git.merge.ours", "ours", "当前侧"},
    {"git.merge.theirs", "theirs", "另一侧"},
    {"git.merge.both", "both", "两侧"},
    {"git.merge.take_ours", "Take ours", "取当前侧"},
    {"git.merge.take_theirs", "Take theirs", "取另一侧"},
    {"git.merge.take_both", "Take both", "取两侧"},
    {"git.merge.accept_current", "Accept current", "接受当前"},
    {"git.merge.accept_incoming", "Accept incoming", "接受传入"},
    {"git.merge.accept_both", "Accept both", "接受两者"},
    {"git.stash.apply", "Apply", "应用"},
    {"git.stash.pop", "Pop", "弹出"},
    {"git.stash.drop", "Drop", "删除"},
    {"git.stash.on", "{message} · on {branch}", "{message} · 在 {branch}"},
    {"theme.light", "Light", "浅色"},
    {"theme.dark", "Dark", "深色"},
    {"theme.system", "System", "跟随系统"},
    {"select.placeholder", "Choose…", "请选择…"},
    {"input.clear", "Clear", "清除"},
    {"input.show_password", "Show password", "显示密码"},
    {"input.hide_password", "Hide password", "隐藏密码"},
    {"completion.empty", "No suggestions", "没有建议"},
    {"builder.remove", "Remove", "移除"},
    {"tabs.unpin", "Unpin", "取消固定"},
    {"find.none", "No results", "无结果"},
    {"find.at", "{at} of {total}", "第 {at} 项，共 {total} 项"},
    {"find.found", "{total} found", "找到 {total} 项"},
    {"find.fold", "Toggle replace", "切换替换"},
    {"find.case", "Match case", "区分大小写"},
    {"find.word", "Whole word", "全字匹配"},
    {"find.regex", "Regular expression", "使用正则表达式"},
    {"find.previous", "Previous match", "上一个匹配项"},
    {"find.next", "Next match", "下一个匹配项"},
    {"find.replace", "Replace", "替换"},
    {"find.replace_all", "Replace all", "全部替换"},
    {"builder.add_rule", "Add rule", "添加规则"},
    {"builder.all", "Match all", "满足全部"},
    {"builder.any", "Match any", "满足任一"},
    {"builder.add_sort", "Add sort", "添加排序"},
    {"builder.up", "Ascending", "升序"},
    {"builder.down", "Descending", "降序"},
    {"builder.test.contains", "contains", "包含"},
    {"builder.test.equals", "is", "等于"},
    {"builder.test.not_equals", "is not", "不等于"},
    {"builder.test.above", "is above", "大于"},
    {"builder.test.below", "is below", "小于"},
    {"builder.test.empty", "is empty", "为空"},
    {"theme.size.reset", "Back to the default size", "恢复默认大小"},
    {"theme.size.sample", "The quick brown fox jumps over the lazy dog.",
     "天地玄黄，宇宙洪荒。The quick brown fox."},
}};

}  // namespace

std::size_t size() { return table.size(); }
std::string_view key_at(std::size_t i) { return table[i].key; }

std::string_view message(std::string_view tag, std::string_view key) {
    if (tag == "zh-CN")
        for (const Entry& e : table)
            if (e.key == key && !e.zh_cn.empty()) return e.zh_cn;
    for (const Entry& e : table)
        if (e.key == key) return e.en_us;
    vorn::contract_stop("no builtin message " + std::string(key));
}

}  // namespace vorn_widgets::i18n::builtin
