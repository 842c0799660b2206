// What a failed save tells the person: a system call's error reads as its cause in the person's language,
// the engine's own texts stand, and a refusal names the refusing state as the tab shows it.
#include "vorn-office/save/save_flow.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "vorn-widgets/i18n/builtin.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace {

namespace kit = vorn_widgets::i18n;
using vorn_files::session::SessionStatus;
using vorn_office::save::refusing_state_label;
using vorn_office::save::save_error_text;

// Each test picks its language through use(), and TearDown uninstalls it again so that the
// installed catalogs do not carry over into the next test.
class SaveText : public ::testing::Test {
  protected:
    void TearDown() override { kit::uninstall(); }
    static void use(std::string_view tag) {
        // Whatever is installed goes first, so use() starts from the same state wherever a test
        // calls it.
        kit::uninstall();
        kit::install(kit::I18n(tag)
                         .catalog("en-US", kit::builtin::catalog("en-US"))
                         .catalog("zh-CN", kit::builtin::catalog("zh-CN")));
    }
};

TEST_F(SaveText, ASystemErrorReadsAsItsCauseAndAnEngineTextStands) {
    use("en-US");
    // Each row pairs an errno value with the whole sentence expected, file name included. EIO gets
    // the general wording, while the other four name a cause the person can act on.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {EACCES, "ch1.docx did not save: you are not allowed to write there"},
        {ENOSPC, "ch1.docx did not save: the disk is full"},
        {ENOENT, "ch1.docx did not save: its folder is not there any more; Save As keeps it elsewhere"},
        {EROFS, "ch1.docx did not save: the disk does not allow writing"},
        {EIO, "ch1.docx did not save: the file could not be written"},
    };
    for (const auto& c : cases) {
        const vorn::Error error = vorn::Error::from_errno(c.code, "/tmp/ch1.docx");
        EXPECT_EQ(save_error_text("ch1.docx", error).toStdString(), c.text) << c.code;
    }
    // An error built from plain text has no errno to translate, so its message must follow the
    // file name unchanged.
    EXPECT_EQ(save_error_text("notes.md", vorn::Error::other("cannot save .md")).toStdString(),
              "notes.md did not save: cannot save .md");
}

TEST_F(SaveText, InChineseNoEnglishCauseIsLeft) {
    use("zh-CN");
    const QString denied = save_error_text("ch1.docx", vorn::Error::from_errno(EACCES, "/tmp/ch1.docx"));
    EXPECT_EQ(denied.toStdString(), "ch1.docx 没有保存：你没有在那里写入的权限");
    for (auto status : {SessionStatus::Loading, SessionStatus::LoadFailed, SessionStatus::Saving,
                        SessionStatus::ReadOnly, SessionStatus::ExternalModified}) {
        const QString label = kit::tr(refusing_state_label(status));
        // isLetter() is also true for Chinese characters, so the bound of 0x80 narrows the check
        // to ASCII letters. Digits, spaces and punctuation pass. The sentence above cannot be
        // scanned this way because it contains "ch1.docx".
        for (QChar c : label) EXPECT_FALSE(c.isLetter() && c.unicode() < 0x80) << label.toStdString();
    }
    EXPECT_EQ(kit::tr(refusing_state_label(SessionStatus::ReadOnly)).toStdString(), "只读");
}

}  // namespace
