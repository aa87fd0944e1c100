// Settings of the save screens and the global data files that the define block gives.
#pragma once

#include <string>

namespace tesmark {

// `savenumber`, `savename`; reset at each initialisation cycle. Texts in Shift-JIS.
struct SaveSettings {
  int savenumber = 9;  // slots on the save and load screens
  std::string saveTitle;
  std::string loadTitle;
  std::string slotWord;
};

// `globalon`: gloval.sav is written by the global data write. Never cleared.
struct GlobalDataSwitches {
  bool globalon = false;
};

}  // namespace tesmark
