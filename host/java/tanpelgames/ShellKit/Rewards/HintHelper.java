package tanpelgames.ShellKit.Rewards;

/** Reports to the game whether the player did what earns a hint. */
public class HintHelper {
    public static native void hintNormCompleted(boolean achieved);
}
