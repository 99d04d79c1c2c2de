package tanpelgames.ShellKit.Rewards;

/** Reports to the game whether the reward tweet was posted. */
public class TwitterRewardHelper {
    public static native void tweetCompleted(boolean completed);
}
