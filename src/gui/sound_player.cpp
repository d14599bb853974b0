#include "gui/sound_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace brevik {

std::unique_ptr<QObject> LoadSoundPlayer(const QStringList& folders) {
    for (const QString& folder : folders) {
        // The library stays loaded for the rest of the run: QLibrary unloads only on request.
        QLibrary module(QDir(folder).filePath(QStringLiteral("brevik_player")));
        using MakePlayer = QObject* (*)();
        if (auto make = reinterpret_cast<MakePlayer>(module.resolve("BrevikMakeSoundPlayer"))) {
            return std::unique_ptr<QObject>(make());
        }
    }
    return nullptr;
}

QStringList SoundPlayerFolders() {
    const QString own = QCoreApplication::applicationDirPath();
    return {own, QDir(own).filePath(QStringLiteral("../lib/brevik"))};
}

}  // namespace brevik
