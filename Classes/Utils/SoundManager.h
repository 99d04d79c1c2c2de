#pragma once

#include <string>

// The one way the game plays effects and music. Applies the player's two switches, which are
// kept in the store under "sound_state" and "music_state" (true = switched off).
class SoundManager {
  public:
    static SoundManager* getInstance();
    virtual ~SoundManager() = default;
    bool init();

    // 0 when effects are switched off.
    unsigned playSound(const std::string& file, bool loop, float pitch, float pan, float gain);
    void pauseAllSound();
    void resumeAllSound();
    void stopAllSound();

    void playBackgroundMusic(const std::string& file, bool loop);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // Keeps the music's data loaded.
    void stopBackgroundMusic();
    [[nodiscard]] bool isBackgroundMusicPlaying() const;

    void pauseAll();
    void resumeAll();

    void setSoundEnable(bool on);
    // Whether music plays after the switch.
    bool setBackgroundMusicEnable(bool on);
    [[nodiscard]] bool isSoundEnable() const { return !soundOff; }
    [[nodiscard]] bool isBackgroundMusicEnable() const { return !musicOff; }
    // Written without a flush: the store's next flush carries them.
    void saveSoundState();
    void saveBackgroundMusicState();

    // Forgets the instance so a test can start from the store again.
    static void resetForTests();

  private:
    SoundManager() = default;

    bool musicOff = false;
    bool soundOff = false;
};
