#include "ui/CWidgetStatus.h"

#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr int kGenerousMs = 10000;

TEST(StatusLine, StartsEmptyAndShowsGuiThreadTextsAtOnce)
{
    CWidgetStatus status;
    EXPECT_TRUE(status.lblStatus->text().isEmpty());

    status.setStatusText(QStringLiteral("Device Connected!"));
    EXPECT_EQ(status.lblStatus->text(), QStringLiteral("Device Connected!"));

    status.setStatusText(QString());
    EXPECT_TRUE(status.lblStatus->text().isEmpty());
}

// Texts from a worker reach the label only through the GUI thread's event loop, all of them,
// in the order they were set.
TEST(StatusLine, WorkerTextsArriveInOrderThroughTheEventLoop)
{
    CWidgetStatus status;
    status.setStatusText(QStringLiteral("before"));

    QStringList shown;
    QObject::connect(&status, &CWidgetStatus::notifyTextChanged, &status,
                     [&](const QString&) { shown << status.lblStatus->text(); }, Qt::QueuedConnection);

    QStringList sent;
    for (int i = 0; i < 50; ++i)
        sent << QStringLiteral("Read Program 0 Data %1%").arg(i * 2);
    std::thread worker([&] {
        for (const QString& text : sent)
            status.setStatusText(text);
    });
    worker.join();
    EXPECT_EQ(status.lblStatus->text(), QStringLiteral("before"));

    // Each queued check runs after the label's own update for the same text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == sent.size(); }, kGenerousMs));
    EXPECT_EQ(shown, sent);
    EXPECT_EQ(status.lblStatus->text(), sent.last());
}

// Texts of two workers interleave; each worker's texts keep their order and the label ends
// with the last text of one of them.
TEST(StatusLine, TextsFromTwoThreadsKeepTheirOwnOrder)
{
    CWidgetStatus status;
    QStringList delivered;
    QObject::connect(&status, &CWidgetStatus::notifyTextChanged, &status,
                     [&](const QString& text) { delivered << text; }, Qt::QueuedConnection);

    auto send = [&status](const QString& prefix) {
        for (int i = 0; i < 30; ++i)
            status.setStatusText(prefix + QString::number(i));
    };
    std::thread first(send, QStringLiteral("a"));
    std::thread second(send, QStringLiteral("b"));
    first.join();
    second.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 60; }, kGenerousMs));
    const QString last = status.lblStatus->text();
    EXPECT_TRUE(last == QStringLiteral("a29") || last == QStringLiteral("b29")) << last.toStdString();

    for (const QString& prefix : {QStringLiteral("a"), QStringLiteral("b")})
    {
        QStringList own;
        for (const QString& text : delivered)
            if (text.startsWith(prefix))
                own << text;
        ASSERT_EQ(own.size(), 30);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(own[i], prefix + QString::number(i));
    }
}

} // namespace
