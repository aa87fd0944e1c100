/*
 * Supplies the default way to pull one message out of the input queue, converts between epoch
 * seconds and calendar fields in UTC and local time, and sets the check marks of menu items by id.
 */
#include "platform/platform.h"

#include <ctime>
#include <vector>

namespace tesmark::platform {

bool Input::takeMessage(uint32_t id, Message& out) {
  Message first;
  if (!peekMessage(first, false)) return false;
  if (first.id == id) return peekMessage(out, true);
  std::vector<Message> rest;
  bool found = false;
  // The queue is emptied before anything is posted back, since posting inside the loop would keep
  // it running. Taking B from A, B, C, B leaves A, C, B.
  for (Message m; peekMessage(m, true);) {
    if (!found && m.id == id) {
      out = m;
      found = true;
    } else {
      rest.push_back(m);
    }
  }
  for (const Message& m : rest) postMessage(m);
  return found;
}

namespace {

TimeOfDay fromTm(const std::tm& tm) {
  // The C library counts years from 1900 and months from 0: 124 and 0 mean January 2024.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

}  // namespace

TimeOfDay utcTimeOfDay(int64_t secondsSinceEpoch) {
  const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return fromTm(tm);
}

TimeOfDay localTimeOfDay() { return localTimeOfDay(static_cast<int64_t>(std::time(nullptr))); }

TimeOfDay localTimeOfDay(int64_t secondsSinceEpoch) {
  const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm tm{};
  localtime_r(&t, &tm);
  return fromTm(tm);
}

namespace {

std::tm toTm(const TimeOfDay& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // Lets mktime decide whether daylight saving time applies.
  tm.tm_isdst = -1;
  return tm;
}

}  // namespace

int64_t secondsOfLocalTime(const TimeOfDay& t) {
  std::tm tm = toTm(t);
  return static_cast<int64_t>(std::mktime(&tm));
}

int64_t secondsOfUtcTime(const TimeOfDay& t) {
  std::tm tm = toTm(t);
  return static_cast<int64_t>(timegm(&tm));
}

bool setMenuCheck(std::vector<MenuItem>& items, int id, bool checked) {
  bool found = false;
  for (MenuItem& item : items) {
    if (item.isPopup()) {
      // The call stands before the || so that submenus are searched even after a match.
      found = setMenuCheck(item.children, id, checked) || found;
    } else if (item.id == id && !item.labelUtf8.empty()) {
      item.checked = checked;
      found = true;
    }
  }
  return found;
}

}  // namespace tesmark::platform
