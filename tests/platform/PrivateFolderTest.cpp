// The private scratch folder of drags and pastes: where it is made, that only we can enter it,
// and that it goes with everything in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "AM_PrivateFolder.h"
#include "ScopedEnv.h"

namespace private_folder_test_cpp {
namespace {

namespace fs = std::filesystem;
using AM_Platform::PrivateFolder;
using trx_test::ScopedEnv;

// The process ID keeps test processes that run at the same time apart, and a leftover folder of
// the same name is cleared first, so the caller starts with an empty folder. The caller removes it
// at the end.
fs::path scratch(const char* name) {
  const fs::path path =
      fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

TEST(PrivateFolder, IsMadeForUsAloneInTheRuntimeFolderAndGoesWithItsFiles) {
  const fs::path runtime = scratch("trx-runtime-");
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
  EXPECT_EQ(PrivateFolder::baseFolder(), runtime);
  std::error_code error;
  auto first = PrivateFolder::make("trommelux-drag", error);
  auto second = PrivateFolder::make("trommelux-drag", error);
  ASSERT_TRUE(first && second) << error.message();
  EXPECT_NE(first->path(), second->path());  // two drags never share one
  EXPECT_EQ(first->path().parent_path(), runtime);
  // Searching backwards from position 0 can match only at the start, so 0 means that the name
  // begins with the prefix and its dot.
  EXPECT_EQ(first->path().filename().string().rfind("trommelux-drag.", 0), 0u);
  struct stat status {};
  ASSERT_EQ(::stat(first->path().c_str(), &status), 0);
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so this also fails
  // if one of those is set.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  fs::create_directories(first->path() / "Bass");
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // folder goes. A file in a subfolder means that the removal has to be recursive.
  std::ofstream(first->path() / "Bass" / "Fat.qvp") << "preset";
  const fs::path made = first->path();
  first.reset();
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(fs::exists(second->path()));
  second.reset();
  fs::remove_all(runtime);
}

TEST(PrivateFolder, FallsBackToTheTemporaryFolderAndReportsWhatItCannotMake) {
  const fs::path file = scratch("trx-runtime-file-") / "not-a-folder";
  std::ofstream(file) << "x";
  // Unset, relative, and absolute but not a folder: each value is unusable for one reason. The
  // cast gives all three entries one type, without which the list's type could not be deduced.
  for (const char* runtime : {static_cast<const char*>(nullptr), "relative/run", file.c_str()}) {
    SCOPED_TRACE(runtime ? runtime : "(unset)");
    ScopedEnv env("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(PrivateFolder::baseFolder(), fs::temp_directory_path());
  }
  std::error_code error;
  // The slash puts the new folder below a parent that does not exist, so making it fails, and the
  // caller gets a null pointer and the error code.
  EXPECT_EQ(PrivateFolder::make("no such folder/drag", error), nullptr);
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  fs::remove_all(file.parent_path());
}

}  // namespace
}  // namespace private_folder_test_cpp
