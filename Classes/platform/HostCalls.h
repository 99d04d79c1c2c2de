#pragma once

// What the host's calls into the game do, without JNI, so the JNI entry points and the desktop
// runner's `host NAME ARGS` line share one implementation. Safe to call from any thread: work
// that touches the director, a scene or the event dispatcher is handed to the engine's thread.
#include <span>
#include <string_view>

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

// Every host-to-core entry point once: the script's `host NAME ARGS`, the JNI exports and the
// stress tests all go through this table.
enum class Argument { None, Boolean };
struct EntryPoint {
    // The short name, as scripts and the trace's "hostcall" lines give it.
    std::string_view name;
    Argument argument;
    // Makes the call; returns the answer of a query (the window sizes) and 0 for the others,
    // whose boolean argument is `flag` (ignored where the argument is None).
    float (*call)(bool flag);
};
enum class Entry {
    WindowSizeX,
    WindowSizeY,
    RequestPermissionsResultExternalStorage,
    HintNormCompleted,
    TweetCompleted
};
[[nodiscard]] std::span<const EntryPoint> entryPoints();
[[nodiscard]] const EntryPoint& entryPoint(Entry entry);
// Nullptr when no entry point has that short name.
[[nodiscard]] const EntryPoint* findEntryPoint(std::string_view name);

} // namespace hostcalls
