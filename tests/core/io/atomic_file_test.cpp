#include "core/io/atomic_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "core/io/windows_api.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/io/file_system.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

TEST(AtomicFile, ReplacesOnlyWhenCommitted) {
    TempDir dir;
    WriteText(dir / "out.bin", "old");
    {
        AtomicFile f(dir / "out.bin", {});
        ASSERT_TRUE(f.Open(nullptr));
        std::fputs("half-written", f.Stream());
        // Abandoned (a failed build): the old file stays, the temporary file goes.
    }
    EXPECT_EQ(ReadText(dir / "out.bin"), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bin"});

    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir / "out.bin", "new", &error)) << error;
    EXPECT_EQ(ReadText(dir / "out.bin"), "new");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bin"});
}

// Whatever name leads to an input, the writer refuses it before creating anything, and says
// which two files are one.
TEST(AtomicFile, TargetThatIsOneOfTheInputsIsRefused) {
    TempDir dir;
    WriteText(dir / "in.bin", "input");
    WriteText(dir / "other.bin", "other");
    std::vector<std::string> sameFile{dir / "in.bin", dir / "./in.bin", dir / "sub/../in.bin"};
    test::MakeFolder(dir / "sub");
#ifndef _WIN32
    ASSERT_EQ(::symlink("in.bin", (dir / "link.bin").c_str()), 0);
    ASSERT_EQ(::link((dir / "in.bin").c_str(), (dir / "hard.bin").c_str()), 0);
    sameFile.push_back(dir / "link.bin");
    sameFile.push_back(dir / "hard.bin");
#endif
    const auto before = dir.Entries();
    for (const std::string& target : sameFile) {
        AtomicFile f(target, {dir / "other.bin", dir / "in.bin"});
        std::string error;
        EXPECT_FALSE(f.Open(&error)) << target;
        EXPECT_EQ(f.Stream(), nullptr);
        EXPECT_NE(error.find(target), std::string::npos) << error;
        EXPECT_NE(error.find(dir / "in.bin"), std::string::npos) << error;
        EXPECT_EQ(dir.Entries(), before) << "nothing may be created";
        EXPECT_EQ(ReadText(dir / "in.bin"), "input");
    }
    // A different file, a missing input and a target that does not exist yet are all fine.
    AtomicFile f(dir / "new.bin", {dir / "in.bin", dir / "missing.bin", ""});
    ASSERT_TRUE(f.Open(nullptr));
    ASSERT_TRUE(f.Commit(nullptr));
    AtomicFile g(dir / "other.bin", {dir / "in.bin"});
    ASSERT_TRUE(g.Open(nullptr));
    ASSERT_TRUE(g.Commit(nullptr));
}

// A name the file system takes (up to 255 bytes) is never too long for the temporary file.
TEST(AtomicFile, LongestFileNameIsWritten) {
    TempDir dir;
    for (std::size_t length : {200u, 241u, 250u, 255u}) {
        std::string name(length - 4, 'n');
        name += ".bin";
        std::string error;
        EXPECT_TRUE(WriteFileAtomically(dir / name, "x", &error)) << length << ": " << error;
        EXPECT_EQ(ReadText(dir / name), "x");
    }
    EXPECT_EQ(dir.Entries().size(), 4u);
}

#ifndef _WIN32
// Permission bits, the umask and symbolic links as Linux has them.
TEST(AtomicFile, KeepsPermissionsAndFollowsLinks) {
    TempDir dir;
    WriteText(dir / "real.ini", "old");
    ASSERT_EQ(::chmod((dir / "real.ini").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.ini", (dir / "link.ini").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(dir / "link.ini", "new", nullptr));
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadText(dir / "real.ini"), "new");
    ASSERT_EQ(::stat((dir / "real.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFile, NewFileGetsUsualPermissions) {
    TempDir dir;
    mode_t old = ::umask(022);
    ASSERT_TRUE(WriteFileAtomically(dir / "new.bin", "x", nullptr));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(AtomicFile, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirBits) {
    TempDir dir;
    WriteText(dir / "private.bin", "old");
    ASSERT_EQ(::chmod((dir / "private.bin").c_str(), 0600), 0);
    mode_t old = ::umask(077);
    ASSERT_TRUE(WriteFileAtomically(dir / "strict.bin", "x", nullptr));
    ::umask(002);
    ASSERT_TRUE(WriteFileAtomically(dir / "group.bin", "x", nullptr));
    ASSERT_TRUE(WriteFileAtomically(dir / "private.bin", "new", nullptr));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "strict.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir / "group.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    ASSERT_EQ(::stat((dir / "private.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, DeviceIsWrittenInPlace) {
    std::string error;
    EXPECT_TRUE(WriteFileAtomically("/dev/null", "data", &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));  // still the device, not a file put in its place
}
#else
TEST(AtomicFile, FollowsSymbolicLinks) {
    TempDir dir;
    WriteText(dir / "real.ini", "old");
    const std::wstring link = test::FsPath(dir / "link.ini").wstring();
    auto isLink = [&] {
        DWORD attributes = ::GetFileAttributesW(link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    };
    ::CreateSymbolicLinkW(link.c_str(), L"real.ini", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // Without developer mode or the privilege, Windows refuses; Wine says yes and makes none.
    if (!isLink()) GTEST_SKIP() << "no symbolic link can be made here";
    ASSERT_TRUE(WriteFileAtomically(dir / "link.ini", "new", nullptr));
    EXPECT_EQ(ReadText(dir / "real.ini"), "new");
    EXPECT_TRUE(isLink());
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.ini", "real.ini"}));
}

TEST(AtomicFile, NulIsWrittenInPlace) {
    // NUL is a device in every folder; a temporary file beside it could never replace it.
    TempDir dir;
    std::string error;
    EXPECT_EQ(KindOf(dir / "NUL"), FileKind::Other);
    EXPECT_TRUE(WriteFileAtomically(dir / "NUL", "data", &error)) << error;
    EXPECT_TRUE(WriteFileAtomically("NUL", "data", &error)) << error;
    EXPECT_TRUE(dir.Entries().empty());
}
#endif

TEST(AtomicFile, FailuresNameTheFileOrFolder) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir / "missing/out.bin", "x", &error));
    EXPECT_NE(error.find(dir / "missing"), std::string::npos) << error;

    EXPECT_FALSE(WriteFileAtomically(dir.path(), "x", &error));
    EXPECT_NE(error.find(dir.path()), std::string::npos) << error;
}

}  // namespace
}  // namespace brevik
