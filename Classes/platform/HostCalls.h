#pragma once

// What the host's calls into the game do, without JNI, so the JNI entry points and the desktop
// runner's `host NAME ARGS` line share one implementation. Safe to call from any thread: work
// that touches the director, a scene or the event dispatcher is handed to the engine's thread.
namespace hostcalls {

// The engine's window size in design units at the moment of the call, answered at once.
float windowSizeX();
float windowSizeY();

// Raises "PermissionsResultExternalStorage" (a boolean value as user data) one frame later,
// whichever scene or fade runs; dropped when no scene runs.
void requestPermissionsResultExternalStorage(bool granted);
// True raises "ShareDeHint" at once.
void hintNormCompleted(bool achieved);
// True raises "XXXXX" 0.1 s later, whichever scene or fade runs.
void tweetCompleted(bool completed);

} // namespace hostcalls
