package tanpelgames.cloudstepper;

import java.util.ArrayList;
import java.util.List;

/** A host that records every call, for the tests to read back. */
public class cloudstepper {
    private static final List<String> calls = new ArrayList<>();
    private static boolean permissionHeld;
    private static boolean requestAccepted;
    private static Thread lastCaller;

    public static native float windowSizeX();

    public static native float windowSizeY();

    public static native void requestPermissionsResultExternalStorage(boolean granted);

    private static synchronized void record(String call) {
        calls.add(call);
        lastCaller = Thread.currentThread();
    }

    /** Long texts are recorded by length, so a test can send many without filling the heap. */
    private static String shown(String text) {
        return text != null && text.length() > 1000 ? "<" + text.length() + " chars>" : text;
    }

    public static synchronized String[] takeCalls() {
        String[] taken = calls.toArray(new String[0]);
        calls.clear();
        return taken;
    }

    public static synchronized Thread lastCaller() {
        return lastCaller;
    }

    public static synchronized void setAnswers(boolean held, boolean accepted) {
        permissionHeld = held;
        requestAccepted = accepted;
    }

    /** Delivers the results in order from one new thread, as a phone's UI thread would. */
    public static void deliverPermissionResults(boolean[] results) throws InterruptedException {
        Thread ui =
                new Thread(
                        () -> {
                            for (boolean result : results) {
                                requestPermissionsResultExternalStorage(result);
                            }
                        });
        ui.start();
        ui.join();
    }

    /** Asks for the window size from a new thread; answers {x, y}. */
    public static float[] windowSizeFromThread() throws InterruptedException {
        float[] size = new float[2];
        Thread asker =
                new Thread(
                        () -> {
                            size[0] = windowSizeX();
                            size[1] = windowSizeY();
                        });
        asker.start();
        asker.join();
        return size;
    }

    public static void setWindowSize(float width, float height) {
        record("setWindowSize(" + width + "," + height + ")");
    }

    public static void onSceneEnter(int sceneId) {
        record("onSceneEnter(" + sceneId + ")");
    }

    public static void rankingShowLeaderBoard(int boardId) {
        record("rankingShowLeaderBoard(" + boardId + ")");
    }

    public static void rankingReportScore(long score, int boardId) {
        record("rankingReportScore(" + score + "," + boardId + ")");
    }

    public static void launchWebView(String page) {
        record("launchWebView(" + shown(page) + ")");
    }

    public static void launchTwitterWithMessage(String message) {
        record("launchTwitterWithMessage(" + shown(message) + ")");
    }

    public static void launchTwitterWithImage(String message, String imagePath) {
        record("launchTwitterWithImage(" + shown(message) + "," + shown(imagePath) + ")");
    }

    public static void reportFlurryWithGameCount(int playCount) {
        record("reportFlurryWithGameCount(" + playCount + ")");
    }

    public static void reportFlurryWithEvent(String eventName) {
        record("reportFlurryWithEvent(" + shown(eventName) + ")");
    }

    public static void showOptionalAd(int playCount) {
        record("showOptionalAd(" + playCount + ")");
    }

    public static void showOptionalAdRank() {
        record("showOptionalAdRank()");
    }

    public static void showIndicator() {
        record("showIndicator()");
    }

    public static void hideIndicator() {
        record("hideIndicator()");
    }

    public static synchronized boolean permissionCheckExternalStorage() {
        record("permissionCheckExternalStorage()");
        return permissionHeld;
    }

    public static synchronized boolean requestPermissionExternalStorage() {
        record("requestPermissionExternalStorage()");
        return requestAccepted;
    }
}
