#pragma once

#include "PanelFixture.h"

#include "device/CommandCode.h"
#include "ui/CWidgetOutChannel.h"

#include <QStringList>
#include <QTableWidget>
#include <QTest>

// An output-channel panel on an offline core, loaded with the current output (as the device
// view's page is after start-up) and with nothing left pending.
class OutChannelPanel : public CoreFixture
{
protected:
    OutChannelPanel() : m_panel(std::make_unique<CWidgetOutChannel>())
    {
        m_panel->show();
        device()->setCurrentOutput(0);
        settle();
    }

    // Works off what refreshes recorded and forgets every call so far.
    void settle()
    {
        tick(40);
        forgetCalls();
    }

    // Texts of columns 1 to 4 of a band's row of the EQ table.
    QStringList eqRow(int band) const
    {
        QStringList texts;
        for (int column = 1; column <= 4; ++column)
            texts << m_panel->EQTable->item(band, column)->data(Qt::DisplayRole).toString();
        return texts;
    }

    void clickEqRow(int band)
    {
        QTableWidget* table = m_panel->EQTable;
        table->scrollToItem(table->item(band, 1));
        const QRect cell = table->visualItemRect(table->item(band, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    std::unique_ptr<CWidgetOutChannel> m_panel;
};
