/*
 * Runs the platform interfaces on a virtual clock, now_, that moves only inside advanceTo, which
 * sleeps, message waits and refused text dialogs call. As the clock moves, file events, timer
 * ticks and sound ends become entries of one queue that peekMessage reads; answers go to a list of
 * their own for the dialogs. Calls that read the queue, the key states or the answers first
 * deliver the events already due, so a caller sees everything up to the current instant. Real time
 * passes only while a started program is waited for.
 */
#include "platform/headless/headless_platform.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "platform/bmp_file.h"
#include "platform/posix_services.h"

namespace tesmark::platform {
namespace {

// Being the largest value, it drops out of every std::min over coming times, so "nothing planned"
// needs no separate test.
constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
// How often a real-time wait for a started program looks whether the program has ended.
constexpr int kProgramPollMs = 50;

void printToStderr(const std::string& title, const std::string& text) {
  const std::string out = title + "\n" + text + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

// The mixer's callbacks capture this and use now_ and queue_, so the object has to stay at one
// address for its whole life.
HeadlessPlatform::HeadlessPlatform(std::vector<HeadlessEvent> events, uint32_t untilMs,
                                   int64_t epochSeconds)
    : events_(std::move(events)),
      untilMs_(untilMs),
      epochSeconds_(epochSeconds),
      mixer_([this] { return now_; }, &audioLog_,
             [this] { queue_.push_back({kMsgMciNotify, 1}); }) {
  // A window exists from the start in the engine's default size; the engine resizes it.
  setScreenSize(640, 480);
}

// ---- Clock and waiting ----

uint64_t HeadlessPlatform::nextEventTime() const {
  // Looking at one entry is enough because the events are sorted by time and nextEvent_ is the
  // first one not yet delivered.
  return nextEvent_ < events_.size() ? events_[nextEvent_].atMs : kNever;
}

uint64_t HeadlessPlatform::nextTimerTime() const {
  uint64_t next = kNever;
  for (const auto& [id, timer] : timers_) next = std::min(next, timer.nextTick);
  return next;
}

// Steps from one planned instant to the next instead of jumping, so each effect sees the clock at
// its own time. Example: sleep(100) at 0 with an event at 30 and a timer of period 40 stops at 30,
// then at 40, then sets the clock to 100.
void HeadlessPlatform::advanceTo(uint64_t target) {
  const bool stop = target >= untilMs_;
  if (stop) target = untilMs_;
  for (;;) {
    const uint64_t next = std::min({nextEventTime(), nextTimerTime(), mixer_.nextChange()});
    // An instant equal to the target is still handled here, so events placed exactly on the limit
    // take effect before the run stops.
    if (next > target) break;
    // An event can be overdue, with a time below now_; the maximum keeps the clock from running
    // backwards.
    now_ = std::max(now_, next);
    // Sounds are brought up to date before events and timers, so at a shared instant the notice of
    // an ended CD track is queued first.
    mixer_.reach(now_);
    deliverDueEvents();
    fireTimers(target);
  }
  now_ = target;
  mixer_.reach(now_);
  if (stop) throw RunStopped(3);
}

// Each timer handled ends with nextTick beyond the horizon, which lets the loop in advanceTo
// finish. With period 100 and horizon 350, the tick at 100 is queued and nextTick becomes (3 + 1)
// * 100 = 400.
void HeadlessPlatform::fireTimers(uint64_t horizon) {
  for (auto& [id, timer] : timers_) {
    if (timer.nextTick > now_) continue;
    if (!timerTickQueued(id)) queue_.push_back({kMsgTimer, id});
    // A tick of this timer now sits unread in the queue, and nothing reads the queue before the
    // clock reaches `horizon`: every boundary up to there coalesces into it.
    timer.nextTick = (horizon / timer.period + 1) * timer.period;
  }
}

bool HeadlessPlatform::timerTickQueued(int id) const {
  return std::any_of(queue_.begin(), queue_.end(),
                     [&](const Message& m) { return m.id == kMsgTimer && m.wParam == id; });
}

void HeadlessPlatform::sleep(uint32_t ms) { advanceTo(now_ + ms); }

// Returns at once, with the clock unmoved, when a message is already queued or the deadline has
// passed. Otherwise it advances until something is queued or the deadline is reached.
void HeadlessPlatform::waitMessage(std::optional<uint32_t> deadline) {
  deliverDueEvents();
  takeExecSignal();
  if (!queue_.empty()) return;
  std::optional<uint64_t> end;
  if (deadline) {
    // Unsigned subtraction gives the right distance even when the 32-bit tick count wraps: from
    // 0xFFFFFFF0 to deadline 0x10 it is 32. The end is then kept in 64 bits, where no wrap
    // matters.
    const uint32_t ahead = *deadline - ticks();
    if (ahead == 0 || ahead > 0x7FFFFFFFu) return;  // reached, or behind the clock (wrapped)
    end = now_ + ahead;
  }
  for (;;) {
    const bool eventComing = end ? nextEventTime() <= *end : nextEventTime() != kNever;
    if (!eventComing) {
      // This comes before the clock moves, so a message from the program is queued at the current
      // virtual time.
      waitForStartedProgram();
      if (!queue_.empty()) return;
    }
    uint64_t target = std::min({nextEventTime(), nextTimerTime(), mixer_.nextChange(), end.value_or(kNever)});
    // With nothing planned and no deadline, the clock goes to the limit and advanceTo throws, so
    // the loop cannot spin forever.
    if (target == kNever) target = untilMs_;
    advanceTo(target);
    // Not every step queues a message: an answer, a shot or a finished fade leaves the queue
    // empty, and the wait then goes on.
    if (!queue_.empty() || (end && now_ >= *end)) return;
  }
}

void HeadlessPlatform::waitForStartedProgram() {
  if (execSignalFd() < 0) return;
  while (startedProgramRunning()) {
    takeExecSignal();
    if (!queue_.empty()) return;
    waitRealTime(kProgramPollMs);
  }
  // A program may signal and end between the last look and the loop test; this picks up that
  // signal.
  takeExecSignal();
}

void HeadlessPlatform::waitRealTime(uint32_t ms) {
  waitForExecSignal(ms);
  takeExecSignal();
}

// Only whole virtual seconds count: at 1999 ms the time is the epoch plus 1 second.
TimeOfDay HeadlessPlatform::timeOfDay() {
  return utcTimeOfDay(epochSeconds_ + static_cast<int64_t>(now_ / 1000));
}

// A stop signal ends the run with the shell's usual status, 128 plus the signal number, so SIGINT
// (2) gives 130. An id of 0 means that no program message is pending.
void HeadlessPlatform::takeExecSignal() {
  if (const int signal = takeStopSignal()) throw RunStopped(128 + signal);
  if (const uint32_t id = takeExecSignalMessage()) queue_.push_back({id});
}

// ---- Events ----

void HeadlessPlatform::deliverDueEvents() {
  while (nextEvent_ < events_.size() && events_[nextEvent_].atMs <= now_) {
    deliver(events_[nextEvent_++]);
  }
}

// The polled position changes on delivery, not when the message is read, so it can be ahead of the
// messages still queued.
void HeadlessPlatform::postPointer(uint32_t id, int32_t x, int32_t y) {
  pointerX_ = x;
  pointerY_ = y;
  Message m{id};
  m.x = x;
  m.y = y;
  queue_.push_back(m);
}

void HeadlessPlatform::deliver(const HeadlessEvent& event) {
  using Kind = HeadlessEventKind;
  auto& leftHeld = held_[static_cast<int>(Key::LeftButton)];
  auto& rightHeld = held_[static_cast<int>(Key::RightButton)];
  switch (event.kind) {
    // A click leaves the held state alone, so keyHeld does not report the button; only press and
    // release change it.
    case Kind::Click:
      postPointer(kMsgMouseMove, event.x, event.y);
      postPointer(kMsgLButtonDown, event.x, event.y);
      postPointer(kMsgLButtonUp, event.x, event.y);
      break;
    case Kind::RClick:
      postPointer(kMsgMouseMove, event.x, event.y);
      postPointer(kMsgRButtonDown, event.x, event.y);
      postPointer(kMsgRButtonUp, event.x, event.y);
      break;
    case Kind::Press:
      (event.rightButton ? rightHeld : leftHeld) = true;
      postPointer(event.rightButton ? kMsgRButtonDown : kMsgLButtonDown, event.x, event.y);
      break;
    case Kind::Release:
      (event.rightButton ? rightHeld : leftHeld) = false;
      postPointer(event.rightButton ? kMsgRButtonUp : kMsgLButtonUp, event.x, event.y);
      break;
    case Kind::Move:
      postPointer(kMsgMouseMove, event.x, event.y);
      break;
    case Kind::Wheel: {
      // The delta is 120 a notch with its sign kept: 2 gives 240, -1 gives -120. Wheel events have
      // no position, so the last pointer position is used.
      Message m{kMsgMouseWheel, event.value * 120};
      m.x = pointerX_;
      m.y = pointerY_;
      queue_.push_back(m);
      break;
    }
    case Kind::Char:
      queue_.push_back({kMsgChar, event.value});
      break;
    case Kind::KeyDown:
    case Kind::KeyUp: {
      const bool down = event.kind == Kind::KeyDown;
      held_[static_cast<int>(event.key)] = down;
      queue_.push_back({down ? kMsgKeyDown : kMsgKeyUp, virtualKeyCode(event.key)});
      break;
    }
    case Kind::Menu:
      queue_.push_back({kMsgCommand, event.value});
      break;
    case Kind::Close:
      queue_.push_back({kMsgClose});
      break;
    case Kind::Answer:
      // Answers bypass the queue, so one arriving does not end a waitMessage.
      answers_.push_back(event.text);
      break;
    case Kind::Shot:
      // A failed shot is reported and the run goes on.
      if (!saveWindowPicture(event.text)) {
        std::fprintf(stderr, "tesmark: cannot write the shot %s (events line %d)\n",
                     event.text.c_str(), event.line);
      }
      break;
  }
}

// ---- Message queue ----

bool HeadlessPlatform::peekMessage(Message& out, bool remove) {
  deliverDueEvents();
  takeExecSignal();
  if (queue_.empty()) return false;
  out = queue_.front();
  if (remove) queue_.pop_front();
  return true;
}

void HeadlessPlatform::postMessage(const Message& m) {
  deliverDueEvents();  // what has already happened comes first
  queue_.push_back(m);
}

void HeadlessPlatform::discardMessages(std::initializer_list<uint32_t> ids) {
  // Events already due are queued first so that they are discarded too, instead of turning up at
  // the next peek.
  deliverDueEvents();
  std::erase_if(queue_, [&](const Message& m) {
    return std::find(ids.begin(), ids.end(), m.id) != ids.end();
  });
}

// Stopping or changing a timer leaves a tick that is already queued in place.
void HeadlessPlatform::setTimer(int id, uint32_t periodMs) {
  if (periodMs == 0) {
    timers_.erase(id);
    return;
  }
  // Ticks fall on multiples of the period counted from clock 0, not from this call: period 50 set
  // at 130 first ticks at 150, and set at 150 it first ticks at 200.
  timers_[id] = Timer{periodMs, (now_ / periodMs + 1) * periodMs};
}

// ---- Input polls ----

bool HeadlessPlatform::keyHeld(Key key) {
  deliverDueEvents();
  return held_[static_cast<int>(key)];
}

void HeadlessPlatform::pointerPosition(int& x, int& y) {
  deliverDueEvents();
  x = pointerX_;
  y = pointerY_;
}

void HeadlessPlatform::warpPointer(int x, int y) {
  // Due events go first; delivered later, they would overwrite the new position.
  deliverDueEvents();
  postPointer(kMsgMouseMove, x, y);
}

// ---- The window ----

void HeadlessPlatform::setScreenSize(int width, int height) { picture_.resize(width, height); }

void HeadlessPlatform::present(const PixelView& screen, const Rect& area) { picture_.copy(screen, area); }

void HeadlessPlatform::presentDrawn(const std::function<void(const PixelTarget&)>& draw) { draw(picture_.target()); }

void HeadlessPlatform::presentShifted(const PixelView& screen, int dx, int dy) {
  picture_.shifted(screen, dx, dy);
}

void HeadlessPlatform::presentStretched(const PixelView& source, const Rect& from, const Rect& to) {
  picture_.stretched(source, from, to);
}

bool HeadlessPlatform::saveWindowPicture(const std::string& path) {
  return writeBmp24(path, windowPicture());
}

// ---- Message boxes and dialogs ----

std::optional<std::string> HeadlessPlatform::takeAnswer() {
  deliverDueEvents();
  if (answers_.empty()) return std::nullopt;
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

Answer HeadlessPlatform::messageBox(const std::string& titleUtf8, const std::string& textUtf8,
                                    MessageBoxKind kind, MessageBoxIcon /*icon*/) {
  printToStderr(titleUtf8, textUtf8);
  // An informing box returns before takeAnswer, so a waiting answer is kept for the next question.
  if (kind == MessageBoxKind::Ok) return Answer::Ok;
  const std::optional<std::string> answer = takeAnswer();
  const bool declined = answer && (*answer == "no" || *answer == "cancel");
  if (kind == MessageBoxKind::YesNo) return declined ? Answer::No : Answer::Yes;
  return declined ? Answer::Cancel : Answer::Ok;
}

// Loops until a text is accepted or a permitted cancel. Only the first try may fall back to the
// default without an answer; after a refusal the same default would be refused again, so later
// tries wait for one.
std::optional<std::string> HeadlessPlatform::inputText(const InputDialog& dialog) {
  // The dialog takes the input: pointer and key messages that arrive while it is open never
  // reach the game window.
  const size_t queuedBefore = queue_.size();
  // Only messages behind the queue length at opening are removed, so earlier input survives, as do
  // timer ticks and menu commands. The minimum keeps the start iterator inside the queue.
  auto dropInput = [&] {
    const auto isInput = [](const Message& m) {
      return (m.id >= kMsgKeyDown && m.id <= kMsgSysKeyUp) || (m.id >= kMsgMouseMove && m.id <= kMsgMouseWheel);
    };
    queue_.erase(std::remove_if(queue_.begin() + static_cast<std::ptrdiff_t>(std::min(queuedBefore, queue_.size())),
                                queue_.end(), isInput),
                 queue_.end());
  };
  for (bool first = true;; first = false) {
    std::optional<std::string> answer = takeAnswer();
    while (!answer && !first) {
      // Refused and no answer due: the player takes time; the clock runs on to the next event.
      advanceTo(nextEventTime() == kNever ? untilMs_ : nextEventTime());
      dropInput();
      answer = takeAnswer();
    }
    dropInput();
    // The default text goes through the same refusal check as a typed one.
    if (!answer || *answer == "ok") answer = dialog.defaultTextUtf8;
    if (*answer == "cancel") {
      if (dialog.cancelAllowed) return std::nullopt;
      continue;
    }
    const std::string refused = dialog.refusal ? dialog.refusal(*answer) : std::string();
    if (refused.empty()) return answer;
    printToStderr(dialog.captionUtf8, refused);
  }
}

void HeadlessPlatform::volumeDialog(VolumeLevels levels,
                                    const std::function<void(const VolumeLevels&)>& changed) {
  if (const std::optional<std::string> answer = takeAnswer()) {
    int v, e, m;
    char rest;
    // The trailing %c detects extra text: "50 60 70" converts 3 items and is used, "50 60 70 x"
    // converts 4 and is ignored. Values are clamped, so "120 -5 40" gives 100, 0 and 40.
    if (std::sscanf(answer->c_str(), "%d %d %d %c", &v, &e, &m, &rest) == 3) {
      levels = {std::clamp(v, 0, 100), std::clamp(e, 0, 100), std::clamp(m, 0, 100)};
    }
  }
  // Called even when no answer changed the levels.
  changed(levels);
}

std::optional<int> HeadlessPlatform::chooseFromList(const ListDialog& dialog) {
  const std::optional<std::string> answer = takeAnswer();
  if (!answer) return dialog.current;
  if (*answer == "cancel") return std::nullopt;
  for (size_t i = 0; i < dialog.itemsUtf8.size(); ++i) {
    // An answer matches an item's text or its index from 0, and the lowest matching index wins:
    // with items "1" and "0", the answer "0" picks index 0. An answer that matches nothing keeps
    // the current choice.
    if (dialog.itemsUtf8[i] == *answer || std::to_string(i) == *answer) return static_cast<int>(i);
  }
  return dialog.current;
}

void HeadlessPlatform::checkMenuItem(int id, bool checked) { setMenuCheck(menuBar_, id, checked); }

// ---- Files and processes ----

bool HeadlessPlatform::openWithDesktop(const std::string& target) {
  desktopRequests_.push_back(target);
  return false;
}

bool HeadlessPlatform::startProcess(const std::string& commandLine, bool /*maximised*/) {
  return startCommandLine(commandLine);
}

bool HeadlessPlatform::childRunning() { return startedProgramRunning(); }

void* HeadlessPlatform::loadModule(const std::string& path) { return loadSharedModule(path); }

void* HeadlessPlatform::moduleSymbol(void* module, const char* name) {
  return sharedModuleSymbol(module, name);
}

void HeadlessPlatform::unloadModule(void* module) { unloadSharedModule(module); }

std::string HeadlessPlatform::registryFile() { return userRegistryFile(); }

std::unique_ptr<Platform> createHeadlessPlatform(const HeadlessOptions& options) {
  std::vector<HeadlessEvent> events;
  if (!options.eventsFile.empty()) events = readEventsFile(options.eventsFile);
  for (HeadlessEvent& event : events) {
    if (event.kind == HeadlessEventKind::Shot) {
      event.text = std::filesystem::absolute(event.text).string();
    }
  }
  // Installed before the platform exists, and so before startProcess can launch a program that
  // signals.
  installExecSignals();
  auto platform = std::make_unique<HeadlessPlatform>(std::move(events), options.untilMs,
                                                     options.epochSeconds);
  if (!options.audioLogFile.empty() && !platform->openAudioLog(options.audioLogFile)) {
    throw std::runtime_error("cannot write the audio log " + options.audioLogFile);
  }
  return platform;
}

}  // namespace tesmark::platform
