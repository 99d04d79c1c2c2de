// Runs the assetgen executable on tiny asset folders: bad input stops it with the failing file
// named, good input builds and a second run skips what is up to date.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Its 4 by 3 size has to match the "frame f.png 4 3" manifest lines; the wrong_size case asks for
// 5 by 3 to provoke a mismatch.
const char* const goodSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\">"
                            "<rect width=\"4\" height=\"3\" fill=\"#f80\"/></svg>\n";
// With no tempo line the default of 120 applies, so the note's 0.05 beats last 0.025 s, well
// inside the 0.1 s length.
const char* const goodRecipe = "kind effect\nlength 0.1\nvoice a\nnotes A4:0.05\n";

class AssetFolder {
  public:
    explicit AssetFolder(const std::string& name)
        : root_(fs::temp_directory_path() /
                ("assetgen_test_" + name + "_" + std::to_string(::getpid()))) {
        // Clears what an earlier process with the same id may have left; old outputs could make a
        // step look up to date.
        fs::remove_all(root_);
        fs::create_directories(root_ / "assets");
        write("fake.ttf", "font");
        write("fake.licence", "licence");
        write("assets/particle/ending_particle.plist", "<plist/>");
    }
    ~AssetFolder() { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& text) const {
        fs::create_directories((root_ / relative).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the tool starts.
        std::ofstream(root_ / relative) << text;
    }
    const fs::path& root() const { return root_; }

    // Exit status and everything the tool printed.
    int run(std::string& output) const {
        const fs::path log = root_ / "log.txt";
        // Single quotes keep paths with spaces whole. The redirection of stderr comes after that
        // of stdout, so both end up in the log, which each run overwrites.
        const std::string command =
            std::string("'") + ASSETGEN_EXECUTABLE + "' --assets '" + (root_ / "assets").string() +
            "' --output '" + (root_ / "out").string() + "' --font '" +
            (root_ / "fake.ttf").string() + "' --font-licence '" +
            (root_ / "fake.licence").string() + "' > '" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        output = text.str();
        // The exit code has meaning only after a normal exit; a tool ended by a signal gives -1,
        // which cannot be taken for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    fs::path root_;
};

// One set of broken input files and the text that the tool's output must contain.
struct BadCase {
    const char* name;
    std::map<std::string, std::string> files; // under assets/
    const char* expectedInMessage;            // under the test folder's assets/
};

// Runs the tool once per case, each in a fresh folder with one thing wrong: unparsable SVG, a size
// that differs from the manifest, a missing drawing or recipe, a bad note, or a bad manifest
// number. For the bad note and the bad manifest the line number is expected too.
TEST(AssetgenRun, BadInputStopsWithTheFailingFileNamed) {
    const BadCase cases[] = {
        {"broken_svg",
         {{"manifest.txt", "atlas a.plist\nframe f.png 4 3\n"},
          {"art/a/f.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" <rect/>"}},
         "art/a/f.svg"},
        {"wrong_size",
         {{"manifest.txt", "atlas a.plist\nframe f.png 5 3\n"}, {"art/a/f.svg", goodSvg}},
         "art/a/f.svg"},
        {"missing_frame",
         {{"manifest.txt", "atlas a.plist\nframe f.png 4 3\nframe g.png 4 3\n"},
          {"art/a/f.svg", goodSvg}},
         "art/a/g.svg"},
        {"no_recipe", {{"manifest.txt", "sound SE_Ping.mp3 0.05 0.2 effect\n"}}, "SE_Ping.mp3"},
        {"bad_note",
         {{"manifest.txt", "sound SE_Ping.mp3 0.05 0.2 effect\n"},
          {"sounds/SE_Ping.recipe", "kind effect\nlength 0.1\nvoice a\nnotes H4:1\n"}},
         "sounds/SE_Ping.recipe: line 4"},
        {"bad_manifest",
         {{"manifest.txt", "atlas a.plist\nframe f.png four 3\n"}},
         "manifest.txt: line 2"},
    };
    for (const auto& c : cases) {
        // Adds the case name to failure messages, since all cases share the same two checks.
        SCOPED_TRACE(c.name);
        AssetFolder folder(c.name);
        for (const auto& [path, text] : c.files) {
            folder.write("assets/" + path, text);
        }
        std::string output;
        const int status = folder.run(output);
        EXPECT_NE(status, 0) << output;
        EXPECT_NE(output.find(c.expectedInMessage), std::string::npos)
            << "expected '" << c.expectedInMessage << "' in: " << output;
    }
}

// Runs the tool three times on one folder: a full build, a run with nothing changed, and a run
// after one drawing got a newer time. The steps depend on each other, so a failed run ends the
// test through ASSERT_EQ.
TEST(AssetgenRun, BuildsThenSkipsWhatIsUpToDate) {
    AssetFolder folder("good");
    folder.write("assets/manifest.txt",
                 "atlas a.plist\nframe f.png 4 3\nsound SE_Ping.mp3 0.05 0.2 effect\n");
    folder.write("assets/art/a/f.svg", goodSvg);
    folder.write("assets/sounds/SE_Ping.recipe", goodRecipe);
    std::string output;
    ASSERT_EQ(folder.run(output), 0) << output;
    for (const char* file : {"images/a.plist", "images/a.png", "sounds/SE_Ping.mp3",
                             "fonts/Tanpel_Basic.ttf", "fonts/Tanpel_Basic.LICENSE.txt",
                             "particle/ending_particle.plist", "particle/particle_square.png"}) {
        EXPECT_TRUE(fs::exists(folder.root() / "out" / file)) << file;
    }
    // The newline right after the frame count tells a real build from a skipped one, whose line
    // goes on with "up to date".
    EXPECT_NE(output.find("[1/4] atlas a (1 frames)\n"), std::string::npos) << output;

    ASSERT_EQ(folder.run(output), 0) << output;
    EXPECT_NE(output.find("atlas a (1 frames) up to date"), std::string::npos) << output;
    EXPECT_NE(output.find("sound SE_Ping.mp3 up to date"), std::string::npos) << output;

    // Touching one source redoes that step only.
    const auto later =
        fs::last_write_time(folder.root() / "out" / "images" / "a.plist") + std::chrono::seconds(2);
    // Setting the time two seconds past the output's makes the drawing clearly newer, even on file
    // systems with coarse timestamps, and avoids a sleep.
    fs::last_write_time(folder.root() / "assets" / "art" / "a" / "f.svg", later);
    ASSERT_EQ(folder.run(output), 0) << output;
    EXPECT_NE(output.find("[1/4] atlas a (1 frames)\n"), std::string::npos) << output;
    // The recipe was not touched, so the sound must still be skipped while the atlas is rebuilt.
    EXPECT_NE(output.find("sound SE_Ping.mp3 up to date"), std::string::npos) << output;
}

} // namespace
