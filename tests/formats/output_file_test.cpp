#include "formats/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "formats/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using OutputFileTest = ScratchFolderTest;

TEST_F(OutputFileTest, AppearsUnderItsNameOnlyAtCommit) {
    const std::string target = path("out.bin");
    formats::OutputFile file(target);
    file.write("first ");
    file.write("second");
    EXPECT_FALSE(fs::exists(target));
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(contents(target), "first second");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileTest, AnAbandonedFileLeavesTheOldOneAndNoTemporary) {
    const std::string target = path("out.bin");
    std::ofstream(target) << "old";
    {
        formats::OutputFile file(target);
        file.write("new and incomplete");
    }
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileTest, NewFilesFollowTheUmask) {
    using fs::perms;
    const perms readable = perms::owner_read | perms::group_read | perms::others_read;
    const perms runnable = perms::owner_exec | perms::group_exec | perms::others_exec;
    const mode_t old_mask = umask(022);
    std::string error;
    EXPECT_TRUE(formats::write_output_file(path("data.bin"), "x", error)) << error;
    EXPECT_TRUE(
        formats::write_output_file(path("program"), "x", error, formats::OutputKind::program))
        << error;
    umask(old_mask);
    EXPECT_EQ(fs::status(path("data.bin")).permissions() & perms::all,
              readable | perms::owner_write);
    EXPECT_EQ(fs::status(path("program")).permissions() & perms::all,
              readable | runnable | perms::owner_write);
}

TEST_F(OutputFileTest, FailuresNameTheFileAndTheReason) {
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {dir_.string(), "cannot write " + dir_.string() + ": it is a directory"},
        {path("missing/out.bin"),
         "cannot write " + path("missing/out.bin") + ": No such file or directory"},
        {"/dev/full", "cannot write /dev/full: No space left on device"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(formats::write_output_file(c.path, std::string(4096, 'x'), error)) << c.path;
        EXPECT_EQ(error, c.message);
    }
    EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFileTest, DevicesAreWrittenInPlace) {
    std::string error;
    EXPECT_TRUE(formats::write_output_file("/dev/null", "discarded", error)) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
