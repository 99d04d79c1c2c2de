package tanpelgames.cloudstepper;

import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.CountDownLatch;

/**
 * The desktop stand-in for the phone's host activity. Every static method below is one the game
 * calls; each prints "host: name(args)" on one line and does what a desktop can. Text arguments
 * are quoted with Java escapes, so a tweet with a line break still prints as one line.
 *
 * <p>Properties: cloudstepper.storagePermission (held at start, default false),
 * cloudstepper.storagePermissionAnswer (what the "player" answers to a request, default true),
 * cloudstepper.library (path of the native library; otherwise it is found on java.library.path).
 */
public class cloudstepper {
    private static volatile boolean storagePermissionHeld =
            Boolean.getBoolean("cloudstepper.storagePermission");

    public static native float windowSizeX();

    public static native float windowSizeY();

    public static native void requestPermissionsResultExternalStorage(boolean granted);

    /** The desktop executable's main, inside this VM; answers its exit code. */
    public static native int runMain(String[] args);

    /** Asks the running game to leave its loop through its shutdown; runMain then returns. */
    public static native void requestQuit();

    private static volatile boolean gameStarted;
    private static volatile int gameExitCode;
    private static final CountDownLatch gameEnded = new CountDownLatch(1);

    public static void setWindowSize(float width, float height) {
        print("setWindowSize(" + width + ", " + height + ")");
    }

    public static void onSceneEnter(int sceneId) {
        print("onSceneEnter(" + sceneId + ")");
    }

    public static void rankingShowLeaderBoard(int boardId) {
        print("rankingShowLeaderBoard(" + boardId + ")");
    }

    public static void rankingReportScore(long score, int boardId) {
        print("rankingReportScore(" + score + ", " + boardId + ")");
    }

    public static void launchWebView(String page) {
        // No browser on a build machine: the page name is all there is to show.
        print("launchWebView(" + quote(page) + ")");
    }

    public static void launchTwitterWithMessage(String message) {
        print("launchTwitterWithMessage(" + quote(message) + ")");
    }

    public static void launchTwitterWithImage(String message, String imagePath) {
        print("launchTwitterWithImage(" + quote(message) + ", " + quote(imagePath) + ")");
    }

    public static void reportFlurryWithGameCount(int playCount) {
        print("reportFlurryWithGameCount(" + playCount + ")");
    }

    public static void reportFlurryWithEvent(String eventName) {
        print("reportFlurryWithEvent(" + quote(eventName) + ")");
    }

    public static void showOptionalAd(int playCount) {
        print("showOptionalAd(" + playCount + ")");
    }

    public static void showOptionalAdRank() {
        print("showOptionalAdRank()");
    }

    public static void showIndicator() {
        print("showIndicator()");
    }

    public static void hideIndicator() {
        print("hideIndicator()");
    }

    public static boolean permissionCheckExternalStorage() {
        print("permissionCheckExternalStorage()");
        return storagePermissionHeld;
    }

    /**
     * Accepts the request and answers later from a thread of its own, as a phone's permission
     * dialog does.
     */
    public static boolean requestPermissionExternalStorage() {
        print("requestPermissionExternalStorage()");
        final boolean answer =
                Boolean.parseBoolean(
                        System.getProperty("cloudstepper.storagePermissionAnswer", "true"));
        Thread dialog =
                new Thread(
                        () -> {
                            try {
                                Thread.sleep(50);
                            } catch (InterruptedException e) {
                                Thread.currentThread().interrupt();
                                return;
                            }
                            storagePermissionHeld = answer;
                            print("requestPermissionsResultExternalStorage(" + answer + ")");
                            try {
                                requestPermissionsResultExternalStorage(answer);
                            } catch (UnsatisfiedLinkError e) {
                                System.err.println(
                                        "cloudstepper: native library not loaded: "
                                                + e.getMessage());
                            }
                        },
                        "permission-dialog");
        dialog.setDaemon(true);
        dialog.start();
        return true;
    }

    private static void print(String call) {
        System.out.println("host: " + call);
    }

    private static String quote(String text) {
        if (text == null) {
            return "null";
        }
        StringBuilder out = new StringBuilder("\"");
        for (int i = 0; i < text.length(); ++i) {
            char c = text.charAt(i);
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                default: out.append(c);
            }
        }
        return out.append('"').toString();
    }

    public static void main(String[] args) {
        // The game's text is Japanese; the platform default may not be UTF-8.
        System.setOut(
                new PrintStream(
                        new FileOutputStream(FileDescriptor.out), true, StandardCharsets.UTF_8));
        String library = System.getProperty("cloudstepper.library");
        try {
            if (library != null) {
                System.load(library);
            } else {
                System.loadLibrary("cloudstepper");
            }
        } catch (UnsatisfiedLinkError e) {
            System.err.println(
                    "cloudstepper: cannot load the native library ("
                            + (library != null ? library : "libcloudstepper on java.library.path")
                            + "): "
                            + e.getMessage());
            System.exit(2);
        }
        Runtime.getRuntime().addShutdownHook(new Thread(cloudstepper::endGame, "end-game"));
        int exitCode = 1;
        gameStarted = true;
        try {
            exitCode = runMain(args);
        } catch (UnsatisfiedLinkError e) {
            System.err.println(
                    "cloudstepper: the native library has no runMain entry point: "
                            + e.getMessage());
            exitCode = 2;
        } finally {
            gameExitCode = exitCode;
            gameEnded.countDown();
        }
        System.out.flush();
        System.exit(exitCode);
    }

    /**
     * The VM is exiting (a signal, a logout) while the game runs: the game ends through its own
     * shutdown (recording, captures, settings, trace) before the VM takes the process down, so
     * the game's thread no longer steps frames while the process exits. The run ended in order,
     * so the process exits with the game's status, not the signal's.
     */
    private static void endGame() {
        if (!gameStarted || gameEnded.getCount() == 0) {
            return; // not started, or main's own System.exit
        }
        try {
            requestQuit();
        } catch (UnsatisfiedLinkError e) {
            System.err.println(
                    "cloudstepper: the native library has no requestQuit entry point: "
                            + e.getMessage());
            return;
        }
        while (gameEnded.getCount() > 0) {
            try {
                gameEnded.await();
            } catch (InterruptedException e) {
                // Nothing may cut the game's shutdown short; wait on.
            }
        }
        System.out.flush();
        System.err.flush();
        Runtime.getRuntime().halt(gameExitCode);
    }
}
