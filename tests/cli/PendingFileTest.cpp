// Outputs written under a temporary name and renamed once complete: the temporary file is the program's own,
// never something planted in the output folder.
#include "cli/PendingFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <system_error>
#include <vector>

#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readAll;
using testing_support::ScratchFolder;

// Symlinks to another file at every name a guessable scheme (the process id and a count) would give the
// temporary file: writing the output and committing it leaves that file as it was.
TEST(PendingFile, NeverWritesThroughWhatWasPlantedInTheFolder) {
    ScratchFolder dir;
    const auto precious = dir.write("precious", "keep me");
    for (int n = 0; n < 64; ++n)
        fs::create_symlink(precious,
                           dir / (".run.partial-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".gif"));
    for (int round = 0; round < 3; ++round) {
        cli::PendingFile file(dir / "run.gif");
        struct stat info {};
        ASSERT_EQ(::lstat(file.temporary().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "created as a file of its own at once";
        EXPECT_EQ(file.temporary().extension(), ".gif") << "formats chosen by extension still are";
        std::ofstream(file.temporary(), std::ios::binary) << "GIF89a " << round;
        file.commit();
        EXPECT_FALSE(fs::exists(file.temporary()));
        EXPECT_EQ(readAll(dir / "run.gif"), "GIF89a " + std::to_string(round));
    }
    EXPECT_EQ(readAll(precious), "keep me");
    EXPECT_FALSE(fs::is_symlink(dir / "run.gif"));
}

TEST(PendingFile, IsCreatedWithItsModeAndRemovedUnlessCommitted) {
    ScratchFolder dir;
    fs::path temporary;
    {
        cli::PendingFile file(dir / "a.journal.txt", 0600);
        temporary = file.temporary();
        EXPECT_EQ(fs::status(temporary).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream(temporary) << "partial";
    }
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(fs::exists(dir / "a.journal.txt"));

    try {
        cli::PendingFile file(dir / "missing/r.png");
        ADD_FAILURE() << "made " << file.temporary();
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
        EXPECT_EQ(std::string(e.what()).rfind("cannot write " + (dir / "missing/r.png").string(), 0), 0u) << e.what();
    }
}

// What runs killed while writing the same output left is removed once it is written: only the user's own files of
// that output's temporary names whose process is gone.
TEST(PendingFile, ACommitRemovesWhatKilledRunsLeftOfTheSameOutput) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child), alive = std::to_string(::getppid());
    ScratchFolder dir;
    const auto precious = dir.write("precious", "keep me");
    const std::vector<fs::path> removed = {dir.write(".run.partial-" + gone + "-0123456789abcdef.gif", "GIF89a"),
                                           dir.write(".run.partial-" + gone + "-3.gif", "GIF89a")};
    const std::vector<fs::path> kept = {
        dir.write(".run.partial-" + alive + "-0123456789abcdef.gif", "GIF89a"),   // a live run's
        dir.write(".other.partial-" + gone + "-0123456789abcdef.gif", "GIF89a"),  // another output's
        dir.write(".run.partial-" + gone + "-0123456789abcdef.png", "PNG"),       // nor this
        dir.write(".run.partial-" + gone + "-xyz.gif", "GIF89a"),                 // not a name it gives
        dir.write(".run.partial-" + gone + ".gif", "GIF89a"),
    };
    const auto link = dir / (".run.partial-" + gone + "-1111111111111111.gif");
    fs::create_symlink(precious, link);
    {
        cli::PendingFile file(dir / "run.gif");
        for (const auto& path : removed) EXPECT_TRUE(fs::exists(path)) << "not before the output is written";
        std::ofstream(file.temporary(), std::ios::binary) << "GIF89a";
        file.commit();
    }
    for (const auto& path : removed) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readAll(precious), "keep me");
    EXPECT_EQ(readAll(dir / "run.gif"), "GIF89a");
}

}  // namespace
