// The clock: a wrapping millisecond counter, sleeps and blocking waits, and the time of day.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace tesmark::platform {

// Thrown by a backend to end the run from inside any call, with the process exit status
// (the headless clock reaching its limit gives 3). The shell catches it.
class RunStopped : public std::runtime_error {
 public:
  explicit RunStopped(int status) : std::runtime_error("run stopped"), exitStatus(status) {}
  int exitStatus;
};

// A calendar date and time of day, as `date`, `time` and the save files read it.
struct TimeOfDay {
  int year = 2000;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
  int weekday = 6;  // 0 = Sunday
};

// The calendar time of `secondsSinceEpoch` (seconds since 1970-01-01 00:00 UTC) in UTC.
TimeOfDay utcTimeOfDay(int64_t secondsSinceEpoch);
// The local calendar time now (the system's time zone).
TimeOfDay localTimeOfDay();
// The local calendar time of `secondsSinceEpoch`, and the seconds of a local or UTC calendar time.
TimeOfDay localTimeOfDay(int64_t secondsSinceEpoch);
int64_t secondsOfLocalTime(const TimeOfDay& t);
int64_t secondsOfUtcTime(const TimeOfDay& t);

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds since an arbitrary origin, wrapping at 2^32. Window: the real clock.
  // Headless: the virtual clock, which moves only while the engine sleeps or waits.
  virtual uint32_t ticks() = 0;
  // Sleeps for `ms`; a sleep of 0 only yields. Headless: moves the virtual clock by `ms`,
  // queueing every event that falls inside.
  virtual void sleep(uint32_t ms) = 0;
  // Blocks until a message is queued or the clock reaches `deadline` (when given), whichever
  // comes first; returns at once when a message is already queued; never busy-waits.
  // Headless: jumps the virtual clock to the next event, timer tick or the deadline.
  virtual void waitMessage(std::optional<uint32_t> deadline) = 0;
  // Blocks up to `ms` of real time for a signal from a started program (the `winexec` wait),
  // which then shows up as a queued message. Headless: real time passes, the virtual clock
  // stands still.
  virtual void waitRealTime(uint32_t ms) = 0;
  // The time of day now. Window: the local time. Headless: the epoch (--epoch) plus the
  // virtual clock, in UTC, so runs are reproducible.
  virtual TimeOfDay timeOfDay() = 0;
  // File times in the calendar of timeOfDay(), so that a file stamped with the time of day
  // reads back as that time of day: the calendar time of an instant (seconds since the epoch)
  // and the instant of a calendar time. Window: local time. Headless: UTC.
  virtual TimeOfDay calendarAt(int64_t secondsSinceEpoch) { return localTimeOfDay(secondsSinceEpoch); }
  virtual int64_t instantOf(const TimeOfDay& t) { return secondsOfLocalTime(t); }
};

}  // namespace tesmark::platform
