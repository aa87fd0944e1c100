#include "support/script_runner.h"

#include <cstdlib>
#include <fstream>

#include "engine/errors.h"

namespace tesmark::testing {

GameFolder::GameFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tesmark-test-XXXXXX").string();
  dir = mkdtemp(tmpl.data());
}

GameFolder::~GameFolder() {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void GameFolder::write(const std::string& name, const std::string& utf8Text, bool raw) const {
  auto path = dir / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << (raw ? utf8Text : platform::utf8ToSjis(utf8Text));
}

std::string RunResult::str(int n) const { return platform::sjisToUtf8(engine->vars.str[n]); }

RunResult runGame(const GameFolder& folder, const std::function<void(Engine&)>& setup) {
  RunResult r;
  r.platform = std::make_unique<TestPlatform>();
  EngineOptions options;
  options.gameDir = folder.dir;
  r.engine = std::make_unique<Engine>(*r.platform, options);
  r.engine->textSink = [&r](std::string_view line) { r.lines.push_back(platform::sjisToUtf8(line)); };
  if (setup) setup(*r.engine);
  try {
    engineMain(*r.engine);
  } catch (const ScriptError& error) {
    r.status = 1;
    r.errorTitle = platform::sjisToUtf8(error.title);
    r.errorMessage = platform::sjisToUtf8(error.message);
    r.errorReport = platform::sjisToUtf8(error.report);
  } catch (const platform::RunStopped& stop) {
    r.status = stop.exitStatus;
  }
  r.engine->textSink = nullptr;
  return r;
}

RunResult runScript(const std::string& body, const std::string& define) {
  GameFolder folder;
  folder.write("0.txt", "*define\n" + define + "game\n*start\n" + body + "\nend\n");
  return runGame(folder);
}

}  // namespace tesmark::testing
