/*
 * Makes throwaway game folders and runs a whole engine on them inside the test process. The public
 * run functions differ in the platform they supply and in who owns it; each ends up in the private
 * run(), which builds the engine, runs it to its end and turns the exception that stopped it into
 * fields of RunResult. Text goes from UTF-8 to Shift-JIS on the way to disk and back again in the
 * results.
 */
#include "support/script_runner.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/errors.h"

namespace tesmark::testing {

GameFolder::GameFolder() {
  // mkdtemp replaces the X's in place, so the template has to be a writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "tesmark-test-XXXXXX").string();
  dir = mkdtemp(tmpl.data());
}

GameFolder::~GameFolder() {
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void GameFolder::write(const std::string& name, const std::string& utf8Text, bool raw) const {
  auto path = dir / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << (raw ? utf8Text : platform::utf8ToSjis(utf8Text));
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string RunResult::str(int n) const { return platform::sjisToUtf8(engine->vars.str[n]); }

namespace {

void run(RunResult& r, platform::Platform& p, const GameFolder& folder,
         const std::function<void(Engine&)>& setup) {
  EngineOptions options;
  options.gameDir = folder.dir;
  r.engine = std::make_unique<Engine>(p, options);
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
  // The sink holds a reference to this r, so it is dropped before the caller can move the result
  // elsewhere.
  r.engine->textSink = nullptr;
}

}  // namespace

std::string oneFileGame(const std::string& body, const std::string& define) {
  // `define` needs its own final newline when it is not empty, since "game" follows it directly.
  return "*define\n" + define + "game\n*start\n" + body + "\nend\n";
}

RunResult runGame(const GameFolder& folder, const std::function<void(Engine&)>& setup) {
  RunResult r;
  r.platform = std::make_unique<TestPlatform>();
  run(r, *r.platform, folder, setup);
  return r;
}

RunResult runGameOn(platform::Platform& platform, const GameFolder& folder,
                    const std::function<void(Engine&)>& setup) {
  RunResult r;
  run(r, platform, folder, setup);
  return r;
}

RunResult runScript(const std::string& body, const std::string& define) {
  GameFolder folder;
  folder.write("0.txt", oneFileGame(body, define));
  // The folder is deleted on return; a test that looks at files afterwards keeps its own and calls
  // runGame.
  return runGame(folder);
}

RunResult runGameHeadless(const GameFolder& folder, const std::string& events, uint32_t untilMs,
                          const std::function<void(Engine&)>& setup) {
  RunResult r;
  r.headless = std::make_unique<platform::HeadlessPlatform>(platform::parseEvents(events, "events"), untilMs);
  run(r, *r.headless, folder, setup);
  return r;
}

RunResult runScriptHeadless(const std::string& body, const std::string& events, const std::string& define,
                            uint32_t untilMs) {
  GameFolder folder;
  folder.write("0.txt", oneFileGame(body, define));
  return runGameHeadless(folder, events, untilMs);
}

}  // namespace tesmark::testing
