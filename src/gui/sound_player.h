#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace brevik {

// The player sits in a module of its own (brevik_player, beside the executable or in
// lib/brevik next to its folder) so that Qt Multimedia and the sound libraries under it load
// on the first Play, not at start-up. The player is a QSoundEffect, driven through its
// meta-object: the "source" property, the "play" and "stop" slots.
//
// The player from the first of `folders` that holds the module; nullptr when none does.
std::unique_ptr<QObject> LoadSoundPlayer(const QStringList& folders);

// The folders the program looks in: its own, then lib/brevik beside it.
QStringList SoundPlayerFolders();

// Plays sound files, one at a time, through the player module. Every Play plays the file as
// it is at that moment: the sound effect keeps a sound it has loaded under its address and
// would play the old one again, so each Play hands it a copy of its own under a new name.
class SoundPlayback {
  public:
    using LoadPlayer = std::function<std::unique_ptr<QObject>()>;
    // `load` makes the player on the first Play; by default from the program's folders.
    explicit SoundPlayback(LoadPlayer load = {});
    ~SoundPlayback();
    SoundPlayback(const SoundPlayback&) = delete;
    SoundPlayback& operator=(const SoundPlayback&) = delete;

    // Stops what is playing and starts the file at `path`. A file that cannot be read plays
    // nothing, and so does a program without its player module.
    void Play(const QString& path);
    // Stops what is playing; nothing happens without a player.
    void Stop();

    // The player (nullptr before the first Play or without the module).
    QObject* Player() const { return player_.get(); }

  private:
    LoadPlayer load_;
    std::unique_ptr<QObject> player_;
    std::unique_ptr<QTemporaryDir> copies_;  // made on the first Play, removed with its copies
    QString playing_;                        // the copy the player holds
    int copiesMade_ = 0;
};

}  // namespace brevik
