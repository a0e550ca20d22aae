// The scene-parser test host as a user runs it (the README's example): the jobs of a
// scene printed, and the plug-in's answer as its exit code.

#include "programRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string fixture(const std::string& name) { return KQ_SOURCE_DIR "/tests/fixtures/lws/" + name; }

ProgramRun runSceneHost(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), KQ_SCENE_HOST);
    return runProgram(std::move(arguments));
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
