#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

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

}  // namespace brevik
