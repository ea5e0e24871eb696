#pragma once

#include <QApplication>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A named child of a dialog's form; fails the test when it is missing.
template <typename T> T* formChild(QObject* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << "missing " << name;
    return child;
}

// Acts on the next modal dialog that opens (other than `except`), from the event loop that
// its exec() runs; used to close dialogs that a slot runs modally. Gives up after 20 s.
inline void onNextModal(std::function<void(QWidget*)> act, QWidget* except = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, except, polls] {
        QWidget* modal = QApplication::activeModalWidget();
        if (++*polls > 4000)
        {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!modal || modal == except)
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}
