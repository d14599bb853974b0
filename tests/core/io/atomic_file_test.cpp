#include "core/io/atomic_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
        ASSERT_TRUE(f.Open());
        std::fputs("half-written", f.Stream());
        // Abandoned (a failed build): the old file stays, the temporary file goes.
    }
    EXPECT_EQ(ReadText(dir / "out.bin"), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bin"});

    const Status written = WriteFileAtomically(dir / "out.bin", "new");
    ASSERT_TRUE(written) << written.error();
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
        const Status opened = f.Open();
        EXPECT_FALSE(opened) << target;
        EXPECT_EQ(f.Stream(), nullptr);
        EXPECT_NE(opened.error().find(target), std::string::npos) << opened.error();
        EXPECT_NE(opened.error().find(dir / "in.bin"), std::string::npos) << opened.error();
        EXPECT_EQ(dir.Entries(), before) << "nothing may be created";
        EXPECT_EQ(ReadText(dir / "in.bin"), "input");
    }
    // A different file, a missing input and a target that does not exist yet are all fine.
    AtomicFile f(dir / "new.bin", {dir / "in.bin", dir / "missing.bin", ""});
    ASSERT_TRUE(f.Open());
    ASSERT_TRUE(f.Commit());
    AtomicFile g(dir / "other.bin", {dir / "in.bin"});
    ASSERT_TRUE(g.Open());
    ASSERT_TRUE(g.Commit());
}

// A name the file system takes (up to 255 bytes) is never too long for the temporary file.
// A file that appears at the target while the new one is being written is in the way: it
// stays, the new one goes, and the message says so.
TEST(AtomicFile, WithoutReplaceAFileThatAppearedStaysAndIsNamed) {
    TempDir dir;
    AtomicFile f(dir / "BD1.wav", {}, {.noReplace = true});
    ASSERT_TRUE(f.Open());
    std::fputs("ours", f.Stream());
    const Status finished = f.Finish();
    ASSERT_TRUE(finished) << finished.error();
    WriteText(dir / "BD1.wav", "another run's");
    const Status published = f.Publish();
    EXPECT_FALSE(published);
    EXPECT_EQ(published.error(),
              dir / "BD1.wav" + " appeared while Brevik was writing it; it is in the way");
    EXPECT_EQ(ReadText(dir / "BD1.wav"), "another run's");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"BD1.wav"});
}

TEST(AtomicFile, LongestFileNameIsWritten) {
    TempDir dir;
    for (std::size_t length : {200u, 241u, 250u, 255u}) {
        std::string name(length - 4, 'n');
        name += ".bin";
        const Status written = WriteFileAtomically(dir / name, "x");
        EXPECT_TRUE(written) << length << ": " << written.error();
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
    ASSERT_TRUE(WriteFileAtomically(dir / "link.ini", "new"));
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
    ASSERT_TRUE(WriteFileAtomically(dir / "new.bin", "x"));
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
    ASSERT_TRUE(WriteFileAtomically(dir / "strict.bin", "x"));
    ::umask(002);
    ASSERT_TRUE(WriteFileAtomically(dir / "group.bin", "x"));
    ASSERT_TRUE(WriteFileAtomically(dir / "private.bin", "new"));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "strict.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir / "group.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    ASSERT_EQ(::stat((dir / "private.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, ALinkThatLeadsNowhereIsInTheWayToo) {
    TempDir dir;
    // Its target is never created.
    ASSERT_EQ(::symlink("../nothere.wav", (dir / "SD1.wav").c_str()), 0);
    AtomicFile g(dir / "SD1.wav", {}, {.entryItself = true, .noReplace = true});
    ASSERT_TRUE(g.Open());
    const Status finished = g.Finish();
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_FALSE(g.Publish());
    EXPECT_FALSE(test::Exists(dir / "../nothere.wav"));
}

// Replacing the entry itself: a link is replaced as a link, the file it led to stays; Undo
// brings the link back, and a new file that replaced nothing goes again.
TEST(AtomicFile, EntryItselfReplacesALinkAndUndoBringsItBack) {
    TempDir dir;
    WriteText(dir / "kick.wav", "the user's kick");
    ASSERT_EQ(::symlink("kick.wav", (dir / "BD1.wav").c_str()), 0);
    const Placement placement{.entryItself = true, .keepReplaced = true};
    AtomicFile f(dir / "BD1.wav", {}, placement);
    ASSERT_TRUE(f.Open());
    std::fputs("new", f.Stream());
    const Status committed = f.Commit();
    ASSERT_TRUE(committed) << committed.error();
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "BD1.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadText(dir / "BD1.wav"), "new");
    EXPECT_EQ(ReadText(dir / "kick.wav"), "the user's kick");

    f.Undo();
    ASSERT_EQ(::lstat((dir / "BD1.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"BD1.wav", "kick.wav"}));

    AtomicFile g(dir / "SD1.wav", {}, placement);
    ASSERT_TRUE(g.Open());
    const Status recommitted = g.Commit();
    ASSERT_TRUE(recommitted) << recommitted.error();
    g.Undo();
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"BD1.wav", "kick.wav"}));
}

// A block device (an EPROM programmer's or a card reader's) is written in place, never replaced
// by a file, and the bytes reach the medium: here a loop device's backing file, read behind the
// device's cache. (The write is synced, so a medium that fails shows as a failed write.)
TEST(AtomicFile, ABlockDeviceIsWrittenInPlaceToTheMedium) {
    TempDir dir;
    std::string device;
    if (std::system(("truncate -s 1M '" + dir / "medium" + "'").c_str()) == 0) {
        FILE* p = ::popen(("losetup -f --show '" + dir / "medium" + "' 2>/dev/null").c_str(), "r");
        char line[64] = {};
        if (p && std::fgets(line, sizeof line, p))
            device = std::string(line, std::strcspn(line, "\n"));
        if (p) ::pclose(p);
    }
    if (device.empty()) GTEST_SKIP() << "no loop device here";
    const Status written = WriteFileAtomically(device, std::string(524288, '\x5A'));
    const std::string medium = ReadText(dir / "medium");
    struct stat st {};
    const bool stillDevice = ::stat(device.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
    std::system(("losetup -d " + device).c_str());
    EXPECT_TRUE(written) << written.error();
    EXPECT_TRUE(stillDevice);
    ASSERT_EQ(medium.size(), 1u << 20);
    EXPECT_EQ(medium.substr(0, 524288), std::string(524288, '\x5A'));
}

TEST(AtomicFile, DeviceIsWrittenInPlace) {
    const Status written = WriteFileAtomically("/dev/null", "data");
    EXPECT_TRUE(written) << written.error();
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
    ASSERT_TRUE(WriteFileAtomically(dir / "link.ini", "new"));
    EXPECT_EQ(ReadText(dir / "real.ini"), "new");
    EXPECT_TRUE(isLink());
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.ini", "real.ini"}));
}

TEST(AtomicFile, NulIsWrittenInPlace) {
    // NUL is a device in every folder; a temporary file beside it could never replace it.
    TempDir dir;
    EXPECT_EQ(KindOf(dir / "NUL"), FileKind::Other);
    for (const std::string& nul : {dir / "NUL", std::string("NUL")}) {
        const Status written = WriteFileAtomically(nul, "data");
        EXPECT_TRUE(written) << nul << ": " << written.error();
    }
    EXPECT_TRUE(dir.Entries().empty());
}
#endif

// Windows takes these names for devices in every folder, whatever the extension: a write there
// would make no file, so none is begun, whichever way the file would take its place.
// Elsewhere they are ordinary names.
TEST(AtomicFile, WindowsDeviceNamesAreNoTargetsOnWindows) {
    TempDir dir;
    for (const char* name : {"aux.wav", "AUX.wav", "nul.wav", "COM1", "COM1.wav", "lpt9.bin",
                             "Con.ini", "prn", "aux .wav", "com\xC2\xB9.bin"}) {
        for (const bool entryItself : {false, true}) {
            SCOPED_TRACE(std::string(name) + (entryItself ? " as an entry" : ""));
            const std::string target = dir / name;
            AtomicFile file(target, {}, {.entryItself = entryItself});
            const Status opened = file.Open();
#ifdef _WIN32
            ASSERT_FALSE(opened);
            EXPECT_NE(opened.error().find("Could not write " + target + ": "), std::string::npos)
                << opened.error();
#else
            ASSERT_TRUE(opened) << opened.error();
            std::fputs("data", file.Stream());
            ASSERT_TRUE(file.Commit());
            EXPECT_EQ(ReadText(target), "data");
            std::remove(target.c_str());
#endif
        }
    }
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(AtomicFile, FailuresNameTheFileOrFolder) {
    TempDir dir;
    const Status noFolder = WriteFileAtomically(dir / "missing/out.bin", "x");
    EXPECT_FALSE(noFolder);
    EXPECT_NE(noFolder.error().find(dir / "missing"), std::string::npos) << noFolder.error();

    const Status aFolder = WriteFileAtomically(dir.path(), "x");
    EXPECT_FALSE(aFolder);
    EXPECT_NE(aFolder.error().find(dir.path()), std::string::npos) << aFolder.error();
}

}  // namespace
}  // namespace brevik
