#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <stdexcept>

namespace brevik::test {

// The child of root with this objectName; a missing control ends the test with its name.
template <typename T = QObject>
T* Find(const QObject* root, const QString& name) {
    T* child = root->findChild<T*>(name);
    if (!child) throw std::runtime_error("no control named " + name.toStdString());
    return child;
}

// Closes the innermost modal window for as long as `outer` stays open, failing the test: a
// click that missed must not leave the test waiting forever.
inline void CloseWhileOpen(QPointer<QWidget> outer, int afterMs) {
    QTimer::singleShot(afterMs, outer.data(), [outer] {
        if (!outer || !outer->isVisible()) return;
        ADD_FAILURE() << "a modal window stayed open";
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        CloseWhileOpen(outer, 100);
    });
}

// Runs `act` on the modal window that the next call opens, once it is up.
inline void WhenModalOpens(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, qApp, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        CloseWhileOpen(modal, 5000);
        act(modal);
    });
}

}  // namespace brevik::test
