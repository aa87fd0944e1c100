// The lookback: the history of shown text and the screen that pages back through it.
#pragma once

namespace tesmark {

struct Engine;
struct LookbackBuffer;

// The history itself (no engine needed); each does nothing while `recording` is false.
void lookbackAppend(LookbackBuffer& b, bool recording, char first, char second);
void lookbackNewLine(LookbackBuffer& b, bool recording);
void lookbackPageBreak(LookbackBuffer& b, bool recording);
void lookbackReset(LookbackBuffer& b, bool recording);
// Where page `k` back starts and ends (k = 1: the last completed page); false when absent.
bool lookbackPage(const LookbackBuffer& b, int k, int& start, int& end);

// The engine's buffer with its recording flag.
void lookbackAppend(Engine& e, char first, char second);
void lookbackNewLine(Engine& e);
void lookbackPageBreak(Engine& e);
void lookbackReset(Engine& e);

// Shows the lookback until the player leaves it: 1, or 0 when there was nothing to show.
int showLookback(Engine& e);

}  // namespace tesmark
