// One temporary folder for the whole test process: every fixture makes its folders inside it
// (through TMPDIR, which the standard temp_directory_path reads), and the process removes it at
// its end. A death test's child, which the thread-safe style starts as a new process of this
// binary, inherits the folder and leaves its own folders there when it ends without its
// TearDown, so that they go with the folder instead of staying in the system's temporary
// directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kOwner = "KOVA_TEST_TMP_OWNER";

class TempRoot : public ::testing::Environment {
 public:
  void SetUp() override {
    // A child of a death test keeps the folder of the process that started it.
    if (std::getenv(kOwner) != nullptr) return;
    std::string tmpl = (std::filesystem::temp_directory_path() / "kova-tests-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return;  // the fixtures then use the system's folder
    root_ = tmpl;
    ::setenv("TMPDIR", root_.c_str(), 1);
    ::setenv(kOwner, std::to_string(::getpid()).c_str(), 1);
  }
  void TearDown() override {
    if (root_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::string root_;
};

[[maybe_unused]] ::testing::Environment* const kTempRoot =
    ::testing::AddGlobalTestEnvironment(new TempRoot);

}  // namespace
