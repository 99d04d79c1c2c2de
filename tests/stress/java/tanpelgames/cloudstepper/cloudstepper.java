package tanpelgames.cloudstepper;

import java.util.concurrent.CountDownLatch;

/** A host that delivers permission results from many threads at once. */
public final class cloudstepper {
    private static Thread[] workers = new Thread[0];

    private cloudstepper() {}

    public static native void requestPermissionsResultExternalStorage(boolean granted);

    /** Whether result i of thread t is a grant; the test counts the same way. */
    public static boolean granted(int thread, int index) {
        return (thread * 7 + index) % 3 != 0;
    }

    /**
     * Starts the threads, which wait for one another and then each deliver perThread results;
     * returns at once, so the caller can go on stepping frames.
     */
    public static synchronized void startStorm(int threads, int perThread) {
        CountDownLatch start = new CountDownLatch(1);
        workers = new Thread[threads];
        for (int t = 0; t < threads; ++t) {
            final int thread = t;
            workers[t] =
                    new Thread(
                            () -> {
                                try {
                                    start.await();
                                } catch (InterruptedException e) {
                                    Thread.currentThread().interrupt();
                                    return;
                                }
                                for (int i = 0; i < perThread; ++i) {
                                    requestPermissionsResultExternalStorage(granted(thread, i));
                                }
                            },
                            "permission-" + t);
            workers[t].start();
        }
        start.countDown();
    }

    /** Waits for every thread; false when one is still running after the wait. */
    public static synchronized boolean joinStorm(long millis) throws InterruptedException {
        long deadline = System.currentTimeMillis() + millis;
        for (Thread worker : workers) {
            worker.join(Math.max(1, deadline - System.currentTimeMillis()));
            if (worker.isAlive()) {
                return false;
            }
        }
        return true;
    }
}
