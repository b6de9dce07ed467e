// The main window's event handlers and the start-up steps they call.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace app {

// Created event: runs once, after the window and its controls exist, before the message loop.
void MainWindowCreated();
// Close request (close button, Alt+F4, Esc): releases the clip and the audio library.
void MainWindowCloseRequested();
// The page strip's item callback (1-based item).
void SelectEffectPage(int item);

// Playback as every route uses it: an effect button's clip, any file, stop. Each moves the playing
// mark: to the effect button, to no button for a file, away on stop.
void PlayEffectButton(HWND button);
void PlayClip(const std::string& path);
void StopClip();

// Files dropped on the main window from the Explorer.
void FilesDropped(HDROP drop);

}  // namespace app
