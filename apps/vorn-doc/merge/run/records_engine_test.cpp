// The merge run on the real worker: one document per record with that record's values, a value that reads
// like a placeholder kept as typed, and a run that never writes over a file.
#include <gtest/gtest.h>

#include <filesystem>

#include "vorn-doc/merge/run/records.hpp"
#include "vorn-office/tests/office_engine_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_doc::merge::run;

namespace {

class MergeRun : public vorn_office::testing::OfficeOnEngine {
  protected:
    void TearDown() override {
        drop_host_and_documents();
        OfficeOnEngine::TearDown();
    }

    MergeJob three_letters(const std::string& format) {
        fs::create_directories(root_ / "out");
        MergeJob job;
        job.names = {"Name", "City"};
        job.records = {{"Ann", "Oslo"}, {"«City»", "Rome"}, {" Bo ", "«Name»"}};
        job.outputs = merge_output_paths(root_ / "out", "letter", 3, format);
        job.snapshot = make_document("merge.odt", "Dear «Name» of «City», «Missing».");
        job.worker = lock_;
        job.format = format;
        return job;
    }
};

TEST_F(MergeRun, EachRecordGetsItsOwnDocumentWithItsValuesAndPlaceholderTextStaysAsTyped) {
    MergeJob job = three_letters("docx");
    auto result = run_merge_records(job);
    ASSERT_TRUE(result) << result.error().error.message;
    EXPECT_EQ(*result, 3u);
    EXPECT_NE(text_of(job.outputs[0]).find("Dear Ann of Oslo, «Missing»."), std::string::npos);
    EXPECT_NE(text_of(job.outputs[1]).find("Dear «City» of Rome, «Missing»."), std::string::npos);
    EXPECT_NE(text_of(job.outputs[2]).find("Dear  Bo  of «Name», «Missing»."), std::string::npos);
    // The template itself is untouched.
    EXPECT_NE(text_of(job.snapshot).find("Dear «Name» of «City»"), std::string::npos);
}

TEST_F(MergeRun, AFileThatAppearsDuringTheRunStopsItAtThatRecordAndIsKept) {
    MergeJob job = three_letters("pdf");
    vorn_test_support::write_file(job.outputs[1], "someone else's");
    auto result = run_merge_records(job);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().record, 2u);
    EXPECT_EQ(result.error().error.os_code, EEXIST);
    EXPECT_TRUE(vorn_test_support::read_file(job.outputs[0]).starts_with("%PDF-"));
    EXPECT_EQ(vorn_test_support::read_file(job.outputs[1]), "someone else's");
    EXPECT_FALSE(fs::exists(job.outputs[2]));
}

}  // namespace
