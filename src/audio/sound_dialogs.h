// The menu bar's sound dialogs and switches.
#pragma once

namespace tesmark {

struct Engine;

// The volume dialog: voices, sound effects and music, applied as the sliders move.
void volumeDialog(Engine& e);
// The CD drive dialog: "デフォルト" or one of the game's CD track folders.
void cdDriveDialog(Engine& e);
// The first CD track folder holding "zebu.ico" becomes the CD drive (a customised menu bar
// under a caption that begins with "ZEBU"); nothing changes when none holds it.
void chooseZebuCdDrive(Engine& e);
// The wave output switch (ボリューム オン / オフ).
void setWaveOutput(Engine& e, bool on);
bool waveOutput(const Engine& e);
// CD use: off stops the CD; on plays the current track again with its loop setting.
void setCdUse(Engine& e, bool on);
bool cdUse(const Engine& e);

}  // namespace tesmark
