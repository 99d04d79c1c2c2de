/*
 * Checks how FileUtils turns a name into a full path, what gets logged when a required file or a
 * read fails, and where the writable folder ends up. FileUtils is one process-wide instance, so
 * the fixture saves its root and search paths before a test and puts them back afterwards. Each
 * test points that instance at its own TemporaryFolder, and LogCapture shows which calls warn and
 * which stay silent.
 */
#include "engine/platform/FileUtils.h"

#include "tests/engine/platform/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace engine;
using testing_platform::LogCapture;
using testing_platform::TemporaryFolder;
using testing_platform::writeBytes;

namespace {

// Keeps the process-wide settings of other tests as they were.
class FileUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedRoot = FileUtils::instance().resourceRoot();
        savedPaths = FileUtils::instance().searchPaths();
    }
    void TearDown() override {
        FileUtils::instance().setResourceRoot(savedRoot);
        FileUtils::instance().setSearchPaths(savedPaths);
        // The writable path is reset rather than restored, since SetUp saves only the root and the
        // search paths.
        FileUtils::instance().setWritablePath("");
    }
    std::string savedRoot;
    std::vector<std::string> savedPaths;
};

// Sets an environment variable for one scope.
class ScopedEnvironment {
  public:
    // A null value removes the variable for the scope. The name is kept as a pointer, not copied,
    // so it must outlive this object, as a string literal does.
    ScopedEnvironment(const char* name, const char* value) : name(name) {
        // The old value is copied before the change, because setenv or unsetenv may invalidate the
        // string that getenv returned.
        if (const char* old = std::getenv(name)) {
            previous = old;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        // An empty optional means the variable did not exist, which differs from existing with an
        // empty value, so it is removed again.
        if (previous) {
            ::setenv(name, previous->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

  private:
    const char* name;
    std::optional<std::string> previous;
};

} // namespace

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrderAndTheRootLast) {
    TemporaryFolder folder;
    const std::string& root = folder.path;
    // The same names exist in several folders on purpose: a.txt is in the root, sp1 and sp2, so
    // the path returned shows which folder won.
    for (const char* file : {"a.txt", "sp1/a.txt", "sp2/a.txt", "sp2/b.txt", "c.txt", "fonts/x.ttf",
                             "sp2/fonts/x.ttf", "fonts/only-root.ttf", "sp1/dir/nested.txt"}) {
        writeBytes(root + file, file);
    }
    std::filesystem::create_directories(root + "sp2/folder.png");
    FileUtils& files = FileUtils::instance();
    files.setResourceRoot(root.substr(0, root.size() - 1)); // no trailing slash on purpose
    files.setSearchPaths({"sp1", "sp2/", "missing-folder"});

    struct Case {
        std::string name;
        std::string expected;
    };
    // With sp1 before sp2, a.txt comes from sp1, while fonts/x.ttf is absent there and comes from
    // sp2 although the root has one too. A full path comes back unchanged if the file exists, and
    // as "" if not.
    const Case cases[] = {
        {"a.txt", root + "sp1/a.txt"},
        {"b.txt", root + "sp2/b.txt"},
        {"c.txt", root + "c.txt"},
        {"fonts/x.ttf", root + "sp2/fonts/x.ttf"},
        {"fonts/only-root.ttf", root + "fonts/only-root.ttf"},
        {"dir/nested.txt", root + "sp1/dir/nested.txt"},
        {"missing.txt", ""},
        {"folder.png", ""}, // a folder is not a file
        {"", ""},
        {root + "c.txt", root + "c.txt"},
        {root + "nothing-here.txt", ""},
    };
    LogCapture log;
    for (const auto& item : cases) {
        EXPECT_EQ(files.fullPathForFilename(item.name), item.expected) << "name " << item.name;
        EXPECT_EQ(files.isFileExist(item.name), !item.expected.empty()) << "name " << item.name;
    }
    EXPECT_TRUE(log.lines.empty()) << "plain lookups must be silent:\n" << log.joined();

    // a.txt was already looked up above, so this also fails if the earlier answer outlives a
    // change of the search paths.
    files.setSearchPaths({"sp2", "sp1"});
    EXPECT_EQ(files.fullPathForFilename("a.txt"), root + "sp2/a.txt");
}

TEST_F(FileUtilsTest, RequiredFilesAndReadsLogWhatIsMissing) {
    TemporaryFolder folder;
    // The length is given because the literal starts with a zero byte, where a plain C string
    // would end.
    writeBytes(folder.path + "sp/data.bin", std::string("\x00\x01\xff", 3));
    FileUtils& files = FileUtils::instance();
    files.setResourceRoot(folder.path);
    files.setSearchPaths({"sp"});

    LogCapture log;
    const std::string found = files.requirePathForFilename("data.bin");
    EXPECT_EQ(found, folder.path + "sp/data.bin");
    EXPECT_TRUE(log.lines.empty()) << log.joined();

    EXPECT_EQ(files.requirePathForFilename("fonts/Missing.ttf"), "");
    EXPECT_NE(log.find({"fonts/Missing.ttf", "not found", "sp/"}), "") << log.joined();

    const auto bytes = files.readFile(found);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x00, 0x01, 0xff}));

    const std::string absent = folder.path + "absent.bin";
    EXPECT_FALSE(files.readFile(absent).has_value());
    EXPECT_NE(log.find({absent, "No such file or directory"}), "") << log.joined();
}

TEST_F(FileUtilsTest, WritablePathDefaultsToTheUserDataFolderAndCanBeOverridden) {
    TemporaryFolder folder;
    FileUtils& files = FileUtils::instance();
    {
        ScopedEnvironment data("XDG_DATA_HOME", (folder.path + "xdg").c_str());
        // The variable is changed before this call, so the default cannot come from the real
        // user's folder.
        files.setWritablePath("");
        EXPECT_EQ(files.writablePath(), folder.path + "xdg/cloudstepper/");
        EXPECT_TRUE(std::filesystem::is_directory(folder.path + "xdg/cloudstepper"));
    }
    {
        // XDG_DATA_HOME has to be absent here, or a value from the machine running the test could
        // be used instead of HOME.
        ScopedEnvironment data("XDG_DATA_HOME", nullptr);
        ScopedEnvironment home("HOME", (folder.path + "home").c_str());
        files.setWritablePath("");
        EXPECT_EQ(files.writablePath(), folder.path + "home/.local/share/cloudstepper/");
        EXPECT_TRUE(std::filesystem::is_directory(folder.path + "home/.local/share/cloudstepper"));
    }
    // Neither level of this path exists and it has no trailing slash: both folders must be created
    // and the slash added.
    files.setWritablePath(folder.path + "data-dir/nested");
    EXPECT_EQ(files.writablePath(), folder.path + "data-dir/nested/");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path + "data-dir/nested"));
}
