package tanpelgames.cloudstepper;

/** A host whose every method throws. */
public class cloudstepper {
    public static native float windowSizeX();

    public static native float windowSizeY();

    public static native void requestPermissionsResultExternalStorage(boolean granted);

    private static RuntimeException broke(String method) {
        return new IllegalStateException("host broke in " + method);
    }

    public static void setWindowSize(float width, float height) {
        throw broke("setWindowSize");
    }

    public static void onSceneEnter(int sceneId) {
        throw broke("onSceneEnter");
    }

    public static void rankingShowLeaderBoard(int boardId) {
        throw broke("rankingShowLeaderBoard");
    }

    public static void rankingReportScore(long score, int boardId) {
        throw broke("rankingReportScore");
    }

    public static void launchWebView(String page) {
        throw broke("launchWebView");
    }

    public static void launchTwitterWithMessage(String message) {
        throw broke("launchTwitterWithMessage");
    }

    public static void launchTwitterWithImage(String message, String imagePath) {
        throw broke("launchTwitterWithImage");
    }

    public static void reportFlurryWithGameCount(int playCount) {
        throw broke("reportFlurryWithGameCount");
    }

    public static void reportFlurryWithEvent(String eventName) {
        throw broke("reportFlurryWithEvent");
    }

    public static void showOptionalAd(int playCount) {
        throw broke("showOptionalAd");
    }

    public static void showOptionalAdRank() {
        throw broke("showOptionalAdRank");
    }

    public static void showIndicator() {
        throw broke("showIndicator");
    }

    public static void hideIndicator() {
        throw broke("hideIndicator");
    }

    public static boolean permissionCheckExternalStorage() {
        throw broke("permissionCheckExternalStorage");
    }

    public static boolean requestPermissionExternalStorage() {
        throw broke("requestPermissionExternalStorage");
    }
}
