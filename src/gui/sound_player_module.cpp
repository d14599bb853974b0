// The brevik_player module: the one place that links Qt Multimedia. See sound_player.h.
#include <QSoundEffect>
#include <QtGlobal>

extern "C" Q_DECL_EXPORT QObject* BrevikMakeSoundPlayer() {
    return new QSoundEffect;
}
