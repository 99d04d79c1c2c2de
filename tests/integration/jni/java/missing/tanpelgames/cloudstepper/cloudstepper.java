package tanpelgames.cloudstepper;

/**
 * A host whose methods are absent or do not match what the game calls: wrong parameter types,
 * a wrong result type, an instance method where a static one is looked up.
 */
public class cloudstepper {
    public static native float windowSizeX();

    public static native float windowSizeY();

    public static native void requestPermissionsResultExternalStorage(boolean granted);

    public static int calls;

    public static void setWindowSize(double width, double height) {
        ++calls;
    }

    public static void rankingReportScore(int score, int boardId) {
        ++calls;
    }

    public static void launchWebView(Object page) {
        ++calls;
    }

    public static void launchTwitterWithImage(String message) {
        ++calls;
    }

    public static void permissionCheckExternalStorage() {
        ++calls;
    }

    public boolean requestPermissionExternalStorage() {
        ++calls;
        return true;
    }
}
