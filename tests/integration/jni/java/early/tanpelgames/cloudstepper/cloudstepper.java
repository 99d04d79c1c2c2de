package tanpelgames.cloudstepper;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import tanpelgames.ShellKit.Rewards.HintHelper;
import tanpelgames.ShellKit.Rewards.TwitterRewardHelper;

/**
 * A host that runs the game through runMain and talks to it from threads of its own at the
 * awkward moments: before the game starts, while it launches, and while another game runs.
 * Every method the game calls is here and does nothing unless a test set it up.
 */
public class cloudstepper {
    private static final long waitSeconds = 30;

    public static native float windowSizeX();

    public static native float windowSizeY();

    public static native void requestPermissionsResultExternalStorage(boolean granted);

    public static native int runMain(String[] args);

    // Released by the game's launch, when it reports the window size.
    private static volatile CountDownLatch launching = new CountDownLatch(1);
    // What holds a launch in setWindowSize (nothing unless a test says so).
    private static volatile CountDownLatch released = new CountDownLatch(0);
    private static Thread host;
    private static volatile float firstWidth = -1;
    private static volatile boolean titleEntered;
    private static volatile boolean finished;

    public static void setWindowSize(float width, float height) {
        CountDownLatch hold = released;
        launching.countDown();
        awaitQuietly(hold);
    }

    public static void onSceneEnter(int sceneId) {
        if (sceneId == 1) {
            titleEntered = true;
        }
    }

    public static void rankingShowLeaderBoard(int boardId) {}

    public static void rankingReportScore(long score, int boardId) {}

    public static void launchWebView(String page) {}

    public static void launchTwitterWithMessage(String message) {}

    public static void launchTwitterWithImage(String message, String imagePath) {}

    public static void reportFlurryWithGameCount(int playCount) {}

    public static void reportFlurryWithEvent(String eventName) {}

    public static void showOptionalAd(int playCount) {}

    public static void showOptionalAdRank() {}

    public static void showIndicator() {}

    public static void hideIndicator() {}

    public static boolean permissionCheckExternalStorage() {
        return false;
    }

    public static boolean requestPermissionExternalStorage() {
        return false;
    }

    private static void awaitQuietly(CountDownLatch latch) {
        try {
            latch.await(waitSeconds, TimeUnit.SECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /**
     * Starts the host's own thread: it asks for the window width at once, before any game runs.
     * Once the game launches it sends `rounds` rounds of a hint, a refused permission, a tweet
     * and a window-height question, then hints without pause until the title has entered, and
     * `rounds` more after that.
     */
    public static void startHostThread(int rounds) {
        launching = new CountDownLatch(1);
        titleEntered = false;
        finished = false;
        host =
                new Thread(
                        () -> {
                            firstWidth = windowSizeX();
                            awaitQuietly(launching);
                            for (int i = 0; i < rounds; ++i) {
                                HintHelper.hintNormCompleted(true);
                                requestPermissionsResultExternalStorage(false);
                                TwitterRewardHelper.tweetCompleted(true);
                                windowSizeY();
                            }
                            for (int i = 0; i < 1_000_000 && !titleEntered; ++i) {
                                HintHelper.hintNormCompleted(true);
                            }
                            for (int i = 0; i < rounds; ++i) {
                                HintHelper.hintNormCompleted(true);
                            }
                            finished = true;
                        },
                        "host-ui");
        host.start();
    }

    /** Waits for the host thread; true when it sent everything. */
    public static boolean joinHostThread() throws InterruptedException {
        host.join(TimeUnit.SECONDS.toMillis(waitSeconds));
        return finished && !host.isAlive();
    }

    /** Whether the host thread has sent everything. */
    public static boolean finished() {
        return finished;
    }

    public static float firstWidth() {
        return firstWidth;
    }

    /**
     * Runs the game on a thread of its own and, while that game stands in its launch, calls
     * runMain again from this thread. Answers {first game's code, second call's code}.
     */
    public static int[] runTwiceAtOnce(String[] args) throws InterruptedException {
        launching = new CountDownLatch(1);
        released = new CountDownLatch(1);
        final int[] codes = {-1, -1};
        Thread first = new Thread(() -> codes[0] = runMain(args), "first-game");
        first.start();
        if (!launching.await(waitSeconds, TimeUnit.SECONDS)) {
            released.countDown();
            first.join();
            return codes;
        }
        // The first game's launch is held here; a second game must not start beside it.
        CountDownLatch firstHeld = released;
        released = new CountDownLatch(0);
        codes[1] = runMain(args);
        firstHeld.countDown();
        first.join(TimeUnit.SECONDS.toMillis(waitSeconds));
        return codes;
    }
}
