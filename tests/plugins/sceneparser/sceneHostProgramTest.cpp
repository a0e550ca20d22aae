// The scene-parser test host as a user runs it (the README's example): the jobs of a
// scene printed, and the plug-in's answer as its exit code.

#include "programRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string fixture(const std::string& name) { return KQ_SOURCE_DIR "/tests/fixtures/lws/" + name; }

ProgramRun runSceneHost(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), KQ_SCENE_HOST);
    return runProgram(std::move(arguments));
}

// What the host printed, without the lines that name the scene's path and folder.
std::string withoutScenePaths(const std::string& output) {
    std::istringstream lines(output);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  scene", 0) != 0) kept += line + '\n';
    return kept;
}

TEST(SceneHostProgram, PrintsTheJobsOfAScene) {
    const ProgramRun run = runSceneHost({KQ_SCENE_PARSER_PLUGIN, fixture("buffers.lws")});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string lines[] = {
        "pInfo: 1\nplug-in: LightWave 1.0, files *.lws;\npLoadSceneFile: 1\njobs: 1\njob 1\n",
        "  scene: " + fixture("buffers.lws") + "\n",
        "  scene folder: " + fixture("") + "\n",
        "  render application: Lightwave\n",
        "  image name: /r/buffers/Beauty_#.exr\n",
        "  frame-number padding: 4\n",
        "  channel 1: /r/buffers/shot_#Diffuse.png\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\nin:\n" << run.output;
    EXPECT_EQ(run.output.find("channel 2:"), std::string::npos) << "only channels in use are printed";
}

// A scene with a line of 200 MB: the line is skipped without being held, the job is the one
// of the scene without it, and the host holds far less memory than the line's size.
TEST(SceneHostProgram, ALineOfHundredsOfMegabytesIsSkippedUnheld) {
    std::ifstream source(fixture("frames.lws"), std::ios::binary);
    const std::string scene{std::istreambuf_iterator<char>(source), {}};
    const std::string after = "LastFrame 48\n";
    const size_t found = scene.find(after);
    ASSERT_NE(found, std::string::npos);
    const size_t at = found + after.size();

    std::string folder = (std::filesystem::temp_directory_path() / "kqSceneLongLine-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/long.lws";
    {
        // Read whole, the line would make the range end at 0: its number does not fit.
        std::ofstream file(path, std::ios::binary);
        file << scene.substr(0, at) << "LastFrame ";
        const std::string digits(1 << 20, '7');
        for (int mebibyte = 0; mebibyte < 200; ++mebibyte) file << digits;
        file << '\n' << scene.substr(at);
        ASSERT_TRUE(file.good());
    }
    const ProgramRun withLine = runSceneHost({KQ_SCENE_PARSER_PLUGIN, path});
    const ProgramRun without = runSceneHost({KQ_SCENE_PARSER_PLUGIN, fixture("frames.lws")});
    std::filesystem::remove_all(folder);

    EXPECT_EQ(withLine.exitCode, 0) << withLine.output;
    EXPECT_EQ(withoutScenePaths(withLine.output), withoutScenePaths(without.output));
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the memory bound: the address sanitizer keeps freed memory aside and pads every block";
#endif
    EXPECT_LT(withLine.peakResidentKiB, without.peakResidentKiB + 32 * 1024)
        << "peak KiB: " << withLine.peakResidentKiB << " against " << without.peakResidentKiB;
}

TEST(SceneHostProgram, ExitsWithThePluginsAnswer) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* printed;
    };
    const Case cases[] = {
        {{KQ_SCENE_PARSER_PLUGIN, fixture("frames.lws")}, 0, "  frames: 12 to 48, step 2\n"},
        {{KQ_SCENE_PARSER_PLUGIN, fixture("nooutput.lws")}, 25, "pLoadSceneFile: 25\njobs: 1\n"},
        {{KQ_SCENE_PARSER_PLUGIN, fixture("absent.lws")}, 3, "pLoadSceneFile: 3\njobs: 0\n"},
        {{KQ_SOURCE_DIR "/README.md", fixture("frames.lws")}, 2, "kqSceneHost: cannot load"},
        {{KQ_SCENE_PARSER_PLUGIN}, 2, "usage:"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runSceneHost(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
    }
}

}  // namespace
