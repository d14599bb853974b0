#include "gui/sound_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QUrl>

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

SoundPlayback::SoundPlayback(LoadPlayer load) : load_(std::move(load)) {
    if (!load_) load_ = [] { return LoadSoundPlayer(SoundPlayerFolders()); };
}

// The player goes first: it may still hold the last copy open.
SoundPlayback::~SoundPlayback() {
    player_.reset();
}

void SoundPlayback::Stop() {
    if (player_) QMetaObject::invokeMethod(player_.get(), "stop");
}

void SoundPlayback::Play(const QString& path) {
    if (!player_) player_ = load_();
    if (!player_) return;
    QMetaObject::invokeMethod(player_.get(), "stop");
    if (!copies_) {
        copies_ = std::make_unique<QTemporaryDir>(
            QDir::temp().filePath(QStringLiteral("brevik-play-XXXXXX")));
    }
    QString copy;
    if (copies_->isValid()) {
        copy = copies_->filePath(QStringLiteral("play-%1.wav").arg(++copiesMade_));
        if (!QFile::copy(path, copy)) copy.clear();
    }
    player_->setProperty("source", copy.isEmpty() ? QUrl() : QUrl::fromLocalFile(copy));
    // The player has let go of the copy before: nothing else reads it.
    if (!playing_.isEmpty()) QFile::remove(playing_);
    playing_ = copy;
    if (!copy.isEmpty()) QMetaObject::invokeMethod(player_.get(), "play");
}

}  // namespace brevik
