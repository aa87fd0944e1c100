/*
 * Keeps one bit per script position in a byte vector and ties the current statement's bit to skip
 * mode.
 */
#include "text/read_marks.h"

#include "engine/engine.h"

namespace tesmark {

void markReadInMarks(Engine& e, int position) {
  TextState& t = e.text;
  if (position < 0) return;
  // Position 10 is byte 1, bit 2 (mask 4).
  const size_t byte = static_cast<size_t>(position) / 8;
  if (byte >= t.readMarks.size()) return;
  const uint8_t bit = static_cast<uint8_t>(1u << (position % 8));
  // Must come before the bit is set below, or a first visit would already count as read.
  t.currentUnread = !(t.readMarks[byte] & bit);
  if (t.kidokuMode && t.currentUnread) e.input.skipMode = false;
  t.readMarks[byte] |= bit;
}

bool isRead(const Engine& e, int position) {
  const TextState& t = e.text;
  if (!t.readMarksExist || position < 0) return false;
  const size_t byte = static_cast<size_t>(position) / 8;
  return byte < t.readMarks.size() && (t.readMarks[byte] >> (position % 8) & 1) != 0;
}

bool skipAllowed(const Engine& e) {
  const TextState& t = e.text;
  return !(t.kidokuMode && t.readMarksExist && t.currentUnread);
}

}  // namespace tesmark
