#include "core/io/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#ifdef _WIN32
#include "core/io/windows_api.h"
#endif

#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;

// The reasons come bare, without the folder's name: every caller puts them into a message of
// its own that names the folder ("Could not create the folder X: reason"), and a name inside
// the reason would stand there twice.
TEST(FileSystem, CreateFolderAndCanWriteIntoFailWithTheSystemsReasonAlone) {
    TempDir dir;
    test::MakeFolder(dir / "there");
#ifdef _WIN32
    const std::string exists = WindowsErrorText(ERROR_ALREADY_EXISTS);
    const std::string noParent = WindowsErrorText(ERROR_PATH_NOT_FOUND);
#else
    const std::string exists = ErrorText(EEXIST);
    const std::string noParent = ErrorText(ENOENT);
#endif
    struct Case {
        const char* what;
        std::function<Status()> run;
        std::string reason;  // empty: it works
    };
    const Case cases[] = {
        {"a new folder", [&] { return CreateFolder(dir / "new"); }, ""},
        {"a folder that is there", [&] { return CreateFolder(dir / "there"); }, exists},
        {"a folder whose parent is missing", [&] { return CreateFolder(dir / "none/new"); },
         noParent},
        {"writing into a folder", [&] { return CanWriteInto(dir / "there"); }, ""},
#ifndef _WIN32
        // Windows says what may be written only by trying.
        {"writing into a missing folder", [&] { return CanWriteInto(dir / "none"); }, noParent},
#endif
    };
    for (const Case& c : cases) {
        const Status status = c.run();
        EXPECT_EQ(status.ok(), c.reason.empty()) << c.what << ": " << status.error();
        EXPECT_EQ(status.error(), c.reason) << c.what;
    }
    EXPECT_EQ(KindOf(dir / "new"), FileKind::Folder);
}

}  // namespace
}  // namespace brevik
