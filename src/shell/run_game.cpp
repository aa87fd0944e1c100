#include "shell/run_game.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <new>

#include "audio/sound.h"
#include "engine/errors.h"
#include "engine/subsystem.h"
#include "persist/saves.h"
#include "platform/file_write.h"
#include "platform/json_text.h"
#include "shell/window_proc.h"

namespace tesmark {
namespace {

// A fatal error with no statement to point at: the title and the message, exit status 1.
int fatalOutsideScript(platform::Platform& platform, const RunOutputs& outputs, const std::exception& failure) {
  const std::string title = "エラー";
  std::string message;
  if (const auto* limit = dynamic_cast<const LimitExceeded*>(&failure)) {
    message = limit->message;
  } else if (dynamic_cast<const std::bad_alloc*>(&failure)) {
    message = "メモリが足りません。";
  } else {
    message = std::string("内部エラー: ") + failure.what();
  }
  std::cerr << title << "\n" << message << std::endl;
  if (outputs.showErrorBox) {
    try {
      platform.dialogs().messageBox(title, message, platform::MessageBoxKind::Ok, platform::MessageBoxIcon::None);
    } catch (const std::exception&) {
    }
  }
  return 1;
}

}  // namespace

std::string dumpState(const Engine& e) {
  std::string out = "{\"numeric\": {";
  bool first = true;
  for (int i = 0; i < kVariables; ++i) {
    if (e.vars.num[i] == 0) continue;
    out += first ? "" : ", ";
    first = false;
    out += "\"" + std::to_string(i) + "\": " + std::to_string(e.vars.num[i]);
  }
  out += "}, \"string\": {";
  first = true;
  for (int i = 0; i < kVariables; ++i) {
    if (e.vars.str[i].empty()) continue;
    out += first ? "" : ", ";
    first = false;
    out += "\"" + std::to_string(i) + "\": ";
    platform::appendJsonString(out, platform::sjisToUtf8(e.vars.str[i]));
  }
  ScriptLocation loc = scriptLocation(e, e.script.position);
  out += "}, \"clock_ms\": " + std::to_string(e.platform.clock().ticks());
  out += ", \"file\": " + std::to_string(loc.file) + ", \"line\": " + std::to_string(loc.line) + "}\n";
  return out;
}

void destroyEngine(Engine& e) {
  writeSubsystemsAtExit(e);
  stopSoundAtExit(e);
  closeResources(e);
}

int runGame(platform::Platform& platform, const EngineOptions& options, const RunOutputs& outputs) {
  Engine e(platform, options);
  if (options.verbose) {
    e.textSink = [](std::string_view line) { std::cout << platform::sjisToUtf8(line) << std::endl; };
  }
  // While a box or dialog is open, timer ticks and paints still reach the window procedure.
  platform.dialogs().setModalHandler([&e](const platform::Message& m) { windowProc(e, m); });
  struct ModalHandlerReset {
    platform::Platform& p;
    ~ModalHandlerReset() { p.dialogs().setModalHandler({}); }
  } modalReset{platform};
  int status = 0;
  bool destroy = true;
  try {
    engineMain(e);
  } catch (const ScriptError& error) {
    std::string title = platform::sjisToUtf8(error.title);
    std::string report = platform::sjisToUtf8(error.report);
    std::cerr << title << "\n" << report << std::endl;
    if (outputs.instanceLock) outputs.instanceLock->release();
    if (outputs.showErrorBox) {
      try {
        platform.dialogs().messageBox(title, report, platform::MessageBoxKind::Ok, platform::MessageBoxIcon::None);
      } catch (const platform::RunStopped&) {
      }
    }
    status = 1;
  } catch (const platform::RunStopped& stop) {
    status = stop.exitStatus;
    // The clock or statement limit interrupts the run as a kill would: nothing more is written.
    // A stop signal (status 128 + n) ends it as closing the window does.
    destroy = status != 3;
  } catch (const platform::NotImplemented& missing) {
    // A call the backend lacks ends the run as a fatal error, in order, rather than as an abort.
    std::cerr << "tesmark: " << missing.what() << std::endl;
    status = 1;
  } catch (const std::exception& failure) {
    // Memory or a ceiling running out outside any statement (start-up, the screen pictures).
    status = fatalOutsideScript(platform, outputs, failure);
  }
  if (destroy) {
    try {
      destroyEngine(e);
    } catch (const ScriptError& error) {
      std::cerr << platform::sjisToUtf8(error.title) << "\n" << platform::sjisToUtf8(error.report) << std::endl;
      status = 1;
    } catch (const platform::RunStopped&) {
    } catch (const std::exception& failure) {
      status = fatalOutsideScript(platform, outputs, failure);
    }
  }
  if (!outputs.screenshotFile.empty() && !platform.window().saveWindowPicture(outputs.screenshotFile)) {
    std::cerr << "tesmark: cannot write " << outputs.screenshotFile << std::endl;
  }
  if (!outputs.dumpStateFile.empty() && !platform::writeFileWhole(outputs.dumpStateFile, dumpState(e))) {
    std::cerr << "tesmark: cannot write " << outputs.dumpStateFile << std::endl;
  }
  return status;
}

}  // namespace tesmark
